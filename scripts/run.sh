#!/usr/bin/env bash
# Builds the program and shows the shipped 32-bit one at work under Wine, against
# a demo installation of the host application in a project-local Wine prefix.
# With a display, the window opens there for you. Without one, the program runs
# on a virtual display and is driven as a user would drive it; the boxes' texts,
# the installed forms and the screenshots are printed. Then one unattended run
# (/S /LOG=...) shows its exit code and its log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build.sh

# The 32-bit tests' tree: its Wine prefix and its driver, built for 32 bits.
build="$root/build/x86-tests"
demo="$build/demo"
trap 'scripts/wine-stop.sh "$build"' EXIT

# The program and its forms as users get them: the package, unpacked. That is
# the demo package of the stand-ins, or, once forms/ holds the maker's forms,
# the release of those.
rm -rf "$demo"
mkdir -p "$demo/host/System"
shopt -s nullglob
real_forms=(forms/*.tqf)
shopt -u nullglob
if ((${#real_forms[@]})); then
    scripts/dist.sh --out "$demo/package" >/dev/null
    unzip -q "$demo/package/form-upgrade.zip" -d "$demo"
else
    scripts/dist.sh --demo --out "$demo/package" >/dev/null
    unzip -q "$demo/package/form-upgrade-DEMO.zip" -d "$demo"
fi
mv "$demo/新表格升级" "$demo/app"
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
    echo "Opening the shipped 32-bit program's window on $DISPLAY; close it to end."
    scripts/wine-run.sh "$build" "$program"
else
    echo "No display: running the shipped 32-bit program on a virtual display and driving it."
    rm -f "$build"/screenshots/demo-*.png
    timeout 300 scripts/wine-run.sh "$build" "$build/tests/demo_driver.exe" "$program" ||
        { echo "The demo did not finish (see above)." >&2; exit 1; }
fi
echo
echo "Forms now in the demo installation's System folder ($demo/host/System):"
for form in "$demo/host/System"/*; do
    printf '  %8d bytes  %s\n' "$(stat -c %s "$form")" "$(basename "$form")"
done
if [[ -z ${DISPLAY:-} ]]; then
    echo
    echo "Screenshots:"
    for shot in "$build"/screenshots/demo-*.png; do
        [[ -f $shot ]] && echo "  $shot"
    done
fi

# Unattended, as an administrator's script would run it.
echo
echo "An unattended run: Project1.exe /S /LOG=\"$demo_windows\\升级 日志.log\""
rm -f "$demo/升级 日志.log"
set +e
timeout 300 scripts/wine-run.sh "$build" "$program" /S "/LOG=$demo_windows\\升级 日志.log"
status=$?
set -e
echo "Exit code: $status"
echo "The log ($demo/升级 日志.log):"
sed 's/^/  /; s/\r$//' "$demo/升级 日志.log"
