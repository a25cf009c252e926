#!/usr/bin/env bash
# Where the dialog opens on a 1024 x 768 display: its client area exactly centred when
# no window manager frames it, and the whole framed window exactly centred under one
# (openbox, which announces its frame sizes in _NET_FRAME_EXTENTS). A message box over
# the dialog (the warning that "&Image" gives when the picture is missing) opens
# exactly centred over it the same way.
source "$(dirname "$0")/e2e_lib.sh.inc"

rm -f "$PROG/IMAGES/Picture.jpg"

WM=
trap '[ -n "$PID" ] && kill "$PID" 2>/dev/null; [ -n "$WM" ] && kill "$WM" 2>/dev/null; rm -rf "$WORK"' EXIT

read -r SCREEN_W SCREEN_H < <(xdotool getdisplaygeometry)

# Prints the client area's x, y, width and height on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# Prints the whole window's x, y, width and height: the client area with the frame
# extents the window manager announced (none without one).
frame_geometry() {
    local x y w h l=0 r=0 t=0 b=0
    if [ "$2" = framed ]; then
        read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',')
        [ -n "$b" ] && [ $((l + r + t + b)) -gt 0 ] || fail "framed: the window manager gave no frame"
    fi
    read -r x y w h < <(client_geometry "$1")
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# Starts the program, checks that its window is centred on the screen and the box
# over it, ends it.
check_centred() {
    local how=$1 win box x y w h fx fy fw fh bx by bw bh want_x want_y
    start_program
    win=$(wait_window '^Merquel Release 3\.1$') || exit 1
    sleep 1
    read -r x y w h < <(client_geometry "$win")
    [ "$w x $h" = "442 x 462" ] || fail "$how: client area $w x $h"
    read -r fx fy fw fh < <(frame_geometry "$win" "$how") || exit 1
    want_x=$(( (SCREEN_W - fw) / 2 ))
    want_y=$(( (SCREEN_H - fh) / 2 ))
    [ "$fx,$fy" = "$want_x,$want_y" ] || fail "$how: window at $fx,$fy, centred it is at $want_x,$want_y"

    press_key "$win" alt+i
    box=$(wait_window '^ATTENTION$') || exit 1
    sleep 1
    read -r bx by bw bh < <(frame_geometry "$box" "$how") || exit 1
    want_x=$(( fx + (fw - bw) / 2 ))
    want_y=$(( fy + (fh - bh) / 2 ))
    [ "$bx,$by" = "$want_x,$want_y" ] || fail "$how: box at $bx,$by, centred over the dialog it is at $want_x,$want_y"
    press_key "$box" Return
    sleep 0.5
    press_key "$win" Escape
    wait_exit
    [ "$CODE" = 0 ] || fail "$how: exit code $CODE"
    echo "ok: $how: window at $fx,$fy ($fw x $fh), box at $bx,$by ($bw x $bh)"
}

check_centred bare

openbox --sm-disable >/dev/null 2>&1 &
WM=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
check_centred framed
