#!/usr/bin/env bash
# An undo whose kept copy is at the file system's limit of names: the real
# program upgrades a host, the kept copy of the old form is then given as many
# names as the volume allows (natively: 65000 on ext4, where NTFS allows 1023),
# and /UNDO /S must still put the form back, from a copy where no link can be made.
#   link-limit.sh BUILD_DIR PROGRAM
set -euo pipefail
build=$(cd "$1" && pwd)
program=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work="$build/link-limit"
key='HKLM\SOFTWARE\QuendravTech'

wine() { "$root/scripts/wine-run.sh" "$build" "$@"; }
windows_path() { local path="Z:$1"; echo "${path//\//\\}"; }
cleanup() {
    wine reg delete "$key" /f /reg:32 >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
cleanup

forms="$work/app/北京建安部分改动表格"
mkdir -p "$forms" "$work/host/System" "$work/names"
cp "$program" "$work/app/Project1.exe"
printf 'new a' >"$forms/a.tqf"
printf 'old a' >"$work/host/System/a.tqf"
wine reg add "$key\\Tarvenzo\\3.0" /v AppPath /t REG_SZ /d "$(windows_path "$work/host")" /f /reg:32 >/dev/null

run() {
    local code=0
    wine "$work/app/Project1.exe" "$@" "/LOG=$(windows_path "$work/upgrade.log")" || code=$?
    echo "$code"
}
fail() { echo "link-limit: $*" >&2; [[ -f $work/upgrade.log ]] && cat "$work/upgrade.log" >&2; exit 1; }

[[ $(run /S) == 0 ]] || fail "the upgrade did not exit 0"
kept="$work/host/表格升级备份/$(printf 'old a' | sha256sum | cut -d' ' -f1)"
[[ -f $kept ]] || fail "no kept copy at $kept"
python3 - "$kept" "$work/names" <<'PY'
import errno, os, sys
kept, folder = sys.argv[1], sys.argv[2]
count = 0
while True:
    try:
        os.link(kept, os.path.join(folder, str(count)))
    except OSError as error:
        if error.errno != errno.EMLINK:
            raise
        break
    count += 1
print(f"link-limit: the kept copy has {os.stat(kept).st_nlink} names, the most this volume allows")
PY
[[ $(run /UNDO /S) == 0 ]] || fail "the undo did not exit 0"
[[ $(cat "$work/host/System/a.tqf") == 'old a' ]] || fail "the form was not put back"
[[ ! -e $work/host/表格升级备份 ]] || fail "the journal was not removed"
echo "link-limit: the undo put the form back past the limit of names"
