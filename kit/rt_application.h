// Kit-internal: the application object and the end of the process.
//
// The run time creates the application object before the program's main routine; a
// message box or the error dialog shown before that (or in a test that has none)
// creates the kit's own. Only an application object the kit created is destroyed by
// the end routines.
#pragma once

namespace kit::rt {

// Creates the kit's application object from the process arguments (Qt's own options
// such as -platform are Qt's). `argc` must outlive the object. Does nothing when one
// exists already.
void CreateApplication(int& argc, char** argv);

// True when a widget application object exists afterwards (the kit's own is created
// when there is none); false when some other kind of application object is in the way.
bool EnsureApplication();

// End routines: resource libraries released, every table closed, the kit's application
// object destroyed. Runs once; a second call (an error raised while ending) does nothing.
void RunEndRoutines();

// End routines, then the process ends with `exitCode`.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace kit::rt
