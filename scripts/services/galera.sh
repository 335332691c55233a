#!/usr/bin/env bash
# galera.sh start|demo|stop|kill-node N|start-node N|status DIR: a private three-node MariaDB
# Galera cluster on 127.0.0.1 for the tests (or the cluster soak), with the canteen schema and
# data loaded, reached through one private ODBC data source per node.
#   start        bootstraps node 1, loads scripts/db/schema.sql and tests/fixtures/canteen.sql
#                into it, joins nodes 2 and 3 (rsync state transfer) and waits until all three
#                are synced in one cluster of three; writes DIR/galera.env
#   demo         the same with a generated canteen and synthesised voice clips (as db.sh demo)
#   stop         kills all nodes and removes everything; no process is left behind
#   kill-node N  kills node N hard (SIGKILL), leaving its data
#   start-node N starts node N again on the data it had; it rejoins the running cluster
#                (incremental transfer when its position can be recovered) and the command
#                returns once the cluster has three synced members again
#   status       prints each node's cluster size, readiness and state
# DIR/galera.env holds ODBCSYSINI and ODBCINI (no system ODBC configuration is touched),
# HLASATEL_GALERA_DSNS (the data sources of nodes 1..3, comma-separated, as a counter's
# DataSource takes them), HLASATEL_GALERA_DSN1..3, HLASATEL_GALERA_SOCKET1..3,
# HLASATEL_GALERA_PORT1..3, HLASATEL_DB_NAME, HLASATEL_GALERA_SCRIPT (this script) and
# HLASATEL_GALERA_SERVICE_DIR (DIR). Works as root without systemd.
set -euo pipefail
action=${1:-} dir=${2:-}
node_arg=
case $action in
kill-node | start-node)
  node_arg=${2:-} dir=${3:-}
  ;;
esac
usage() {
  echo "usage: $0 start|demo|stop|status DIR | kill-node N DIR | start-node N DIR" >&2
  exit 2
}
{ [ -n "$action" ] && [ -n "$dir" ]; } || usage
case $node_arg in
"" | 1 | 2 | 3) ;;
*) usage ;;
esac
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
state=$dir/galera
root=$(cd "$(dirname "$0")/../.." && pwd)
script=$root/scripts/services/galera.sh
database=hlasatel
driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so
provider=/usr/lib/galera/libgalera_smm.so
nodes=(1 2 3)
# A Unix socket path may not exceed ~107 bytes; keep the sockets in /tmp.
sock_base=/tmp/hlasatel-galera-$(printf '%s' "$state" | md5sum | cut -c1-16)
user_args=()
[ "$(id -u)" -eq 0 ] && user_args=(--user=root)

sock() { echo "$sock_base-$1.sock"; }
port() { sed -n "$2p" "$state/node$1/ports"; } # port N K: 1 client, 2 group, 3 IST, 4 SST
client() {
  local n=$1
  shift
  mariadb --no-defaults -S "$(sock "$n")" -uroot --batch --skip-column-names "$@"
}
status_value() { client "$1" -e "SHOW GLOBAL STATUS LIKE '$2'" 2>/dev/null | cut -f2; }

node_pid() {
  local file=$state/node$1/pid
  [ -f "$file" ] && kill -0 "$(cat "$file")" 2>/dev/null && cat "$file"
}

free_ports() {
  python3 -c '
import socket
held = [socket.socket() for _ in range(12)]
for s in held:
    s.bind(("127.0.0.1", 0))
for s in held:
    print(s.getsockname()[1])'
}

cluster_address() {
  local list=() n
  for n in "${nodes[@]}"; do list+=("127.0.0.1:$(port "$n" 2)"); done
  local IFS=,
  echo "gcomm://${list[*]}"
}

# Galera's own settings of node N. A killed member stalls every commit in the cluster until
# the others suspect it: 3 s instead of Galera's 5, so that a counter's mark on a surviving
# node returns well within its 5 s read timeout.
provider_options() {
  local n=$1
  local options=("base_host=127.0.0.1" "base_port=$(port "$n" 2)"
    "gmcast.listen_addr=tcp://127.0.0.1:$(port "$n" 2)" "ist.recv_addr=127.0.0.1:$(port "$n" 3)"
    "gcache.size=32M" "pc.wait_prim_timeout=PT30S" "evs.suspect_timeout=PT3S")
  local IFS=';'
  echo "${options[*]}"
}

