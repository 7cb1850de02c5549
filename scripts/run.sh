#!/usr/bin/env bash
# Builds the program and starts it under Wine, from a demo folder with the
# forms beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake --preset x86 >/dev/null
cmake --build --preset x86
cmake --preset x64 >/dev/null
cmake --build --preset x64

demo=build/x64/demo
mkdir -p "$demo/北京建安部分改动表格"
cp build/x64/Project1.exe "$demo/"
trap 'scripts/wine-stop.sh build/x64' EXIT
scripts/wine-run.sh build/x64 "$demo/Project1.exe"
