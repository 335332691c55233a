#!/usr/bin/env bash
# Builds Hlasatel and starts it with a private program folder under .demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
mkdir -p .demo/home
exec build/app/hlasatel --home .demo/home "$@"
