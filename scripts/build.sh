#!/usr/bin/env bash
# Installs what is missing and builds every tree: build/x86 (the shipped 32-bit
# program), build/x86-tests (the tests in 32 bits, driving it) and build/x64
# (the program and the tests in 64 bits).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in x86 x86-tests x64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
