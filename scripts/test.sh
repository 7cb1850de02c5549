#!/usr/bin/env bash
# Installs what is missing, builds both programs and runs every test under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build.sh

# The 32-bit program cannot run here: its tests read the file itself.
ctest --preset x86
trap 'scripts/wine-stop.sh build/x64' EXIT
ctest --preset x64 "$@"
