/*
 * Puts the engine's process-wide state back to what a fresh process starts with, so tests sharing
 * one process start alike.
 */
#include "engine/process_state.h"

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/file_layer.h"
#include "engine/work_area.h"

namespace engine {

void ResetProcessState() {
    DBCLOSEALL();
    Areas().netErr = false;
    Areas().defaultDriver = kDefaultDriver;
    SetErrorHandler({});
    SetFileLayer(nullptr);
}

}  // namespace engine
