#!/usr/bin/env bash
# No CUST.dbf beside the program: the warning titled "Attention !", OK, exit code 0,
# and no index written. (The warning's text is checked in-process by app_tests.)
source "$(dirname "$0")/e2e_lib.sh.inc"

rm -f "$PROG/CUST.dbf"
start_program
win=$(wait_window '^Attention !$') || exit 1
sleep 0.3
press_key "$win" Return
wait_exit
[ "$CODE" = 0 ] || fail "exit code $CODE"
[ ! -e "$PROG/CUST.cdx" ] || fail "an index was written"
xdotool search --name '^Merquel Release 3\.1$' >/dev/null 2>&1 && fail "the dialog was shown"
echo "ok"
