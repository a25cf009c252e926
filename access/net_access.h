// Shared table access: opening, closing and locking a table that other users may hold
// on a network drive, with series of tries, optional waits between tries in a small
// dialog that shows the tries left, and a yes/no question that starts a new series.
//
// Everything runs on the program's one thread; questions, warnings and the wait
// dialog are modal.
#pragma once

#include <string>

namespace netaccess {

// Opens `cFile` under `cAlias` in a new work area, shared or exclusive. A refused
// open (another user holds the file, access denied) is tried again in series of
// `nTries`; the user is asked after the first failed try of each series. Returns true
// when the table is open under `cAlias`, false when the user gave up. When `cFile`
// does not exist it warns and ends the program (exit code 0): it does not return.
bool NET_USE(const std::string& cFile, const std::string& cAlias, int nTries, bool lShared);

// Closes the table of the current work area; asks after every failed close whether to
// try again, waiting `nSeconds` after a Yes when above 0.
bool NET_CLOSE(int nTries, double nSeconds);

// The wait between two tries: a modal dialog showing `nLeft` of `nTriesTotal` tries
// while `nSeconds` pass. Returns once the seconds have passed and the dialog closed.
void NET_WAIT(int nTriesTotal, int nLeft, double nSeconds);

// Locks the current record / the whole current table with counted tries and a
// question when a series is used up; a No warns and gives false.
bool NET_RLOCK(int nTries, double nSeconds);
bool NET_FLOCK(int nTries);

// Releases this program's locks on the current table; nothing when no table is open there.
void NET_ULOCK();

// The open's wait between two tries (NTIME). A caller holds one of these for the length
// of its NET_USE call; without one, or with a value not above 0, the open does not wait.
class OpenWaitTime {
public:
    explicit OpenWaitTime(double seconds);
    ~OpenWaitTime();
    OpenWaitTime(const OpenWaitTime&) = delete;
    OpenWaitTime& operator=(const OpenWaitTime&) = delete;

    // The innermost value in force, 0 when none.
    static double Current();

private:
    double seconds_;
    const OpenWaitTime* outer_;
};

}  // namespace netaccess
