#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz/ and runs each on its
# seed corpus for the given number of seconds, two at a time. New inputs go to
# build-fuzz/corpus/<target>, crashes to build-fuzz/findings/<target>; the seeds in
# fuzz/corpus stay as they are.
#   scripts/fuzz.sh [seconds] [target...]     default 60 seconds, every target
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(reader evdev ini data_file filter format phrase mp3 display_screen)
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHLASATEL_FUZZ=ON -DHLASATEL_TESTS=OFF -DHLASATEL_BENCH=OFF >/dev/null
nice cmake --build build-fuzz --target "${targets[@]/%/_fuzz}"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

# run_one TARGET: one fuzzing run; its log is build-fuzz/logs/TARGET.log.
run_one() {
  local target=$1
  local corpus=build-fuzz/corpus/$target findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings" build-fuzz/logs
  nice build-fuzz/fuzz/"$target"_fuzz "$corpus" fuzz/corpus/"$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$findings"/ >build-fuzz/logs/"$target".log 2>&1
}
export -f run_one
export seconds

status=0
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_one {}' || status=1

# One line a target: the last coverage, features and speed libFuzzer reported.
printf '%-16s %8s %8s %8s %10s  %s\n' target seconds cov ft exec/s result
for target in "${targets[@]}"; do
  log=build-fuzz/logs/$target.log
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  took=$(sed -n 's/.*Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  result=ok
  if grep -qE '^==[0-9]+==ERROR|^SUMMARY|deadly signal|^fuzz: ' "$log"; then
    result="FINDING, see $log and build-fuzz/findings/$target"
    status=1
  fi
  printf '%-16s %8s %8s %8s %10s  %s\n' "$target" "${took:-?}" "${cov:-?}" "${ft:-?}" \
    "${speed:-?}" "$result"
done
exit $status
