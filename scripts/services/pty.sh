#!/usr/bin/env bash
# pty.sh start|stop DIR: a byte-exact pseudo-terminal pair (socat); writes DIR/pty.env with
# HLASATEL_PTY_A (the program's side) and HLASATEL_PTY_B (the peer's side).
set -euo pipefail
action=$1 dir=$2
state=$dir/pty
case $action in
start)
  "$0" stop "$dir" || true
  mkdir -p "$state"
  setsid socat pty,raw,echo=0,link="$state/a" pty,raw,echo=0,link="$state/b" >"$state/log" 2>&1 &
  echo $! >"$state/pid"
  for _ in $(seq 100); do
    [ -e "$state/a" ] && [ -e "$state/b" ] && break
    sleep 0.05
  done
  if [ ! -e "$state/a" ]; then
    echo "pty: socat did not make the pair; see $state/log" >&2
    exit 1
  fi
  printf 'HLASATEL_PTY_A=%s\nHLASATEL_PTY_B=%s\n' "$state/a" "$state/b" >"$dir/pty.env"
  ;;
stop)
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -rf "$state" "$dir/pty.env"
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
