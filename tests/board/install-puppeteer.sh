#!/usr/bin/env bash
# install-puppeteer.sh DIR: puppeteer-core (the driver of the page tests' Chromium) into
# DIR/node_modules, its npm cache in DIR/cache. Nothing is fetched when it is there already,
# and a cached copy installs without the network.
set -euo pipefail
dir=${1:?usage: $0 DIR}
version=24.22.0
mkdir -p "$dir"
installed=$(node -p "require('$dir/node_modules/puppeteer-core/package.json').version" 2>/dev/null || true)
if [ "$installed" = "$version" ]; then
  exit 0
fi
cd "$dir"
[ -f package.json ] || echo '{"name": "hlasatel-page-tests", "private": true}' >package.json
npm install --no-audit --no-fund --prefer-offline --cache "$dir/cache" "puppeteer-core@$version"
