#!/usr/bin/env bash
# Runs the benchmarks and prints their table; each figure is a ratio against a
# baseline measured in the same run. The table is also written to build/bench.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build.sh

build="$root/build/x64"
trap 'scripts/wine-stop.sh "$build"' EXIT
raw=$(mktemp)
# Windows programs end their lines with CR LF.
windows_build="Z:${build//\//\\}"
timeout 1800 scripts/wine-run.sh "$build" "$build/tests/bench_driver.exe" "$windows_build\\minimal_window.exe" \
    "$windows_build\\plain_window.exe" "$@" |
    tr -d '\r' >"$raw"

# Size: the stripped 32-bit programs.
sizes=$(mktemp -d)
cp build/x86/shipped/Project1.exe "$sizes/Project1.exe"
i686-w64-mingw32-strip -o "$sizes/minimal.exe" build/x86/minimal_window.exe
program_kib=$(( $(stat -c %s "$sizes/Project1.exe") / 1024 ))
minimal_kib=$(( $(stat -c %s "$sizes/minimal.exe") / 1024 ))
printf 'stripped 32-bit exe size / minimal window\t%d KiB\t%d KiB\t%s\n' "$program_kib" "$minimal_kib" \
    "$(awk -v a="$program_kib" -v b="$minimal_kib" 'BEGIN { printf "%.2f", a / b }')" >>"$raw"
rm -rf "$sizes"

{
    echo "Measured $(date -u +%Y-%m-%d) under 64-bit Wine (size: the 32-bit build), medians of several runs."
    echo
    echo "| figure | Project1 | baseline | ratio |"
    echo "|---|---|---|---|"
    while IFS=$'\t' read -r name measured baseline ratio; do
        echo "| $name | $measured | $baseline | $ratio |"
    done <"$raw"
} | tee build/bench.md
rm -f "$raw"
