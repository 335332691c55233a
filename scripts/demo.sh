#!/usr/bin/env bash
# The main job in one command: builds Hlasatel, starts a private canteen database with voice
# clips, a stand-in customer display on a pseudo-terminal and Hlasatel itself (its window when
# a display is present, without windows otherwise). Everything lives under .demo/ and stops
# when this script ends.
#   bash scripts/demo.sh             interactive
#   bash scripts/demo.sh --try CODE  announce one chip code without windows, show what the
#                                    customer display shows, and stop ("--try first": the
#                                    first diner with a lunch today)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
try=""
case ${1:-} in
--try) try=${2:?"usage: $0 [--try CHIPCODE]"} ;;
"") ;;
*) echo "usage: $0 [--try CHIPCODE]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target hlasatel hlasatel-display-monitor hlasatel-board

demo=$root/.demo
bash scripts/demo/stop.sh "$demo"
mkdir -p "$demo/home" "$demo/clips"
trap 'bash scripts/demo/stop.sh "$demo"' EXIT
trap 'exit 130' INT TERM

echo "demo: starting a database with a generated canteen and its voice clips (espeak-ng)"
HLASATEL_DB_DINERS=${HLASATEL_DB_DINERS:-60} bash scripts/services/db.sh demo "$demo/services"
set -a
# shellcheck disable=SC1091
. "$demo/services/db.env"
set +a
client=(mariadb --no-defaults -S "$HLASATEL_DB_SOCKET" -uroot "$HLASATEL_DB_NAME")
python3 scripts/demo/voice_clips.py "$demo/clips" "${client[@]}"

echo "demo: starting the display monitor"
build/tools/hlasatel-display-monitor --link "$demo/display" --raw-log "$demo/display.log" \
  --no-live >"$demo/monitor.out" 2>&1 &
echo $! >"$demo/monitor.pid"
for _ in $(seq 100); do
  [ -e "$demo/display" ] && break
  sleep 0.05
done

if aplay -l 2>/dev/null | grep -q '^card'; then
  heard="from the default sound device"
else
  # No sound card: everything played goes into one WAV file.
  mkfifo "$demo/playback.fifo"
  python3 scripts/demo/wav_sink.py "$demo/playback.fifo" "$demo/announcements.wav" &
  echo $! >"$demo/wav_sink.pid"
  cat >"$demo/asoundrc" <<CONF
pcm.!default {
  type file
  slave.pcm { type null }
  file "$demo/playback.fifo"
  format "wav"
}
CONF
  export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$demo/asoundrc
  heard="in $demo/announcements.wav (no sound card here)"
fi

# The settings as the main window holds them at design, with this demo's data source and
# display port; the clips evened out to one loudness and the word without a clip synthesised.
bash scripts/counter-ini.sh "$demo/home/Hlasatel.ini" "$demo/display" 0 \
  VyrovnatHlasitost=1 CilovaHlasitost=-18 PlynuleSpojovani=0 SyntezaSlov=1

# The kitchen board on the same database: today's courses, live, in a browser.
board_listen=${HLASATEL_BOARD_LISTEN:-127.0.0.1:8080}
build/board/hlasatel-board --home "$demo/home" --listen "$board_listen" 2>"$demo/board.err" &
echo $! >"$demo/board.pid"
for _ in $(seq 50); do
  grep -q 'serving http' "$demo/board.err" && break
  sleep 0.1
done
if grep -q 'serving http' "$demo/board.err"; then
  echo "demo: the kitchen board: $(sed -n 's/.*serving //p' "$demo/board.err")"
else
  echo "demo: the kitchen board did not start: $(cat "$demo/board.err")" >&2
fi

# What the customer display showed last; a clearing at the very end (the idle refresh after
# an announcement blanks it when no counts are configured) is left out.
screen() {
  python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], "rb").read().rstrip(b"\x0c"))' \
    "$demo/display.log" >"$demo/display.shown"
  build/tools/hlasatel-display-monitor --device "$demo/display.shown" --final --no-live |
    tail -n 2 | sed 's/^/    |/; s/$/|/'
}

# Waits until the display and the sound have been quiet for a second (at most 60 s).
wait_quiet() {
  local last="" now
  for _ in $(seq 120); do
    sleep 0.5
    now="$(stat -c %s "$demo/display.log" 2>/dev/null)-$(stat -c %s "$demo/announcements.wav" 2>/dev/null || true)"
    [ "$now" = "$last" ] && return 0
    last=$now
  done
}

# A few of today's diners: chip code, name and what they ordered.
chips() {
  echo "Chip codes of today's diners (a second read announces the items as handed out):"
  "${client[@]}" --batch --skip-column-names -e "
    select concat('  ', c.cipkod, '  ', s.StravnikJmeno, ' ', s.StravnikPrijmeni, ': ',
                  group_concat(concat(ch.chodtxt, ' ', o.kusu, 'x')
                               order by ch.poradichodu separator ', '))
    from tobjednavky o join tstravnici s on s.stravnik_id = o.stravnik_id
    join tcipy c on c.cip_id = s.cip_id join tchody ch on ch.chod_id = o.chod_id
    where o.datum = curdate() and ch.snd_id is not null
    group by c.cipkod order by c.cipkod limit 5"
}
first_chip() {
  "${client[@]}" --batch --skip-column-names -e "
    select c.cipkod from tobjednavky o join tstravnici s on s.stravnik_id = o.stravnik_id
    join tcipy c on c.cip_id = s.cip_id join tchody ch on ch.chod_id = o.chod_id
    where o.datum = curdate() and ch.snd_id is not null order by c.cipkod limit 1"
}

home_args=(--home "$demo/home")
if [ -n "$try" ] || [ -z "${DISPLAY:-}" ]; then
  mkfifo "$demo/codes"
  exec 3<>"$demo/codes"
  build/app/hlasatel "${home_args[@]}" --headless <&3 2>"$demo/hlasatel.err" &
  echo $! >"$demo/hlasatel.pid"
  sleep 1
  announce() {
    echo "$1" >&3
    wait_quiet
    echo "  customer display:"
    screen
    echo "  the phrase is heard $heard"
  }
  if [ -n "$try" ]; then
    [ "$try" = first ] && try=$(first_chip)
    echo "demo: announcing chip $try"
    announce "$try"
    exit 0
  fi
  chips
  echo "Type a chip code and Enter (Ctrl-D to stop):"
  while IFS= read -r -p "chip> " code; do
    [ -n "$code" ] && announce "$code"
  done
else
  build/app/hlasatel "${home_args[@]}" 2>"$demo/hlasatel.err" &
  echo $! >"$demo/hlasatel.pid"
  chips
  cat <<TEXT
In the Stravko-Voice window type a code into "Test:" and press the play button beside it,
or send it as the chip reader does (";", the code reversed and two more characters, within
half a second) from any window:  xdotool type --delay 20 ';$(first_chip | rev | tr A-Z a-z)00'
The phrase is heard $heard. Close the window (or Ctrl-C) to stop.
Customer display:
TEXT
  shown=""
  while kill -0 "$(cat "$demo/hlasatel.pid")" 2>/dev/null; do
    now=$(screen)
    if [ "$now" != "$shown" ]; then
      echo "$now"
      echo
      shown=$now
    fi
    sleep 0.3
  done
fi
