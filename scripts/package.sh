#!/usr/bin/env bash
# Builds the Debian package build-package/hlasatel_<version>_amd64.deb: only what is installed
# (no tests, no benchmarks), two compile jobs at a time, with Debian's hardening flags
# (dpkg-buildflags: _FORTIFY_SOURCE, stack protector, full RELRO with -z now). Its own build
# folder, so the tests' build folder keeps its settings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHLASATEL_TESTS=OFF -DHLASATEL_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build build-package -j2
cd build-package
rm -f hlasatel_*.deb
cpack -G DEB
ls "$PWD"/hlasatel_*_amd64.deb
