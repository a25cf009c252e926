// The program: the kit's run time around MAIN, wired once.
//
// The wiring between the layers lives here and nowhere else: the engine's errors go to
// the kit's error dialog (the handler is removed again when the run returns), the end
// routines close every table, and the kit learns how the resource library hands out
// its pictures.
#pragma once

#include <functional>

#include "app/main_routine.h"
#include "kit/error_report.h"
#include "kit/resources.h"

namespace engine {
struct Error;
}

namespace app {

// Runs `main` (MAIN) between the kit's start and end routines. Returns the exit code:
// 0 after `main` returns; "&Quit" in the error dialog and __QUIT end the process.
int RunProgram(int argc, char** argv, const std::function<void()>& main = MAIN);

// The engine's error as the kit's error dialog shows it.
kit::ErrorReport ToReport(const engine::Error& error);

// What the resource library VORBTN.dll exports, for kit::SetResourceExports.
kit::ResourceExports VorbtnExports();

}  // namespace app
