#!/usr/bin/env bash
# Checks that a 32-bit program can load on Windows XP SP3 and is linked as
# Windows expects: it is Terminal Server aware, declares subsystem
# version 5.01, imports only from system DLLs Windows never looks for beside the
# program, and imports only functions on the list of what XP SP3's DLLs export
# (an allow-list: a function newer than XP never slips through unnamed).
#   check-imports.sh OBJDUMP PROGRAM XP_FUNCTIONS
set -euo pipefail
objdump=$1 program=$2 list=$3
headers=$("$objdump" -p "$program")
failed=0

major=$(awk '/^MajorSubsystemVersion/ {print $2}' <<<"$headers")
minor=$(awk '/^MinorSubsystemVersion/ {print $2}' <<<"$headers")
if [[ "$major.$minor" != 5.1 ]]; then
    echo "subsystem version is $major.$minor, not 5.1 (Windows XP)"
    failed=1
fi

# Terminal Server aware (IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE): on a
# Remote Desktop host the Windows folder is the system's, not a per-user copy.
characteristics=$(awk '/^DllCharacteristics/ {print $2}' <<<"$headers")
if (((0x$characteristics & 0x8000) == 0)); then
    echo "DllCharacteristics $characteristics: not Terminal Server aware"
    failed=1
fi

# "DLL Name: X" starts each DLL's list; its functions follow as "vma hint name"
# rows, up to a blank line.
imports=$(awk '
    /DLL Name:/ { dll = tolower($3); print "dll " dll; next }
    dll != "" && /^\t[0-9a-f]+\t *[0-9]+ +[A-Za-z_]/ { print "fn " dll " " $3; next }
    /^$/ { dll = "" }
' <<<"$headers")

# Only DLLs that Windows takes from its own folder whatever the program's folder
# holds (KnownDLLs): any other is loaded at run time by its full path.
allowed_dlls="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll msvcrt.dll"
known=$(grep -v '^#' "$list")
while read -r kind dll function; do
    if [[ $kind == dll ]]; then
        [[ " $allowed_dlls " == *" $dll "* ]] || { echo "imports from $dll, which is not a system DLL"; failed=1; }
    elif ! grep -qx "$dll $function" <<<"$known"; then
        echo "imports $function from $dll, which is not on the list of Windows XP SP3's exports:" \
            "find it in XP SP3's $dll and add it to $(basename "$list"), or find it at run time"
        failed=1
    fi
done <<<"$imports"

count=$(grep -c '^fn ' <<<"$imports" || true)
if ((count == 0)); then
    echo "no imported functions were read from $program"
    failed=1
fi
((failed == 0)) && echo "$count imported functions, all on Windows XP SP3's list"
exit $failed
