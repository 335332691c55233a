#!/usr/bin/env bash
# expect-exit.sh RC PATTERN COMMAND...: runs the command and passes when it exits with RC and
# its output (both streams) matches the extended regular expression PATTERN.
set -uo pipefail
rc=$1 pattern=$2
shift 2
output=$("$@" 2>&1)
status=$?
if [ "$status" -ne "$rc" ] || ! grep -Eq -- "$pattern" <<<"$output"; then
  echo "expected exit $rc and /$pattern/, got exit $status:" >&2
  echo "$output" >&2
  exit 1
fi
