#!/usr/bin/env bash
# Where the dialog opens on a 1024 x 768 display: its client area exactly centred when
# no window manager frames it, and the whole framed window exactly centred under one
# (openbox, which announces its frame sizes in _NET_FRAME_EXTENTS).
source "$(dirname "$0")/e2e_lib.sh.inc"

WM=
trap '[ -n "$PID" ] && kill "$PID" 2>/dev/null; [ -n "$WM" ] && kill "$WM" 2>/dev/null; rm -rf "$WORK"' EXIT

read -r SCREEN_W SCREEN_H < <(xdotool getdisplaygeometry)

# Prints the client area's x, y, width and height on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# Starts the program, checks that its window with frame extents l r t b is centred, ends it.
check_centred() {
    local how=$1 win x y w h l=0 r=0 t=0 b=0 want_x want_y
    start_program
    win=$(wait_window '^Merquel Release 3\.1$') || exit 1
    sleep 1
    if [ "$how" = framed ]; then
        read -r l r t b < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',')
        [ -n "$b" ] && [ $((l + r + t + b)) -gt 0 ] || fail "framed: the window manager gave no frame"
    fi
    read -r x y w h < <(client_geometry "$win")
    [ "$w x $h" = "442 x 462" ] || fail "$how: client area $w x $h"
    want_x=$(( (SCREEN_W - (w + l + r)) / 2 + l ))
    want_y=$(( (SCREEN_H - (h + t + b)) / 2 + t ))
    [ "$x,$y" = "$want_x,$want_y" ] || fail "$how: client area at $x,$y, centred it is at $want_x,$want_y"
    press_key "$win" Escape
    wait_exit
    [ "$CODE" = 0 ] || fail "$how: exit code $CODE"
    echo "ok: $how at $x,$y (frame $l $r $t $b)"
}

check_centred bare

openbox --sm-disable >/dev/null 2>&1 &
WM=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
check_centred framed
