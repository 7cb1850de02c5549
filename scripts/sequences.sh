#!/usr/bin/env bash
# Runs the sequence test for a long while with the 64-bit build under Wine:
# scripts/sequences.sh [STEPS [SEED]] (10000 steps, a seed of the clock, unless
# given). A broken promise prints the seed and the steps that led to it; the
# log goes to build/sequences.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build.sh
build="$root/build/x64"
trap 'scripts/wine-stop.sh "$build"' EXIT
export SEQUENCE_STEPS="${1:-10000}"
export SEQUENCE_SEED="${2:-$(date +%s)}"
set +e
scripts/wine-run.sh "$build" "$build/tests/e2e_sequence_tests.exe" | tr -d '\r' >build/sequences.log
status=${PIPESTATUS[0]}
set -e
grep -E '^sequences:|^  [0-9]+\. |^\[  (PASSED|FAILED) |Failure' build/sequences.log
exit "$status"
