#!/bin/sh
# Takes the pictures of dialogshots and of Jotpad on Xvfb screens of 1078x600 and 1366x768, each
# without a window manager and with openbox, into <folder>/<size>-<wm>/, and tells what lies
# outside the screen. Exit status: 0 when everything shown is inside the screen.
#   tests/shell/dialogshots/run-all.sh <build folder> <folder> [display number, default 71]
# Needs Xvfb, openbox and, for Jotpad, xdotool and ImageMagick's import.
set -u
build=$(cd "$1" && pwd)
out=$2
display=${3:-71}
source=$(cd "$(dirname "$0")/../../.." && pwd)
failures=0

for size in 1078x600 1366x768; do
    for wm in none openbox; do
        folder="$out/$size-$wm"
        mkdir -p "$folder"
        Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
        xvfb=$!
        sleep 1
        wmpid=
        if [ "$wm" = openbox ]; then
            DISPLAY=":$display" openbox >/dev/null 2>&1 &
            wmpid=$!
            sleep 1
        fi
        echo "== $size, window manager: $wm"
        if ! DISPLAY=":$display" SD_SOURCE_DIR="$source" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
            "$build/tests/shell/dialogshots" "$folder" "$size-$wm" 2>"$folder/log.txt" >/dev/null; then
            failures=$((failures + 1))
        fi
        grep -E "^outside|outside the screen|did not|^no " "$folder/log.txt"

        # Jotpad, a program of its own, in a program folder of its own.
        jot=$(mktemp -d)
        cp "$build/app/Jotpad" "$jot/"
        (cd "$jot" && DISPLAY=":$display" QT_QPA_PLATFORM=xcb exec ./Jotpad >/dev/null 2>&1) &
        jotpid=$!
        sleep 3
        DISPLAY=":$display" import -window root "$folder/jotpad-$size-$wm.png"
        geometry=$(DISPLAY=":$display" xdotool search --onlyvisible --class Jotpad getwindowgeometry --shell 2>/dev/null | head -5)
        echo "$geometry" | tr '\n' ' ' | sed 's/$/\n/' >"$folder/jotpad-geometry.txt"
        eval "$geometry"
        sw=${size%x*}
        sh=${size#*x}
        if [ -z "${WIDTH:-}" ] || [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$sw" ] || [ $((Y + HEIGHT)) -gt "$sh" ]; then
            echo "outside: jotpad: ${X:-?},${Y:-?} ${WIDTH:-?}x${HEIGHT:-?}, screen $size"
            failures=$((failures + 1))
        fi
        unset X Y WIDTH HEIGHT
        kill "$jotpid" 2>/dev/null
        wait "$jotpid" 2>/dev/null
        rm -rf "$jot"

        [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null && wait "$wmpid" 2>/dev/null
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    done
done
echo "pictures in $out; $failures run(s) with something outside the screen"
[ "$failures" -eq 0 ]
