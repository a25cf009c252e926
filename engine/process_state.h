// The engine's process-wide state, as seen by a test runner that runs many tests in one
// process: what a test left behind, and a reset to the state a fresh process starts in.
#pragma once

#include <string>
#include <vector>

namespace engine {

int OpenTableCount();

// What differs from a fresh process, one text each: open tables (by alias), a current
// area other than 1, the network-error flag set, a default driver other than DBFCDX, an
// installed error handler, a file layer other than the POSIX one. Empty when nothing.
std::vector<std::string> Leftovers();

// Closes every table, selects area 1, clears the network-error flag, makes DBFCDX the
// default driver, removes the error handler and puts the POSIX file layer back.
void ResetProcessState();

}  // namespace engine
