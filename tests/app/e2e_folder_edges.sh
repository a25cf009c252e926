#!/usr/bin/env bash
# The real program beside a folder whose name differs only in case, and with its
# resource library cut short: the dialog comes up (without an icon when the library is
# damaged), Esc ends it with exit code 0, and only the program's own table and index
# change; the twin folder's files stay byte for byte as they were.
source "$(dirname "$0")/e2e_lib.sh.inc"

TWIN="$WORK/twin"
mkdir "$TWIN"
mv "$PROG" "$TWIN/abc"
PROG="$TWIN/abc"
mkdir "$TWIN/ABC"
cp "$PROG/CUST.dbf" "$TWIN/ABC/CUST.dbf"
clear_table_flags "$TWIN/ABC/CUST.dbf"
twin_before=$(cd "$TWIN/ABC" && sha256sum -- *)
library_size=$(stat -c %s "$PROG/IMAGES/VORBTN.dll")

for cut in none 1000 300000 800000; do
    rm -f "$PROG/CUST.cdx"
    [ "$cut" = none ] || truncate -s "$cut" "$PROG/IMAGES/VORBTN.dll"
    start_program
    win=$(wait_window '^Merquel Release 3\.1$') || exit 1
    sleep 0.5
    icon=$(xprop -id "$win" _NET_WM_ICON 2>&1)
    case $cut in
        none) [[ $icon == *"Icon ("* ]] || fail "whole library: no window icon" ;;
        *) [[ $icon == *"not found"* ]] || fail "library cut at $cut: a window icon" ;;
    esac
    press_key "$win" Escape
    wait_exit
    [ "$CODE" = 0 ] || fail "library cut at $cut: exit code $CODE"
    check_full_tag
    [ "$(cd "$TWIN/ABC" && sha256sum -- *)" = "$twin_before" ] || fail "the twin folder changed"
    [ ! -e error.log ] || fail "library cut at $cut: error.log written"
    echo "ok: library cut at $cut (whole: $library_size bytes)"
done
