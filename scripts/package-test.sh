#!/usr/bin/env bash
# CI: builds the Debian package, checks it with lintian, installs it with apt on this machine
# (root), checks the installed programs, their hardening, menu entry, metainfo, man pages, the
# package's documents and user unit, then removes it and checks that none of its files is left.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "package-test: needs root (apt install)" >&2; exit 1; }

bash scripts/package.sh
deb=$(ls "$PWD"/build-package/hlasatel_*_amd64.deb)
version=$(sed -n 's/^project(Hlasatel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packageVersion=$(dpkg-deb -f "$deb" Version)

scratch=$(mktemp -d)
cleanup() {
  dpkg-query -W -f='${Status}' hlasatel 2>/dev/null | grep -q installed &&
    apt-get remove -y -qq hlasatel >/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

echo "package-test: $packageVersion, dependencies: $(dpkg-deb -f "$deb" Depends)"
# Each commit packages a higher version than the one before.
[ "$packageVersion" = "$version+git$(git rev-list --count HEAD)" ] ||
  fail "package version $packageVersion"
# The description: the summary, then one paragraph of lines under 80 characters.
description=$(dpkg-deb -f "$deb" Description)
grep -q ';' <<<"$description" && fail "stray ';' in the description: $description"
awk 'length > 79 { exit 1 }' <<<"$description" || fail "description line over 79 characters"
grep -q '@' <<<"$(dpkg-deb -f "$deb" Maintainer)" || fail "maintainer without an address"
lintian --fail-on error "$deb" ||
  fail "lintian reports errors"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
dpkg-query -L hlasatel | sort >"$scratch/files"

[ "$(command -v hlasatel)" = /usr/bin/hlasatel ] || fail "hlasatel is not in /usr/bin"
[ "$(hlasatel --version)" = "hlasatel $version" ] || fail "hlasatel --version: $(hlasatel --version)"
command -v hlasatel-display-monitor >/dev/null || fail "no display monitor"
[ "$(hlasatel-board --version)" = "hlasatel-board $version" ] || fail "no kitchen board"
desktop-file-validate /usr/share/applications/hlasatel.desktop
for size in 16x16 32x32 48x48 256x256 scalable; do
  ls /usr/share/icons/hicolor/$size/apps/hlasatel.* >/dev/null || fail "no $size icon"
done
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net /usr/share/metainfo/cz.voxtec.Hlasatel.metainfo.xml
fi
for page in hlasatel hlasatel-display-monitor; do
  [ -e /usr/share/man/man1/$page.1.gz ] || fail "no man page $page(1)"
  man --warnings -l /usr/share/man/man1/$page.1.gz 2>&1 >/dev/null | grep . &&
    fail "man page warnings in $page(1)"
done
for doc in copyright changelog.gz; do
  [ -s /usr/share/doc/hlasatel/$doc ] || fail "no /usr/share/doc/hlasatel/$doc"
done
zcat /usr/share/doc/hlasatel/changelog.gz | head -1 | grep -qF "hlasatel ($packageVersion)" ||
  fail "the changelog does not name $packageVersion"
# Hardening: bound at start-up (-z now), read-only relocations, fortified calls. (readelf's
# output is taken whole first: grep -q stopping early would fail the pipe.)
for program in /usr/bin/hlasatel /usr/bin/hlasatel-display-monitor; do
  grep -q 'BIND_NOW' <<<"$(readelf -d "$program")" || fail "$program is not linked with -z now"
  grep -q GNU_RELRO <<<"$(readelf -lW "$program")" || fail "$program has no RELRO"
done
grep -q '__[a-z_]*_chk@' <<<"$(readelf -sW --dyn-syms /usr/bin/hlasatel)" ||
  fail "/usr/bin/hlasatel calls no fortified function"
if command -v systemd-analyze >/dev/null; then
  # Without a user session of its own the verifier needs a runtime folder.
  mkdir -m 700 "$scratch/runtime"
  XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze verify --user \
    /usr/lib/systemd/user/hlasatel.service
  systemd-analyze verify /usr/lib/systemd/system/hlasatel-board.service
fi

# An installed program keeps its settings and logs in the user's data folder (even for
# root, who could write to /usr/bin), or in the folder HLASATEL_HOME names. Each is given a
# data source, so that the program gets past its first-run check and serves.
kiosk="$scratch/kiosk/hlasatel"
for folder in "$scratch/home/.local/share/hlasatel" "$kiosk"; do
  mkdir -p "$folder"
  printf '[Setup]\nDataSource=hlasatel-package-test\n' >"$folder/Hlasatel.ini"
done
HOME="$scratch/home" XDG_DATA_HOME="" timeout 20 hlasatel --headless </dev/null \
  >"$scratch/run.log" 2>&1 & run=$!
HOME="$scratch/home" HLASATEL_HOME="$kiosk" timeout 20 hlasatel --headless </dev/null \
  >"$scratch/kiosk.log" 2>&1 & kioskRun=$!
for _ in $(seq 100); do
  [ -s "$scratch/home/.local/share/hlasatel/LOGS/hlasatel.log" ] &&
    [ -s "$kiosk/LOGS/hlasatel.log" ] && break
  sleep 0.1
done
kill "$run" "$kioskRun" 2>/dev/null || true
wait "$run" "$kioskRun" 2>/dev/null || true
grep -q "serving from $scratch/home/.local/share/hlasatel/" "$scratch/run.log" ||
  { cat "$scratch/run.log"; fail "not serving from the user's data folder"; }
grep -q "serving from $kiosk/" "$scratch/kiosk.log" ||
  { cat "$scratch/kiosk.log"; fail "not serving from HLASATEL_HOME"; }
[ -s "$kiosk/LOGS/hlasatel.log" ] || fail "no log in HLASATEL_HOME"
[ -e /usr/bin/Hlasatel.ini ] || [ -e /usr/bin/LOGS ] && fail "wrote into /usr/bin"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq hlasatel >/dev/null
status=$(dpkg-query -W -f='${db:Status-Status}' hlasatel 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "after removal the package is $status"
while read -r path; do
  [ -d "$path" ] && continue # shared folders such as /usr/share stay
  [ -e "$path" ] && fail "left behind: $path"
done <"$scratch/files"
[ -d /usr/share/hlasatel ] && fail "left behind: /usr/share/hlasatel"
echo "package-test: $(basename "$deb") installs, runs, validates and removes cleanly"
