#!/usr/bin/env bash
# stop.sh DEMO-DIR: stops what scripts/demo.sh started (Hlasatel, the kitchen board, the display monitor, the
# WAV sink, the database); the WAV file and the logs stay.
set -uo pipefail
demo=$1
for name in hlasatel board monitor wav_sink; do
  if [ -f "$demo/$name.pid" ]; then
    kill "$(cat "$demo/$name.pid")" 2>/dev/null
    rm -f "$demo/$name.pid"
  fi
done
if [ -d "$demo/services" ]; then
  bash "$(dirname "$0")/../services/db.sh" stop "$demo/services" >/dev/null 2>&1
fi
rm -f "$demo/codes" "$demo/playback.fifo" "$demo/display"
exit 0