# The server arguments of node N with the cluster's settings, into the array server_args.
node_arguments() {
  local n=$1 node=$state/node$1
  server_args=(--no-defaults --datadir="$node/data" --socket="$(sock "$n")"
    --port="$(port "$n" 1)" --bind-address=127.0.0.1 "${user_args[@]}"
    --pid-file="$node/mariadbd.pid" --log-error="$node/server.log"
    --lower-case-table-names=1 --character-set-server=utf8mb4
    --collation-server=utf8mb4_czech_ci --innodb-buffer-pool-size=64M
    --innodb-log-file-size=16M --innodb-flush-log-at-trx-commit=2 --skip-log-bin
    --binlog-format=ROW --innodb-autoinc-lock-mode=2 --default-storage-engine=InnoDB
    --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-name=hlasatel
    --wsrep-cluster-address="$(cluster_address)" --wsrep-node-name="node$n"
    --wsrep-node-address="127.0.0.1:$(port "$n" 2)"
    --wsrep-node-incoming-address="127.0.0.1:$(port "$n" 1)"
    --wsrep-provider-options="$(provider_options "$n")"
    --wsrep-sst-method=rsync --wsrep-sst-receive-address="127.0.0.1:$(port "$n" 4)")
}

# Starts node N in its own process group; extra arguments follow (bootstrap, start position).
run_node() {
  local n=$1 server_args
  shift
  node_arguments "$n"
  setsid mariadbd "${server_args[@]}" "$@" </dev/null >>"$state/node$n/server.out" 2>&1 &
  echo $! >"$state/node$n/pid"
  disown
}

# Waits (at most $2 seconds) until node N answers and is a synced member of a primary cluster
# of three.
wait_synced() {
  local n=$1 limit=$2 began=$SECONDS
  while ((SECONDS - began < limit)); do
    if ! node_pid "$n" >/dev/null; then
      echo "galera: node $n exited; see $state/node$n/server.log" >&2
      tail -n 20 "$state/node$n/server.log" >&2 || true
      return 1
    fi
    if [ "$(status_value "$n" wsrep_ready)" = ON ] &&
      [ "$(status_value "$n" wsrep_local_state_comment)" = Synced ] &&
      [ "$(status_value "$n" wsrep_cluster_size)" = "${3:-3}" ]; then
      return 0
    fi
    sleep 0.2
  done
  echo "galera: node $n is not synced after ${limit} s; see $state/node$n/server.log" >&2
  tail -n 20 "$state/node$n/server.log" >&2 || true
  return 1
}

# As root, rsync's receiving side of a state transfer runs as nobody: the joiner's data folder
# must be writable by it (and the path to it traversable).
prepare_joiner_folder() {
  local data=$state/node$1/data
  mkdir -p "$data"
  [ "$(id -u)" -eq 0 ] || return 0
  chown -R nobody "$data"
  if ! runuser -u nobody -- test -w "$data"; then
    echo "galera: the user nobody cannot reach $data (a folder above it is closed to others);" \
      "give the service a folder others may pass through" >&2
    return 1
  fi
}

# The position a hard-killed node had reached, so that it rejoins by an incremental transfer
# from the others' cache instead of copying everything.
recovered_position() {
  local n=$1 server_args
  node_arguments "$n"
  mariadbd "${server_args[@]}" --wsrep-recover --log-error="$state/node$n/recover.log" \
    >/dev/null 2>&1 || true
  sed -n 's/.*WSREP: Recovered position: \([0-9a-f-]*:-\{0,1\}[0-9]*\).*/\1/p' \
    "$state/node$n/recover.log" 2>/dev/null | tail -n 1
}

