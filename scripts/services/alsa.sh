#!/usr/bin/env bash
# alsa.sh start|stop DIR: an ALSA configuration without a sound card. The default PCM plays
# into DIR/alsa/playback.wav and captures from DIR/alsa/capture.raw (16-bit LE). Writes
# DIR/alsa.env with ALSA_CONFIG_PATH and the two file names.
set -euo pipefail
action=$1 dir=$2
state=$dir/alsa
case $action in
start)
  mkdir -p "$state"
  : >"$state/capture.raw"
  cat >"$state/asoundrc" <<CONF
pcm.!default {
  type file
  slave.pcm { type null }
  file "$state/playback.wav"
  infile "$state/capture.raw"
  format "wav"
}
CONF
  {
    echo "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$state/asoundrc"
    echo "HLASATEL_ALSA_PLAYBACK=$state/playback.wav"
    echo "HLASATEL_ALSA_CAPTURE=$state/capture.raw"
  } >"$dir/alsa.env"
  ;;
stop)
  rm -rf "$state" "$dir/alsa.env"
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
