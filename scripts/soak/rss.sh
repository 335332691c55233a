#!/usr/bin/env bash
# rss.sh SOAK-DIR TERMINALS: every 5 s one line per terminal into SOAK-DIR/rss.log:
# seconds since the start, terminal, resident memory in kB (0 once the process is gone).
set -uo pipefail
soak=$1 terminals=$2
began=$(date +%s)
while :; do
  for t in $(seq 0 $((terminals - 1))); do
    pid=$(cat "$soak/t$t/hlasatel.pid" 2>/dev/null)
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    echo "$(($(date +%s) - began)) $t ${rss:-0}"
  done >>"$soak/rss.log"
  sleep 5
done
