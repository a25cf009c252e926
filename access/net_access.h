// Shared table access: opening, closing and locking a table that other users may hold
// on a network drive, with series of tries, optional waits between tries that show the
// tries left, and a yes/no question that starts a new series.
//
// Everything runs on the program's one thread. Questions, warnings and waits go
// through the caller's AccessUi; each of them is modal.
#pragma once

#include <string>

#include "access/access_ui.h"

namespace netaccess {

// Opens `cFile` under `cAlias` in a new work area, shared or exclusive. A refused
// open (another user holds the file, access denied) is tried again in series of
// `nTries`; the user is asked after the first failed try of each series, and between
// two tries of a series the open waits `nTime` seconds when that is above 0. Returns
// true when the table is open under `cAlias`, false when the user gave up. When
// `cFile` does not exist it warns, releases the resource library, closes every table
// and ends the program (exit code 0): it does not return.
bool NET_USE(AccessUi& ui, const std::string& cFile, const std::string& cAlias, int nTries,
             bool lShared, double nTime = 0);

// Closes the table of the current work area; asks after every failed close whether to
// try again, waiting `nSeconds` after a Yes when above 0.
bool NET_CLOSE(AccessUi& ui, int nTries, double nSeconds);

// The wait between two tries: shows `nLeft` of `nTriesTotal` tries while `nSeconds`
// pass. Returns once the seconds have passed and the wait is closed.
void NET_WAIT(AccessUi& ui, int nTriesTotal, int nLeft, double nSeconds);

// Locks the current record / the whole current table with counted tries and a
// question when a series is used up; a No warns and gives false.
bool NET_RLOCK(AccessUi& ui, int nTries, double nSeconds);
bool NET_FLOCK(AccessUi& ui, int nTries);

// Releases this program's locks on the current table; nothing when no table is open there.
void NET_ULOCK();

}  // namespace netaccess
