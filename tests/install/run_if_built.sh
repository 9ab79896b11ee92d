#!/usr/bin/env bash
# run_if_built.sh FILE... -- COMMAND...: runs COMMAND when every FILE has been built, else reports a skip.
set -euo pipefail
while [ "$1" != "--" ]; do
  [ -e "$1" ] || { echo "skipped: $1 is not built"; exit 77; }
  shift
done
shift
exec "$@"
