#!/usr/bin/env bash
# Cuts a run and an undo at every call by which the program changes a file or
# the registry, not only the sample the tests cut, with the 64-bit build under
# Wine; prints each sweep's summary. Takes a long while; the log goes to
# build/cut-everywhere.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build.sh
build="$root/build/x64"
trap 'scripts/wine-stop.sh "$build"' EXIT
set +e
CUT_EVERYWHERE=all scripts/wine-run.sh "$build" "$build/tests/e2e_cut_tests.exe" |
    tr -d '\r' >build/cut-everywhere.log
status=${PIPESTATUS[0]}
set -e
grep -E '^cut-everywhere:|^\[  (PASSED|FAILED) |Failure' build/cut-everywhere.log
exit "$status"
