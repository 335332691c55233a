#!/usr/bin/env bash
# A busy serving day, compressed: eight headless Hlasatel terminals on one MariaDB with a
# generated canteen, each with its own home folder, display (a display monitor on a
# pseudo-terminal) and sound sink (a FIFO), announcing a stream of chips. Meanwhile the
# database is killed and revived, one display is unplugged and plugged in again, one sound
# sink stalls and the same chip is read at two terminals at once. At the end it checks the
# marks in SQL against what the displays showed, that every process is alive and still
# reading, memory and log folders, and prints a table (scripts/soak/report.py). Not for CI.
# With --cluster the database is a three-node Galera cluster (scripts/services/galera.sh):
# terminal T's DataSource lists all three nodes starting at node T mod 3 + 1, so the two
# terminals reading the same chip at once sit on different nodes; instead of the whole
# database, node 2 and later node 1 are killed and started again.
#   scripts/soak.sh [minutes]           default 5 minutes; then the INI kill test, 1,000 rounds
#   scripts/soak.sh --cluster [minutes] the same on the cluster (the INI kill test too)
#   scripts/soak.sh --ini-only [rounds] only the INI kill test
# Environment: SOAK_INI_ROUNDS (default 1000, 0 skips the kill test), SOAK_DIR (default
# build/soak), SOAK_DINERS (default 40 a minute, at least 400: new chips for the whole run),
# SOAK_FAILOVER (default 1; 0 gives each terminal of --cluster only its own node's data
# source, for a program that takes a single one).
# Exit status 1 when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
soak=${SOAK_DIR:-$root/build/soak}
ini_rounds=${SOAK_INI_ROUNDS:-1000}
minutes=5
cluster=0
case ${1:-} in
--ini-only) minutes=0 ini_rounds=${2:-$ini_rounds} ;;
--cluster) cluster=1 minutes=${2:-$minutes} ;;
"") ;;
*) minutes=$1 ;;
esac

targets=(settings_tests)
((minutes > 0)) && targets+=(hlasatel hlasatel-display-monitor)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice cmake --build build --target "${targets[@]}" >/dev/null

# The existing crash test of the settings file, many more times: a save killed at a random
# moment must never leave a damaged file.
ini_kill_test() {
  echo "soak: INI kill test, $ini_rounds rounds"
  QT_QPA_PLATFORM=offscreen HLASATEL_INI_CRASH_ROUNDS=$ini_rounds build/tests/settings/settings_tests \
    --gtest_filter='IniCrash.*' --gtest_brief=1 >"$soak/ini_kill.log" 2>&1 || true
  grep '^ini kill test:' "$soak/ini_kill.log" || echo "ini kill test: did not finish"
  grep -q ', 0 damaged files' "$soak/ini_kill.log"
}

mkdir -p "$soak"
if ((minutes == 0)); then
  ini_kill_test
  exit
fi

