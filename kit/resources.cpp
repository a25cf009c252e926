// The current resource module: which library SETRESOURCES made current, and the loads
// it holds until FREERESOURCES.
#include "kit/resources.h"

#include <map>

#include "kit/library.h"
#include "kit/rt_resources.h"

namespace kit {
namespace {
struct ResourceModule {
    std::map<std::string, long> loaded;  // file name as passed -> its load
    long current = 0;                    // 0: the program itself, which holds no resources
    ResourceExports exports;             // how a module hands out its pictures
};

ResourceModule& module() {
    static ResourceModule m;
    return m;
}
}  // namespace

bool SETRESOURCES(const std::string& file) {
    auto& m = module();
    const auto it = m.loaded.find(file);
    long handle = it != m.loaded.end() ? it->second : LOADLIBRARY(file);
    if (handle == 0) return false;
    m.loaded[file] = handle;
    m.current = handle;
    return true;
}

void FREERESOURCES() {
    auto& m = module();
    for (const auto& [file, handle] : m.loaded) FREELIBRARY(handle);
    m.loaded.clear();
    m.current = 0;
}

void SetResourceExports(ResourceExports exports) { module().exports = std::move(exports); }

long rt::CurrentResourceModule() { return module().current; }
const ResourceExports& rt::CurrentResourceExports() { return module().exports; }

}  // namespace kit
