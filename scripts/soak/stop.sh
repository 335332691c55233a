#!/usr/bin/env bash
# stop.sh SOAK-DIR: stops what scripts/soak.sh started; the logs stay.
set -uo pipefail
soak=$1
for pidfile in "$soak"/feeder.pid "$soak"/rss.pid "$soak"/t*/hlasatel.pid "$soak"/t*/monitor.pid \
  "$soak"/t*/sink.pid; do
  [ -f "$pidfile" ] || continue
  kill -CONT "$(cat "$pidfile")" 2>/dev/null
  kill "$(cat "$pidfile")" 2>/dev/null
  rm -f "$pidfile"
done
if [ -d "$soak/services" ]; then
  bash "$(dirname "$0")/../services/db.sh" stop "$soak/services" >/dev/null 2>&1
  bash "$(dirname "$0")/../services/galera.sh" stop "$soak/services" >/dev/null 2>&1
fi
exit 0
