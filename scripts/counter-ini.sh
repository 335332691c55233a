#!/usr/bin/env bash
# Writes the Hlasatel.ini of a counter run by our scripts: the settings as the main window holds
# them at design, with the data source of the running database service ($HLASATEL_DB_DSN).
#   scripts/counter-ini.sh FILE DISPLAY TERMID [KEY=VALUE...]
# DISPLAY is the display's port, TERMID the terminal; each KEY=VALUE is one more [Setup] line.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 FILE DISPLAY TERMID [KEY=VALUE...]" >&2
  exit 2
fi
if [ -z "${HLASATEL_DB_DSN:-}" ]; then
  echo "$0: HLASATEL_DB_DSN is not set: load the database service's db.env first" >&2
  exit 2
fi
file=$1 display=$2 termid=$3
shift 3
{
  cat <<INI
[Setup]
KusPol=0
KusPolF=#ident#
Format=#ident# - - #pocet# \$ks
DataSource=$HLASATEL_DB_DSN
VydFormat=jizvydano - #ident#
CipKod=
DispCom=$display
UseDisp=1
Termid=$termid
INI
  for line in "$@"; do
    echo "$line"
  done
} >"$file"
