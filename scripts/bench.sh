#!/usr/bin/env bash
# The benchmarks, run on demand: builds them, runs them and prints one table of medians, ranges
# and ratios against references measured in the same run (the naive shell announcer, the mpg123
# and lame programs, a trivial query). Takes several minutes; everything lives under
# build/bench-run/ and stops when the script ends. Figures of a loaded machine vary from run to
# run: compare the ratios.
#   bash scripts/bench.sh [--quick] [--busy]
#     --quick: fewer rounds, a smaller canteen for the counts query
#     --busy: only the busy counter and the idle window
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=10 record_runs=20 big_canteen=3000 busy_codes=20 busy_refresh_codes=5 idle_seconds=20
only_busy=0
for arg in "$@"; do
  case $arg in
  --quick)
    rounds=4 record_runs=6 big_canteen=600 busy_codes=8 busy_refresh_codes=3 idle_seconds=10
    ;;
  --busy) only_busy=1 ;;
  *) echo "usage: $0 [--quick] [--busy]" >&2 && exit 2 ;;
  esac
done
# About a million orders: 3,000 diners with a year of orders.
busy_diners=3000

bash scripts/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice cmake --build build --target hlasatel bench_mp3 bench_data bench_record bench_announce \
  asound_module_pcm_hlasatel_paced >/dev/null

run=$root/build/bench-run
rm -rf "$run"
mkdir -p "$run"
cleanup() {
  bash scripts/services/db.sh stop "$run/services" >/dev/null 2>&1 || true
  bash scripts/services/db.sh stop "$run/busy-services" >/dev/null 2>&1 || true
  bash scripts/services/xvfb.sh stop "$run/busy-services" >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The sound device that plays in real time, as the default device of every program started
# from here.
cat >"$run/asoundrc" <<CONF
pcm_type.hlasatel_paced { lib "$root/build/bench/libasound_module_pcm_hlasatel_paced.so" }
pcm.!default { type hlasatel_paced log "$run/sound.log" }
CONF
export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$run/asoundrc

# The million-order canteen is generated once a day (its orders are today's) and kept in the
# build folder.
cache=$root/build/bench-cache
canteen=$cache/canteen-$busy_diners-$(date +%F).sql
if [ ! -s "$canteen" ]; then
  echo "bench: generating the canteen of $busy_diners diners" >&2
  mkdir -p "$cache"
  rm -f "$cache"/canteen-*.sql
  python3 scripts/db/gen_canteen.py --diners "$busy_diners" --with-schema >"$canteen.part"
  mv "$canteen.part" "$canteen"
fi

if [ "$only_busy" = 0 ]; then
  echo "bench: the counts query at 60 and $big_canteen diners" >&2
  for diners in 60 "$big_canteen"; do
    sql=
    [ "$diners" = "$busy_diners" ] && sql=$canteen
    HLASATEL_BENCH_CANTEEN=$sql HLASATEL_BENCH_DINERS=$diners build/bench/bench_data \
      --benchmark_filter='Counts|SelectOne' \
      --benchmark_format=json >"$run/data_$diners.json" 2>"$run/data_$diners.err"
  done

  echo "bench: MP3 decoding and encoding against mpg123 and lame" >&2
  build/bench/bench_mp3 --benchmark_format=json >"$run/mp3.json" 2>"$run/mp3.err"

  echo "bench: stopping a recording" >&2
  build/bench/bench_record "$record_runs" >"$run/record.json" 2>"$run/record.err"

  echo "bench: the counter against the naive announcer ($rounds rounds each)" >&2
  HLASATEL_DB_DINERS=300 bash scripts/services/db.sh demo "$run/services" >/dev/null
  set -a
  # shellcheck disable=SC1091
  . "$run/services/db.env"
  set +a
  python3 scripts/demo/voice_clips.py "$run/clips" mariadb --no-defaults -S "$HLASATEL_DB_SOCKET" \
    -uroot "$HLASATEL_DB_NAME" >/dev/null
  python3 bench/counter_bench.py --hlasatel build/app/hlasatel \
    --announcer bench/naive_announcer.sh \
    --work "$run" --sound-log "$run/sound.log" --rounds "$rounds" \
    --announce-bench build/bench/bench_announce >"$run/counter.json"
fi

echo "bench: a busy counter (counts on, $busy_diners diners' orders); the window left idle" >&2
bash scripts/services/db.sh start "$run/busy-services" >/dev/null
bash scripts/services/xvfb.sh start "$run/busy-services" >/dev/null
(
  set -a
  # shellcheck disable=SC1091
  . "$run/busy-services/db.env"
  # shellcheck disable=SC1091
  . "$run/busy-services/xvfb.env"
  set +a
  client=(mariadb --no-defaults -S "$HLASATEL_DB_SOCKET" -uroot)
  "${client[@]}" -e "DROP DATABASE $HLASATEL_DB_NAME;
    CREATE DATABASE $HLASATEL_DB_NAME CHARACTER SET utf8mb4 COLLATE utf8mb4_czech_ci"
  "${client[@]}" "$HLASATEL_DB_NAME" <"$canteen"
  # As at a customer's: without the index that serves the counts.
  "${client[@]}" "$HLASATEL_DB_NAME" -e \
    "ALTER TABLE tobjednavky DROP INDEX ix_tobjednavky_datum_chod"
  python3 scripts/demo/voice_clips.py "$run/clips" "${client[@]}" "$HLASATEL_DB_NAME" >/dev/null
  python3 bench/busy_counter.py --hlasatel build/app/hlasatel --work "$run/busy" \
    --sound-log "$run/sound.log" --codes "$busy_codes" --refresh-codes "$busy_refresh_codes" \
    --idle-seconds "$idle_seconds" >"$run/busy.json"
)

python3 bench/bench_table.py "$run"
