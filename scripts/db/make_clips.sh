#!/usr/bin/env bash
# make_clips.sh DIR: synthesises a Czech voice clip (MP3) for every clip ident of the
# generated canteen into DIR/<ident>.mp3, with espeak-ng and lame; for the demo
# (gen_canteen.py --clips-dir DIR).
set -euo pipefail
dir=${1:?usage: $0 DIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
voice=cs
espeak-ng --voices=cs | grep -q ' cs ' || voice=en
python3 "$here/gen_canteen.py" --list-clips | while IFS=$'\t' read -r ident text; do
  [ -s "$dir/$ident.mp3" ] && continue
  espeak-ng -v "$voice" -s 150 -w "$dir/$ident.wav" "$text"
  lame --quiet -b 128 "$dir/$ident.wav" "$dir/$ident.mp3"
  rm -f "$dir/$ident.wav"
done
