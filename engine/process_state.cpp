#include "engine/process_state.h"

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/file_layer.h"
#include "engine/work_area.h"

namespace engine {
int OpenTableCount() {
    int n = 0;
    for (const auto& area : Areas().areas) n += area ? 1 : 0;
    return n;
}

std::vector<std::string> Leftovers() {
    std::vector<std::string> out;
    const WorkAreas& wa = Areas();
    for (size_t i = 0; i < wa.areas.size(); ++i)
        if (wa.areas[i])
            out.push_back("table " + wa.areas[i]->alias + " open in work area " +
                          std::to_string(i + 1));
    if (wa.current != 1) out.push_back("work area " + std::to_string(wa.current) + " current");
    if (wa.netErr) out.push_back("the network-error flag set");
    if (wa.defaultDriver != kDefaultDriver) out.push_back("default driver " + wa.defaultDriver);
    if (HasErrorHandler()) out.push_back("an engine error handler installed");
    if (FileLayerReplaced()) out.push_back("a test file layer installed");
    return out;
}

void ResetProcessState() {
    DBCLOSEALL();
    Areas().netErr = false;
    Areas().defaultDriver = kDefaultDriver;
    SetErrorHandler({});
    SetFileLayer(nullptr);
}

}  // namespace engine
