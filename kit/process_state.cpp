/*
 * Leftovers asks the runtime for each piece of process-wide kit state a test may leave set;
 * ResetProcessState clears those pieces and the balloon setting, freeing kit resources before the
 * remaining library loads.
 */
#include "kit/process_state.h"

#include "kit/resources.h"
#include "kit/rt_application.h"
#include "kit/rt_state.h"
#include "os/call_trace.h"

namespace kit {

std::vector<std::string> Leftovers() {
    std::vector<std::string> out;
    // Loads held by the resource module are expected, so only the excess counts.
    const int libraries = rt::LoadedLibraryCount() - rt::ResourceLibraryCount();
    if (libraries > 0) out.push_back(std::to_string(libraries) + " library load(s) not released");
    if (rt::KitDialogDepth() != 0) out.push_back("a kit dialog counted as running");
    const auto calls = os::CurrentCalls();
    if (!calls.empty()) out.push_back("routine " + calls.front() + " on the call trace");
    if (rt::HasEndRoutine()) out.push_back("a program end routine set");
    return out;
}

void ResetProcessState() {
    rt::ResetBalloonSetting();
    FREERESOURCES();
    rt::ReleaseEveryLibrary();
    rt::ResetApplicationState();
    os::ClearCalls();
}

}  // namespace kit
