// Runs one step of a public engine function and routes its failure to the error seam:
// the handler's Retry runs the step again, Default returns the step's default result.
#pragma once

#include "engine/error.h"
#include "engine/failure.h"

namespace engine {

template <class T, class Step>
T Guarded(const char* operation, T defaultResult, Step&& step) {
    for (;;) {
        try {
            return step();
        } catch (Failure& f) {
            f.error().operation = operation;
            if (RaiseError(f.error()) == ErrorAnswer::Retry) continue;
            return defaultResult;
        }
    }
}

template <class Step>
void GuardedVoid(const char* operation, Step&& step) {
    Guarded<int>(operation, 0, [&] {
        step();
        return 0;
    });
}

}  // namespace engine
