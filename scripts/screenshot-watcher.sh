#!/usr/bin/env bash
# Takes screenshots for Windows programs under Wine, which cannot read back what
# the X server shows: screenshot-watcher.sh FOLDER
# A program writes FOLDER/NAME.request holding "WIDTH HEIGHT LEFT TOP"; this
# saves that part of the screen as FOLDER/NAME.png and removes the request.
# The picture is taken once the screen there has stopped changing: on a fresh
# machine Wine draws a new window's frame and a box's contents a good while
# after the program sees them shown.
set -uo pipefail
folder=$1
mkdir -p "$folder"

# capture GEOMETRY FILE: pixels only, so that two captures of the same picture compare equal.
capture() {
    import -silent -window root -crop "$1" +repage "ppm:$2"
}

while :; do
    for request in "$folder"/*.request; do
        [[ -f $request ]] || continue
        read -r width height left top <"$request"
        name=${request%.request}
        geometry="${width}x${height}+${left}+${top}"
        capture "$geometry" "$name.png.part"
        for _ in $(seq 20); do
            sleep 0.15
            capture "$geometry" "$name.png.again" || break
            cmp -s "$name.png.part" "$name.png.again" && break
            mv "$name.png.again" "$name.png.part"
        done
        convert "ppm:$name.png.part" "png:$name.png.png" && mv "$name.png.png" "$name.png"
        rm -f "$name.png.again" "$name.png.part" "$request"
    done
    sleep 0.1
done
