#!/usr/bin/env bash
# Runs the staged install test many times, each under a temporary folder whose random name holds "qt" or "Qt",
# so that a check that looks for Qt by two letters instead of by what Qt is shows up as a failure.
# Not a CI step: run it by hand after a change to the install tests.
#   repeat_staged_install.sh BUILD_DIR [TIMES]      (default 200)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
times=${2:-200}
sim=$build/tools/headend-sim/headend-sim
[ -x "$sim" ] || { echo "build headend-sim first: $sim" >&2; exit 2; }
failed=0
for i in $(seq 1 "$times"); do
  case $((i % 3)) in
    0) prefix=qt ;; 1) prefix=Qt ;; *) prefix=staged-qt6 ;;
  esac
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/$prefix.XXXXXX")
  if ! TMPDIR=$tmp LC_ALL=C.UTF-8 "$here/staged_install_test.sh" "$build" "$here/consumer" "$sim" >"$tmp.log" 2>&1; then
    failed=$((failed + 1))
    echo "run $i failed under $tmp:"
    tail -n 5 "$tmp.log"
  fi
  rm -rf "$tmp" "$tmp.log"
done
echo "$times runs, $failed failed"
[ "$failed" -eq 0 ]
