#!/usr/bin/env bash
# with-env.sh FILE... -- COMMAND [ARG...]
# Loads KEY=VALUE lines from each service environment file, then runs the command.
set -euo pipefail
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  if [ ! -f "$1" ]; then
    echo "with-env: service environment $1 is missing (did its service start?)" >&2
    exit 1
  fi
  set -a
  # shellcheck disable=SC1090
  . "$1"
  set +a
  shift
done
[ "${1:-}" = "--" ] && shift
exec "$@"