# Their data is thrown away with them, so nodes are killed outright (a clean shutdown of a
# cluster member takes seconds), all at once, and then waited for until gone. A node's process
# group also holds a state transfer's helpers.
stop_nodes() {
  local n pid pids=()
  for n in "$@"; do
    pid=$(node_pid "$n") || continue
    kill -9 -- "-$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
    pids+=("$pid")
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 200); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  done
  for n in "$@"; do rm -f "$(sock "$n")"; done
}

write_environment() {
  cat >"$state/odbcinst.ini" <<INI
[MariaDB]
Description=MariaDB Connector/ODBC
Driver=$driver
INI
  : >"$state/odbc.ini"
  local n dsns=()
  for n in "${nodes[@]}"; do
    dsns+=("hlasatel_node$n")
    cat >>"$state/odbc.ini" <<INI
[hlasatel_node$n]
Description=Hlasatel test cluster, node $n
Driver=MariaDB
SOCKET=$(sock "$n")
DATABASE=$database
USER=root
PASSWORD=
CHARSET=utf8mb4

INI
  done
  {
    echo "ODBCSYSINI=$state"
    echo "ODBCINI=$state/odbc.ini"
    echo "HLASATEL_GALERA_DSNS=$(
      IFS=,
      echo "${dsns[*]}"
    )"
    for n in "${nodes[@]}"; do
      echo "HLASATEL_GALERA_DSN$n=hlasatel_node$n"
      echo "HLASATEL_GALERA_SOCKET$n=$(sock "$n")"
      echo "HLASATEL_GALERA_PORT$n=$(port "$n" 1)"
    done
    echo "HLASATEL_DB_NAME=$database"
    echo "HLASATEL_GALERA_SCRIPT=$script"
    echo "HLASATEL_GALERA_SERVICE_DIR=$dir"
  } >"$dir/galera.env"
}

case $action in
start | demo)
  "$script" stop "$dir" || true
  # A start that fails leaves no server running; its logs stay for a look.
  trap 'status=$?; ((status == 0)) || stop_nodes "${nodes[@]}"' EXIT
  mkdir -p "$state"
  chmod 755 "$state"
  mapfile -t ports < <(free_ports)
  for n in "${nodes[@]}"; do
    mkdir -p "$state/node$n"
    printf '%s\n' "${ports[@]:$(((n - 1) * 4)):4}" >"$state/node$n/ports"
  done
  if ! mariadb-install-db --no-defaults --datadir="$state/node1/data" "${user_args[@]}" \
    --auth-root-authentication-method=normal --skip-test-db --lower-case-table-names=1 \
    >"$state/install.log" 2>&1; then
    echo "galera: mariadb-install-db failed; see $state/install.log" >&2
    exit 1
  fi
  run_node 1 --wsrep-new-cluster
  wait_synced 1 60 1
  "$root/scripts/db/load_canteen.sh" "$action" "$state" mariadb --no-defaults -S "$(sock 1)" -uroot
  # One joiner at a time: each takes a full copy from a donor that is not serving another.
  for n in 2 3; do
    prepare_joiner_folder "$n"
    run_node "$n"
    wait_synced "$n" 90 "$n"
  done
  for n in "${nodes[@]}"; do wait_synced "$n" 30; done
  write_environment
  ;;
stop)
  stop_nodes "${nodes[@]}"
  rm -rf "$state" "$dir/galera.env"
  ;;
kill-node)
  stop_nodes "$node_arg"
  ;;
start-node)
  if ! node_pid "$node_arg" >/dev/null; then
    position=$(recovered_position "$node_arg")
    prepare_joiner_folder "$node_arg"
    if [ -n "$position" ]; then
      run_node "$node_arg" --wsrep-start-position="$position"
    else
      run_node "$node_arg"
    fi
  fi
  wait_synced "$node_arg" 90
  ;;
status)
  for n in "${nodes[@]}"; do
    printf 'node%s: size=%s ready=%s state=%s\n' "$n" "$(status_value "$n" wsrep_cluster_size)" \
      "$(status_value "$n" wsrep_ready)" "$(status_value "$n" wsrep_local_state_comment)"
  done
  ;;
*)
  usage
  ;;
esac
