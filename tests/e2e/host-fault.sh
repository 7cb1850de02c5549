#!/usr/bin/env bash
# Prepares a host installation with a fault only root can make, runs the
# matching end-to-end test against it, and undoes the fault:
#   host-fault.sh KIND BUILD_DIR TEST_PROGRAM
# KIND: immutable-target, immutable-folder, immutable-installation or full-disk.
set -euo pipefail
kind=$1
build=$(cd "$2" && pwd)
program=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
work="$build/host-faults/$kind"
host="$work/host"
drive="$build/wineprefix/dosdevices/t:"

cleanup() {
    chattr -R -i "$work" 2>/dev/null || true
    mountpoint -q "$host" && umount "$host"
    rm -f "$drive"
    rm -rf "$work"
}
trap cleanup EXIT

[[ $(id -u) -eq 0 ]] || { echo "host-fault.sh: root is needed for chattr and mount" >&2; exit 1; }
cleanup
mkdir -p "$host"
# The Wine prefix must exist before a drive letter can be added to it.
"$root/scripts/wine-run.sh" "$build" cmd /c exit >/dev/null

windows_host="Z:${host//\//\\}"
case $kind in
immutable-target | immutable-folder)
    mkdir "$host/System"
    printf 'old a' >"$host/System/a.tqf"
    printf 'old b' >"$host/System/b.tqf"
    if [[ $kind == immutable-target ]]; then
        printf 'old c' >"$host/System/c.tqf"
        chattr +i "$host/System/b.tqf"
        filter=HostFault.ImmutableTarget
    else
        chattr +i "$host/System"
        filter=HostFault.ImmutableFolder
    fi
    ;;
immutable-installation)
    # "System" can be written, the installation folder around it cannot (a
    # common lock-down): no journal can be kept beside "System".
    mkdir "$host/System"
    printf 'old a' >"$host/System/a.tqf"
    chattr +i "$host"
    filter=HostFault.ImmutableInstallation
    ;;
full-disk)
    mount -t tmpfs -o size=64k,mode=0755 tmpfs "$host"
    mkdir "$host/System"
    printf 'old a' >"$host/System/a.tqf"
    printf 'old big' >"$host/System/big.tqf"
    ln -sfn "$host" "$drive"
    windows_host='T:\'
    filter=HostFault.FullDisk
    ;;
*)
    echo "host-fault.sh: unknown fault $kind" >&2
    exit 2
    ;;
esac

E2E_FAULT_HOST="$windows_host" "$root/scripts/wine-run.sh" "$build" "$program" --gtest_filter="$filter"
