#!/usr/bin/env bash
# Installs every Debian package Hlasatel needs to build, run its demo and run its tests.
# Safe to run again: apt-get update runs only when something is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # data access
  unixodbc unixodbc-dev odbc-mariadb mariadb-server mariadb-client
  # a database cluster for the tests: Galera replication, state transfer by rsync
  galera-4 rsync
  # reader
  libx11-dev libxi-dev libxtst-dev
  # audio
  libasound2-dev libasound2-plugins alsa-utils libmpg123-dev libmp3lame-dev
  libreplaygain-dev libtagc0-dev libebur128-dev libespeak-ng-dev
  # test services and demo tools
  xvfb xdotool x11-xkb-utils xauth socat lame mpg123 sox espeak-ng
  python3 procps
  # packaging: the man pages, the package's checks (lintian), hardening flags (dpkg-buildflags),
  # the icons (scripts/render-icons.sh)
  help2man desktop-file-utils appstream librsvg2-bin file lintian dpkg-dev
  # the kitchen board and the counter's status endpoint; its page tests (headless Chromium
  # driven by puppeteer-core from npm)
  qt6-httpserver-dev qt6-websockets-dev chromium nodejs
)
# Debian's npm, unless the installed Node.js brings its own.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
