#!/usr/bin/env bash
# Takes screenshots for Windows programs under Wine, which cannot read back what
# the X server shows: screenshot-watcher.sh FOLDER
# A program writes FOLDER/NAME.request holding "WIDTH HEIGHT LEFT TOP"; this
# saves that part of the screen as FOLDER/NAME.png and removes the request.
set -uo pipefail
folder=$1
mkdir -p "$folder"
while :; do
    for request in "$folder"/*.request; do
        [[ -f $request ]] || continue
        read -r width height left top <"$request"
        name=${request%.request}
        import -silent -window root -crop "${width}x${height}+${left}+${top}" +repage "png:$name.png.part" &&
            mv "$name.png.part" "$name.png"
        rm -f "$request"
    done
    sleep 0.1
done
