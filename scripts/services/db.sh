#!/usr/bin/env bash
# db.sh start|demo|stop|kill|revive DIR: a private MariaDB server for the tests (or the demo),
# with the canteen schema and data loaded, reached through a private ODBC data source.
#   start   installs a fresh data folder, starts the server, loads scripts/db/schema.sql and
#           tests/fixtures/canteen.sql, writes DIR/db.env
#   demo    the same with a generated canteen (scripts/db/gen_canteen.py, HLASATEL_DB_DINERS
#           diners, default 300) and synthesised voice clips instead of the fixtures; the
#           data source is named hlasatel_demo
#   stop    shuts the server down and removes everything
#   kill    kills the running server hard (SIGKILL), leaving its data (tests of lost
#           connections)
#   revive  starts the server again on the data it had
# DIR/db.env holds ODBCSYSINI and ODBCINI (no system ODBC configuration is touched),
# HLASATEL_DB_DSN (data source name), HLASATEL_DB_NAME (database), HLASATEL_DB_SOCKET,
# HLASATEL_DB_PORT, HLASATEL_DB_DATADIR, HLASATEL_DB_SCRIPT (this script) and
# HLASATEL_DB_SERVICE_DIR (DIR), so that a test can kill and revive the server.
# Works as root without systemd. The DSN name can be changed with HLASATEL_DB_DSN_NAME.
set -euo pipefail
action=${1:-} dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|demo|stop|kill|revive DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
state=$dir/db
root=$(cd "$(dirname "$0")/../.." && pwd)
script=$root/scripts/services/db.sh
default_dsn=hlasatel_test
[ "$action" = demo ] && default_dsn=hlasatel_demo
dsn=${HLASATEL_DB_DSN_NAME:-$default_dsn}
database=hlasatel
driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so
# A Unix socket path may not exceed ~107 bytes, and a checkout can sit deep; keep the socket
# in /tmp under a name derived from the state folder.
sock=/tmp/hlasatel-db-$(printf '%s' "$state" | md5sum | cut -c1-16).sock

server_pid() {
  [ -f "$state/pid" ] && kill -0 "$(cat "$state/pid")" 2>/dev/null && cat "$state/pid"
}

# Starts mariadbd on the existing data folder and waits until it answers (at most 30 s).
run_server() {
  local port
  port=$(cat "$state/port")
  local user_args=()
  [ "$(id -u)" -eq 0 ] && user_args=(--user=root)
  setsid mariadbd --no-defaults --datadir="$state/data" --socket="$sock" \
    --port="$port" --bind-address=127.0.0.1 "${user_args[@]}" --pid-file="$state/mariadbd.pid" \
    --lower-case-table-names=1 --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_czech_ci --innodb-buffer-pool-size=64M \
    --innodb-flush-log-at-trx-commit=2 --skip-log-bin --log-error="$state/server.log" \
    </dev/null >>"$state/server.out" 2>&1 &
  echo $! >"$state/pid"
  for _ in $(seq 300); do
    if mariadb-admin --no-defaults -S "$sock" -uroot ping >/dev/null 2>&1; then
      return 0
    fi
    if ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "db: the server did not start; see $state/server.log" >&2
  tail -n 20 "$state/server.log" >&2 || true
  return 1
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

case $action in
start | demo)
  "$0" stop "$dir" || true
  mkdir -p "$state/data"
  free_port >"$state/port"
  user_args=()
  [ "$(id -u)" -eq 0 ] && user_args=(--user=root)
  if ! mariadb-install-db --no-defaults --datadir="$state/data" "${user_args[@]}" \
    --auth-root-authentication-method=normal --skip-test-db --lower-case-table-names=1 \
    >"$state/install.log" 2>&1; then
    echo "db: mariadb-install-db failed; see $state/install.log" >&2
    exit 1
  fi
  run_server
  "$root/scripts/db/load_canteen.sh" "$action" "$state" mariadb --no-defaults -S "$sock" -uroot
  cat >"$state/odbcinst.ini" <<INI
[MariaDB]
Description=MariaDB Connector/ODBC
Driver=$driver
INI
  cat >"$state/odbc.ini" <<INI
[$dsn]
Description=Hlasatel test database
Driver=MariaDB
SOCKET=$sock
DATABASE=$database
USER=root
PASSWORD=
CHARSET=utf8mb4
INI
  {
    echo "ODBCSYSINI=$state"
    echo "ODBCINI=$state/odbc.ini"
    echo "HLASATEL_DB_DSN=$dsn"
    echo "HLASATEL_DB_NAME=$database"
    echo "HLASATEL_DB_SOCKET=$sock"
    echo "HLASATEL_DB_PORT=$(cat "$state/port")"
    echo "HLASATEL_DB_DATADIR=$state/data"
    echo "HLASATEL_DB_SCRIPT=$script"
    echo "HLASATEL_DB_SERVICE_DIR=$dir"
  } >"$dir/db.env"
  ;;
stop)
  if pid=$(server_pid); then
    mariadb-admin --no-defaults -S "$sock" -uroot shutdown >/dev/null 2>&1 ||
      kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$state" "$dir/db.env"
  ;;
kill)
  if pid=$(server_pid); then
    kill -9 "$pid"
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  fi
  ;;
revive)
  if ! server_pid >/dev/null; then
    rm -f "$sock"
    run_server
  fi
  ;;
*)
  echo "usage: $0 start|demo|stop|kill|revive DIR" >&2
  exit 2
  ;;
esac