seconds=$((minutes * 60))
diners=${SOAK_DINERS:-$((minutes > 10 ? minutes * 40 : 400))}
terminals=8
bash scripts/soak/stop.sh "$soak"
rm -rf "${soak:?}"/t* "$soak"/*.log
trap 'bash scripts/soak/stop.sh "$soak"' EXIT
trap 'exit 130' INT TERM

if ((cluster)); then
  echo "soak: starting a three-node cluster with a generated canteen"
  HLASATEL_DB_DINERS=$diners bash scripts/services/galera.sh demo "$soak/services" >/dev/null
  set -a
  # shellcheck disable=SC1091
  . "$soak/services/galera.env"
  set +a
  # Node 1's answers wait until it has applied what the other nodes committed.
  sql() { mariadb --no-defaults -S "$HLASATEL_GALERA_SOCKET1" -uroot "$HLASATEL_DB_NAME" \
    --batch --skip-column-names -e "set session wsrep_sync_wait = 1; $1"; }
else
  echo "soak: starting a database with a generated canteen"
  HLASATEL_DB_DSN_NAME=hlasatel_soak HLASATEL_DB_DINERS=$diners \
    bash scripts/services/db.sh demo "$soak/services" >/dev/null
  set -a
  # shellcheck disable=SC1091
  . "$soak/services/db.env"
  set +a
  sql() { mariadb --no-defaults -S "$HLASATEL_DB_SOCKET" -uroot "$HLASATEL_DB_NAME" --batch \
    --skip-column-names -e "$1"; }
fi
# The data source of terminal T: the database's, or on the cluster the nodes from T mod 3 + 1
# round.
data_source() {
  ((cluster)) || {
    echo "$HLASATEL_DB_DSN"
    return
  }
  local first=$(($1 % 3 + 1))
  ((${SOAK_FAILOVER:-1})) || {
    echo "hlasatel_node$first"
    return
  }
  local n list=()
  for n in 0 1 2; do list+=("hlasatel_node$(((first - 1 + n) % 3 + 1))"); done
  (
    IFS=,
    echo "${list[*]}"
  )
}

# Chips of valid diners owed something with a voice clip today, in a random order: some read by two
# terminals at once, one probe per terminal at the end, the rest dealt out to the terminals.
sql "select distinct c.cipkod from tobjednavky o
       join tstravnici s on s.stravnik_id = o.stravnik_id join tcipy c on c.cip_id = s.cip_id
       join tchody ch on ch.chod_id = o.chod_id
     where o.datum = curdate() and ch.snd_id is not null
       and (s.platnostod <= o.datum and s.platnostdo >= o.datum or s.platnostdo is null)
     order by rand(7)" >"$soak/chips"
shared=$((minutes + 2))
head -n "$shared" "$soak/chips" >"$soak/shared"
sed -n "$((shared + 1)),$((shared + terminals))p" "$soak/chips" >"$soak/probes"
tail -n +$((shared + terminals + 1)) "$soak/chips" >"$soak/dealt"

start_monitor() { # start_monitor T: the display of terminal T, its bytes into the next raw log
  local dir=$soak/t$1 n
  n=$(find "$dir" -maxdepth 1 -name 'display*.raw' | wc -l)
  build/tools/hlasatel-display-monitor --link "$dir/display" --raw-log "$dir/display$n.raw" \
    --no-live >>"$dir/monitor.out" 2>&1 &
  echo $! >"$dir/monitor.pid"
  for _ in $(seq 100); do
    [ -e "$dir/display" ] && return
    sleep 0.05
  done
}

echo "soak: starting $terminals terminals for $minutes minutes"
for t in $(seq 0 $((terminals - 1))); do
  dir=$soak/t$t
  mkdir -p "$dir/home"
  start_monitor "$t"
  mkfifo "$dir/sound.fifo" "$dir/codes.fifo"
  python3 scripts/soak/sink.py "$dir/sound.fifo" "$dir/sound.bytes" &
  echo $! >"$dir/sink.pid"
  cat >"$dir/asoundrc" <<CONF
pcm.!default {
  type file
  slave.pcm { type null }
  file "$dir/sound.fifo"
  format "raw"
}
CONF
  HLASATEL_DB_DSN=$(data_source "$t") \
    bash scripts/counter-ini.sh "$dir/home/Hlasatel.ini" "$dir/display" $((t % 2 + 1))
  ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$dir/asoundrc \
    build/app/hlasatel --home "$dir/home" --headless <>"$dir/codes.fifo" 2>"$dir/stderr.log" &
  echo $! >"$dir/hlasatel.pid"
done

began=$(date +%s)
bash scripts/soak/feeder.sh "$soak" "$terminals" "$seconds" "$began" &
echo $! >"$soak/feeder.pid"
bash scripts/soak/rss.sh "$soak" "$terminals" &
echo $! >"$soak/rss.pid"

# The faults, at fixed points of the run.
at() { # at FRACTION: sleeps until that part of the run has passed
  local until=$((began + seconds * $1 / 100))
  while (($(date +%s) < until)); do sleep 1; done
}
database_down() { # database_down NODE: kills the database (on the cluster, that node) for 20 s
  if ((cluster)); then
    echo "soak: $(date +%T) killing node $1" | tee -a "$soak/faults.log"
    bash "$HLASATEL_GALERA_SCRIPT" kill-node "$1" "$soak/services"
    sleep 20
    echo "soak: $(date +%T) starting node $1 again" | tee -a "$soak/faults.log"
    bash "$HLASATEL_GALERA_SCRIPT" start-node "$1" "$soak/services" ||
      echo "soak: $(date +%T) node $1 did not rejoin" | tee -a "$soak/faults.log"
    echo "soak: $(date +%T) node $1 is back: $(bash "$HLASATEL_GALERA_SCRIPT" status \
      "$soak/services" | tr '\n' ' ')" | tee -a "$soak/faults.log"
  else
    echo "soak: $(date +%T) killing the database" | tee -a "$soak/faults.log"
    bash "$HLASATEL_DB_SCRIPT" kill "$soak/services"
    sleep 20
    echo "soak: $(date +%T) reviving the database" | tee -a "$soak/faults.log"
    bash "$HLASATEL_DB_SCRIPT" revive "$soak/services"
  fi
}
at 30
database_down 2
at 50
echo "soak: $(date +%T) unplugging the display of terminal 2" | tee -a "$soak/faults.log"
kill "$(cat "$soak/t2/monitor.pid")" || true
sleep 15
echo "soak: $(date +%T) plugging it in again" | tee -a "$soak/faults.log"
start_monitor 2
at 65
echo "soak: $(date +%T) stalling the sound sink of terminal 3" | tee -a "$soak/faults.log"
# While it stalls, terminal 3 is busy with its chip: its feeder waits instead of taking the
# silence for the end of the announcement.
touch "$soak/t3/stalled"
kill -STOP "$(cat "$soak/t3/sink.pid")" || true
sleep 20
kill -CONT "$(cat "$soak/t3/sink.pid")" || true
rm -f "$soak/t3/stalled"
echo "soak: $(date +%T) sound sink of terminal 3 flows again" | tee -a "$soak/faults.log"
if ((cluster)); then
  at 80
  database_down 1
fi

wait "$(cat "$soak/feeder.pid")" || true
kill "$(cat "$soak/rss.pid")" 2>/dev/null || true

# What the database holds for every chip read: its items and how many of them are marked.
sql "select c.cipkod, count(*), sum(o.vydanokusu = o.kusu)
     from tobjednavky o join tstravnici s on s.stravnik_id = o.stravnik_id
       join tcipy c on c.cip_id = s.cip_id join tchody ch on ch.chod_id = o.chod_id
     where o.datum = curdate() and ch.snd_id is not null group by c.cipkod
     union all
     select c.cipkod, count(*), sum(p.vyd = 1)
     from poh p join sklad sk on sk.id = p.id_zbozi join tuctenky u on u.uctenka_id = p.id_uctenka
       join tstravnici s on s.stravnik_id = u.stravnik_id join tcipy c on c.cip_id = s.cip_id
     where u.datum = curdate() and sk.id_snd > 0 and p.mnozstvi is not null
     group by c.cipkod" >"$soak/marks.tsv"

status=0
python3 scripts/soak/report.py "$soak" "$terminals" "$minutes" || status=1
if ((ini_rounds > 0)); then
  ini_kill_test || status=1
fi
exit $status
