// The kit's run time: process start and end, exit codes, and the small system
// services that the program's own logic calls by name.
#pragma once

#include <functional>
#include <string>

namespace kit {

// What the program adds to the kit's end routines.
struct ProgramHooks {
    std::function<void()> atEnd;  // after the resource libraries are released, before the
                                  // application object goes
};

// The application object (unless one exists), then `main`, then the end routines.
// Returns the exit code: 0 after `main` returns. A std::exception escaping `main` goes
// to the error handler with neither Retry nor Default. __QUIT and the error handler end
// the process themselves (0 and 1). Only an application object made here is destroyed.
int RunProgram(int argc, char** argv, const std::function<void()>& main, ProgramHooks hooks = {});

// Ends the program now: end routines (resource libraries released, the program's end
// routine, application object gone), exit code 0. Does not return.
[[noreturn]] void __QUIT();

bool FILE(const std::string& path);        // true when the file exists (names matched ignoring case)
bool EMPTY(const std::string& text);       // empty or only blanks, tabs, CR and LF
double SECONDS();                          // local time of day in seconds, milliseconds as fraction
void SLEEP(long milliseconds);             // blocks without processing events

long GETINSTANCE();                        // handle of the running program
std::string GETMODULEFILENAME(long instance);  // full path of the program file
std::string CFILEPATH(const std::string& path); // up to and with the last separator, upper-cased
std::string WNETGETUSER();                 // login name of the effective user (at most 248 chars)

// The message pump: processes every pending event and returns at once; false when it
// took a request to quit.
bool SYSREFRESH();

}  // namespace kit
