#!/usr/bin/env bash
# Builds the program and shows it at work under Wine, against a demo installation
# of the host application in a project-local Wine prefix.
# With a display, the window opens there for you. Without one, the program runs
# on a virtual display and is driven as a user would drive it; the boxes' texts,
# the installed forms and the screenshots are printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build.sh

build="$root/build/x64"
demo="$build/demo"
trap 'scripts/wine-stop.sh "$build"' EXIT

# The program, with its forms beside it.
rm -rf "$demo"
mkdir -p "$demo/app" "$demo/host/System"
cp "$build/Project1.exe" "$demo/app/"
cp -r "$build/北京建安部分改动表格" "$demo/app/"
# The host's System folder holds older copies of a few forms.
count=0
for form in "$demo/app/北京建安部分改动表格"/*.tqf; do
    printf 'OLDER COPY\n' >"$demo/host/System/$(basename "$form")"
    count=$((count + 1))
    ((count < 3)) || break
done
# The host's installation record, in the registry's 32-bit view.
demo_windows="Z:${demo//\//\\}"
scripts/wine-run.sh "$build" reg add 'HKLM\SOFTWARE\QuendravTech\Tarvenzo\3.0' /v AppPath /t REG_SZ \
    /d "$demo_windows\\host" /reg:32 /f >/dev/null
program="$demo_windows\\app\\Project1.exe"

if [[ -n ${DISPLAY:-} ]]; then
    echo "Opening the window on $DISPLAY; close it to end."
    scripts/wine-run.sh "$build" "$program"
    exit 0
fi

echo "No display: running the program on a virtual display and driving it."
rm -f "$build"/screenshots/demo-*.png
timeout 120 scripts/wine-run.sh "$build" "$build/tests/demo_driver.exe" "$program" ||
    { echo "The demo did not finish (see above)." >&2; exit 1; }
echo
echo "Forms now in the demo installation's System folder ($demo/host/System):"
for form in "$demo/host/System"/*; do
    printf '  %8d bytes  %s\n' "$(stat -c %s "$form")" "$(basename "$form")"
done
echo
echo "Screenshots:"
for shot in "$build"/screenshots/demo-*.png; do
    [[ -f $shot ]] && echo "  $shot"
done
