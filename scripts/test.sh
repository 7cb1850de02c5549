#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs every test under Wine: the
# 64-bit tests, then the 32-bit ones against the shipped program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build.sh
scripts/check-emulation.sh

trap 'scripts/wine-stop.sh build/x64; scripts/wine-stop.sh build/x86-tests' EXIT
failed=0
ctest --preset x86 || failed=1
ctest --preset x64 "$@" || failed=1
scripts/wine-stop.sh build/x64
ctest --preset x86-tests "$@" || failed=1
exit $failed
