#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine, in the Wine prefix kept inside the
# build folder: wine-run.sh BUILD_DIR PROGRAM [ARGS...]
#
# The prefix is made on first use. With no DISPLAY, an Xvfb of the build's own is
# started and kept, and one wineserver is kept alive across runs so each start is
# fast; scripts/wine-stop.sh ends both. Everything long-lived writes to files,
# never to this script's output, so a caller reading that output through a pipe
# is not held open by it.
set -euo pipefail

build=$(cd "$1" && pwd)
shift

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# A caller's own overrides (a test that has Wine prefer a planted DLL) come after ours.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEARCH=win64
export LC_ALL=zh_CN.UTF-8
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
logs="$build/wine-logs"
mkdir -p "$logs"

start_display() {
    local display_file="$build/xvfb.display" pid_file="$build/xvfb.pid"
    if [[ -f $pid_file ]] && kill -0 "$(cat "$pid_file")" 2>/dev/null; then
        DISPLAY=$(cat "$display_file")
        export DISPLAY
        return
    fi
    local number=90
    while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
    setsid Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 </dev/null &
    echo $! >"$pid_file"
    echo ":$number" >"$display_file"
    export DISPLAY=":$number"
    for _ in $(seq 100); do
        [[ -e /tmp/.X11-unix/X$number ]] && return
        sleep 0.05
    done
    echo "wine-run: Xvfb did not start on :$number (see $logs/xvfb.log)" >&2
    exit 1
}

prepare_prefix() {
    # A prefix made before Wine's 32-bit half was installed cannot run 32-bit programs.
    if [[ -f "$WINEPREFIX/.ready" && -x /usr/lib/wine/wine && ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]]; then
        echo "wine-run: the Wine prefix has no 32-bit half; making it again" >&2
        "$wineserver" -k 9>&- 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
    [[ -f "$WINEPREFIX/.ready" ]] && return
    echo "wine-run: creating the Wine prefix in $WINEPREFIX" >&2
    "$wine" wineboot -i >"$logs/wineboot.log" 2>&1 </dev/null 9>&-
    "$wineserver" -w 9>&-
    # One virtual desktop the size of the screen: Wine draws the windows' frames
    # itself, as Windows does, with no window manager needed.
    "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >>"$logs/wineboot.log" 2>&1 </dev/null 9>&-
    "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >>"$logs/wineboot.log" 2>&1 </dev/null 9>&-
    # SimSun is not here: a Song-style font of Debian's stands in for it.
    for face in 宋体 SimSun; do
        "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'AR PL UMing CN' /f \
            >>"$logs/wineboot.log" 2>&1 </dev/null 9>&-
    done
    # Drive letters the tests use for programs in a drive's root.
    for letter in r s; do
        mkdir -p "$build/drives/$letter"
        ln -sfn "$build/drives/$letter" "$WINEPREFIX/dosdevices/$letter:"
    done
    # The desktop that wineboot started is not the virtual one set above, and a
    # program would get it until Wine starts again: windows would then stand
    # elsewhere on the X screen than Windows says, and screenshots miss them.
    "$wineserver" -k 9>&- 2>/dev/null || true
    "$wineserver" -w 9>&-
    touch "$WINEPREFIX/.ready"
}

# Keeps a helper running once per build: start_helper NAME COMMAND...
start_helper() {
    local pid_file="$build/$1.pid"
    shift
    [[ -f $pid_file ]] && kill -0 "$(cat "$pid_file")" 2>/dev/null && return
    setsid "$@" >>"$logs/helpers.log" 2>&1 </dev/null 9>&- &
    echo $! >"$pid_file"
}

[[ -n ${DISPLAY:-} ]] || start_display
# Only one run at a time makes the prefix; what it starts must not keep the lock.
(
    flock 9
    prepare_prefix
    # A persistent wineserver: later starts skip its start-up.
    "$wineserver" -p >/dev/null 2>&1 </dev/null 9>&- || true
) 9>"$build/wine.lock"

# Screenshots for the end-to-end tests, and a resident program that keeps Wine's
# desktop and services up between test programs.
start_helper screenshot-watcher "$(dirname "$0")/screenshot-watcher.sh" "$build/screenshots"
[[ -f "$build/tests/wine-keepalive.exe" ]] && start_helper wine-keepalive "$wine" "$build/tests/wine-keepalive.exe"

# The program's own output goes through a file: Wine's helper processes inherit
# whatever the program was given and outlive it.
output=$(mktemp "$logs/run.XXXXXX")
set +e
"$wine" "$@" >"$output" 2>&1 </dev/null
status=$?
set -e
cat "$output"
rm -f "$output"
exit $status
