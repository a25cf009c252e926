// Kit-internal: the process-state hooks of the units that keep process-wide state,
// for kit/process_state.cpp.
#pragma once

namespace kit::rt {

int LoadedLibraryCount();        // modules in the library table
int ResourceLibraryCount();      // of those, loads the resource module holds
void ReleaseEveryLibrary();      // every load of every module
bool HasEndRoutine();
void ResetApplicationState();    // no kit dialog counted, no end routine, not ending
void ResetBalloonSetting();

}  // namespace kit::rt
