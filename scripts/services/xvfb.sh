#!/usr/bin/env bash
# xvfb.sh start|stop DIR: a private X display (Xvfb) for tests; writes DIR/xvfb.env.
set -euo pipefail
action=$1 dir=$2
state=$dir/xvfb
case $action in
start)
  mkdir -p "$state"
  "$0" stop "$dir" || true
  mkdir -p "$state"
  exec 3>"$state/display"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$state/log" 2>&1 &
  echo $! >"$state/pid"
  for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    sleep 0.1
  done
  exec 3>&-
  number=$(tr -d '[:space:]' <"$state/display")
  if [ -z "$number" ]; then
    echo "xvfb: the X server did not start; see $state/log" >&2
    exit 1
  fi
  echo "DISPLAY=:$number" >"$dir/xvfb.env"
  echo "xvfb: DISPLAY=:$number"
  ;;
stop)
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -rf "$state" "$dir/xvfb.env"
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
