// Kit-internal: the application object, the kit dialogs running, and the end of the
// process.
//
// The run time creates the application object before the program's main routine; a
// message box or the error dialog shown before that (or in a test that has none)
// creates the kit's own fallback. The end routines destroy only the object the run
// time created; a fallback stays for the rest of the process.
#pragma once

#include <functional>

namespace kit::rt {

// Creates the application object from the process arguments (Qt's own options such
// as -platform are Qt's). `argc` must outlive the object. Returns false, creating
// nothing, when one exists already.
bool CreateApplication(int& argc, char** argv);

// True when a widget application object exists afterwards (the kit's fallback is
// created when there is none); false when some other kind of application object is
// in the way.
bool EnsureApplication();

// The program's own end routine, run by the end routines after the resource libraries
// are released; empty: none. RunProgram sets it for its length.
void SetEndRoutine(std::function<void()> atEnd);

// End routines: resource libraries released, the program's end routine, the
// application object CreateApplication made destroyed. Runs once at a time; a call
// while they run (an error raised while ending) does nothing.
void RunEndRoutines();

// End routines, then the process ends with `exitCode`.
[[noreturn]] void EndProgram(int exitCode);

// How many kit dialogs run their modal loop now; raised by TDialog::Activate alone.
int KitDialogDepth();
class KitDialogScope {
public:
    KitDialogScope();
    ~KitDialogScope();
    KitDialogScope(const KitDialogScope&) = delete;
    KitDialogScope& operator=(const KitDialogScope&) = delete;
};

}  // namespace kit::rt
