// The engine's process-wide state, for a test runner that runs many tests in one
// process: a reset to the state a fresh process starts in.
#pragma once

namespace engine {

// Closes every table, selects area 1, clears the network-error flag, makes DBFCDX the
// default driver, removes the error handler and puts the POSIX file layer back.
void ResetProcessState();

}  // namespace engine
