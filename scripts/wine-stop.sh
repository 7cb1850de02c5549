#!/usr/bin/env bash
# Ends what scripts/wine-run.sh left running for a build: wine-stop.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" 2>/dev/null && pwd) || exit 0
if [[ -d "$build/wineprefix" ]]; then
    wineserver=/usr/lib/wine/wineserver
    [[ -x $wineserver ]] || wineserver=$(command -v wineserver)
    WINEPREFIX="$build/wineprefix" "$wineserver" -k >/dev/null 2>&1 </dev/null
fi
if [[ -f "$build/xvfb.pid" ]]; then
    kill "$(cat "$build/xvfb.pid")" 2>/dev/null
    rm -f "$build/xvfb.pid" "$build/xvfb.display"
fi
exit 0
