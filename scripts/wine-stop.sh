#!/usr/bin/env bash
# Ends what scripts/wine-run.sh left running for a build: wine-stop.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" 2>/dev/null && pwd) || exit 0
if [[ -d "$build/wineprefix" ]]; then
    wineserver=/usr/lib/wine/wineserver
    [[ -x $wineserver ]] || wineserver=$(command -v wineserver)
    WINEPREFIX="$build/wineprefix" "$wineserver" -k >/dev/null 2>&1 </dev/null
fi
for helper in screenshot-watcher wine-keepalive xvfb; do
    if [[ -f "$build/$helper.pid" ]]; then
        kill "$(cat "$build/$helper.pid")" 2>/dev/null
        rm -f "$build/$helper.pid"
    fi
done
rm -f "$build/xvfb.display"
exit 0
