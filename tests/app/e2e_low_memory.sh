#!/usr/bin/env bash
# Under `ulimit -v 409600` the dialog paints and Esc ends the program: Qt's painting must
# not wait for a helper thread that could not be started.
source "$(dirname "$0")/e2e_lib.sh.inc"

# AddressSanitizer reserves terabytes of address space: such a build cannot start at all.
if grep -q __asan_init "$PROG/vorpex"; then
    echo "skipped: built with AddressSanitizer"
    exit 77
fi

bash -c 'ulimit -v 409600 && exec "$0"' "$PROG/vorpex" &
PID=$!
win=$(wait_window '^Merquel Release 3\.1$') || exit 1
sleep 1
# A window that never painted shows one colour; the painted dialog shows its pictures.
import -window "$win" "$WORK/dialog.png" || fail "no screenshot"
colours=$(identify -format %k "$WORK/dialog.png")
[ "$colours" -gt 100 ] || fail "the dialog shows $colours colours: not painted"
press_key "$win" Escape
wait_exit
[ "$CODE" = 0 ] || fail "exit code $CODE"
echo "ok: painted ($colours colours), ended by Esc"
