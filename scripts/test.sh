#!/usr/bin/env bash
# Builds Hlasatel and runs every test under CTest; the services the tests need (database,
# X display, pty pair, ALSA files) are started and stopped by CTest itself.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/,
#                               built with clang, in about 60 % of the time g++ takes
#   scripts/test.sh --thread    ThreadSanitizer build of the threaded audio tests in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=(all)
tests=.
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DHLASATEL_SANITIZE=ON -DHLASATEL_BENCH=OFF
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "${1:-}" = "--thread" ]; then
  build=build-tsan
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DHLASATEL_SANITIZE_THREAD=ON -DHLASATEL_BENCH=OFF)
  targets=(audio_tests audio_record_tests)
  tests='^(audio_|service\.alsa)'
  # the tests start sox and lame
  export TSAN_OPTIONS=die_after_fork=0:halt_on_error=1
fi

cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" --target "${targets[@]}"
cd "$build"
ctest --output-on-failure --timeout 600 -j2 -R "$tests"
