// The kit's process-wide state, as a test runner that runs many tests in one process
// sees it: what a test left behind, and a reset to what a fresh process starts with.
//
// Some of it is the process's by nature (one application object, one set of loaded
// libraries, one balloon setting); the program sets it once, tests many times.
#pragma once

#include <string>
#include <vector>

namespace kit {

// What a test must not leave behind, one text each: libraries still loaded outside the
// resource module, a kit dialog's modal loop still counted, routines still on the call
// trace, the program's end routine still set. Empty when nothing.
std::vector<std::string> Leftovers();

// Balloon tooltips off, the resource libraries released, every other library load
// released, no kit dialog counted, the call trace empty, no end routine. The
// application object and the resource exports stay: they are set once per process.
void ResetProcessState();

}  // namespace kit
