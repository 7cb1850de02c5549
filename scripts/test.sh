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
ctest --preset x86 --output-on-failure || failed=1
# Wine has, rarely, lost a process as it started, before any code of the program
# in it ran: under qemu's emulation a 32-bit test program (0.18 s, before any
# test of it ran), natively a start of Project1.exe that CreateProcessW failed
# (one start in some thousands). Such a test is run once more; one that fails
# twice fails the run.
ctest --preset x64 --output-on-failure --repeat until-pass:2 "$@" || failed=1
scripts/wine-stop.sh build/x64
ctest --preset x86-tests --output-on-failure --repeat until-pass:2 "$@" || failed=1
exit $failed
