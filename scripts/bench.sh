#!/usr/bin/env bash
# The benchmarks, run on demand: builds them, runs them and prints one table of medians, ranges
# and ratios against references measured in the same run (the naive shell announcer, the mpg123
# and lame programs, a trivial query). Takes several minutes; everything lives under
# build/bench-run/ and stops when the script ends. Figures of a loaded machine vary from run to
# run: compare the ratios.
#   bash scripts/bench.sh [--quick]    (--quick: fewer rounds, smaller canteen for the counts)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=10 record_runs=20 big_canteen=3000
if [ "${1:-}" = --quick ]; then
  rounds=4 record_runs=6 big_canteen=600
fi

bash scripts/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice cmake --build build --target hlasatel bench_mp3 bench_data bench_record bench_announce \
  asound_module_pcm_hlasatel_paced >/dev/null

run=$root/build/bench-run
rm -rf "$run"
mkdir -p "$run"
cleanup() { bash scripts/services/db.sh stop "$run/services" >/dev/null 2>&1 || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM

# The sound device that plays in real time, as the default device of every program started
# from here.
cat >"$run/asoundrc" <<CONF
pcm_type.hlasatel_paced { lib "$root/build/bench/libasound_module_pcm_hlasatel_paced.so" }
pcm.!default { type hlasatel_paced log "$run/sound.log" }
CONF
export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$run/asoundrc

echo "bench: the counts query at 60 and $big_canteen diners" >&2
for diners in 60 "$big_canteen"; do
  HLASATEL_BENCH_DINERS=$diners build/bench/bench_data --benchmark_filter='Counts|SelectOne' \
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
python3 bench/counter_bench.py --hlasatel build/app/hlasatel --announcer bench/naive_announcer.sh \
  --work "$run" --sound-log "$run/sound.log" --rounds "$rounds" \
  --announce-bench build/bench/bench_announce >"$run/counter.json"

python3 bench/bench_table.py "$run"
