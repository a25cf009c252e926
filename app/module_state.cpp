/*
 * Hands out one process-wide ModuleState, created on the first call to Module.
 */
#include "app/module_state.h"

namespace app {

ModuleState& Module() {
    // Built on first use with the struct's defaults; every later call returns this same object.
    static ModuleState state;
    return state;
}

}  // namespace app
