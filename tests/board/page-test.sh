#!/usr/bin/env bash
# page-test.sh BOARD NODE_MODULES: starts the board on the db service's canteen and checks its
# page in headless Chromium (page_test.js). Exit 77 (skipped) only when Chromium cannot start.
set -euo pipefail
board=${1:?usage: $0 BOARD NODE_MODULES} modules=${2:?}
home=$(mktemp -d)
log=$home/board.log
cleanup() {
  if [ -n "${pid:-}" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT
printf '[Setup]\nDataSource=%s\n' "$HLASATEL_DB_DSN" >"$home/Hlasatel.ini"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$board" --home "$home" --listen "127.0.0.1:$port" 2>"$log" &
pid=$!
for _ in $(seq 100); do
  grep -q 'serving http' "$log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
NODE_PATH=$modules node "$(dirname "$0")/page_test.js" "http://127.0.0.1:$port/"
