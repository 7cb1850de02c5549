#!/usr/bin/env bash
# Says whether this machine can run 32-bit Windows programs: Wine's 32-bit half,
# and 32-bit x86 programs run by the kernel itself or handed to qemu-i386 8 or
# later. Prints what is missing and fails when anything is; scripts/setup.sh
# installs and registers all of it.
set -uo pipefail
missing=()
[[ -x /usr/lib/wine/wine ]] || missing+=("Wine's 32-bit loader /usr/lib/wine/wine (package wine32:i386)")
entry=/proc/sys/fs/binfmt_misc/project-i386
if [[ -r $entry ]]; then
    grep -qx enabled "$entry" || missing+=("the binfmt_misc entry $entry is disabled")
    version=$(qemu-i386-static --version 2>/dev/null | awk 'NR == 1 { print $3 }')
    if [[ -z $version ]]; then
        missing+=("qemu-i386-static (package qemu-user-static, 8 or later)")
    elif dpkg --compare-versions "$version" lt 8; then
        missing+=("qemu-i386-static 8 or later (this is $version, under which Wine cannot start)")
    fi
elif ! "$(dirname "$0")/runs-32bit.sh"; then
    missing+=("a kernel that runs 32-bit x86 programs, or a binfmt_misc entry that hands them to qemu-i386 ($entry)")
fi
if ((${#missing[@]})); then
    echo "32-bit Windows programs cannot run here; missing:" >&2
    printf '  - %s\n' "${missing[@]}" >&2
    echo "scripts/setup.sh installs them (as root)." >&2
    exit 1
fi
