#!/usr/bin/env bash
# Installs what is missing and builds both programs: build/x86 (shipped) and
# build/x64 (run by the tests under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in x86 x64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
