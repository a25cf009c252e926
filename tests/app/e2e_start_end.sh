#!/usr/bin/env bash
# A normal start on the demo table, ended once with Esc and once with the close box:
# exit code 0, tag CUST1 over every record, the table marked as having its index.
source "$(dirname "$0")/e2e_lib.sh.inc"

for way in escape close-box; do
    rm -f "$PROG/CUST.cdx"
    clear_table_flags "$PROG/CUST.dbf"
    start_program
    win=$(wait_window '^Merquel Release 3\.1$') || exit 1
    sleep 0.5
    case $way in
        escape) press_key "$win" Escape ;;
        close-box) "$CLOSER" "$win" || fail "close-box message not sent" ;;
    esac
    wait_exit
    [ "$CODE" = 0 ] || fail "$way: exit code $CODE"
    check_full_tag
    [ $(( $(table_flags "$PROG/CUST.dbf") & 1 )) = 1 ] || fail "$way: header byte 28 lacks bit 0"
    [ ! -e error.log ] || fail "$way: error.log written"
    echo "ok: $way"
done
