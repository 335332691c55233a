#!/usr/bin/env bash
# load_canteen.sh start|demo WORKDIR CLIENT...: creates the canteen database on an empty server
# and loads scripts/db/schema.sql and its data through the client command CLIENT... (a
# mariadb command line without a database): for start the fixtures of tests/fixtures/canteen.sql,
# for demo a generated canteen (HLASATEL_DB_DINERS diners, default 300) with synthesised voice
# clips made in WORKDIR/clips.
set -euo pipefail
mode=$1 work=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
database=hlasatel
"$@" -e "CREATE DATABASE $database CHARACTER SET utf8mb4 COLLATE utf8mb4_czech_ci"
"$@" "$database" <"$root/scripts/db/schema.sql"
if [ "$mode" = start ]; then
  "$@" "$database" <"$root/tests/fixtures/canteen.sql"
else
  "$root/scripts/db/make_clips.sh" "$work/clips" >/dev/null
  python3 "$root/scripts/db/gen_canteen.py" --diners "${HLASATEL_DB_DINERS:-300}" \
    --clips-dir "$work/clips" | "$@" "$database"
fi
