#!/usr/bin/env bash
# Makes dist/: the stripped 32-bit Project1.exe, the forms folder beside it, and
# dist/form-upgrade.zip holding both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset x86 >/dev/null
cmake --build --preset x86 --target dist
ls -la dist
