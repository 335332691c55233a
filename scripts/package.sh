#!/usr/bin/env bash
# Builds the Debian package build/hlasatel_<version>_amd64.deb from the build folder that the
# tests use (everything is built first, as `cmake --install` would).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
cd build
rm -f hlasatel_*.deb
cpack -G DEB
ls "$PWD"/hlasatel_*_amd64.deb
