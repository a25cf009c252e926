#include "kit/library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "engine/path_resolver.h"
#include "kit/runtime.h"

namespace kit {
namespace {
struct Module {
    void* dl = nullptr;
    std::string file;      // the path it was loaded from
    std::string baseKey;   // its base name in lower case: how a bare name finds it again
    int references = 0;
};

struct LibraryTable {
    std::map<long, Module> modules;
    long nextHandle = 33;  // Windows reads 32 and below as load errors
};

LibraryTable& table() {
    static LibraryTable t;
    return t;
}

std::string lowerAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string programFolder() {
    const std::string exe = GETMODULEFILENAME(kProgramInstance);
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

long share(long handle) {
    ++table().modules.at(handle).references;
    return handle;
}

long findByBaseName(const std::string& name) {
    const std::string key = lowerAscii(baseName(name));
    for (const auto& [handle, module] : table().modules)
        if (module.baseKey == key) return handle;
    return 0;
}

long findByDl(void* dl) {
    for (const auto& [handle, module] : table().modules)
        if (module.dl == dl) return handle;
    return 0;
}

// Opens the module: a path where it points, a bare name in the program folder first,
// then through the system's search (which never looks in the working folder).
std::pair<void*, std::string> openModule(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        const std::string path = engine::ResolvePath(name);
        if (!engine::FileExists(path)) return {nullptr, {}};
        return {dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), path};
    }
    const std::string folder = programFolder();
    if (!folder.empty()) {
        const std::string local = engine::ResolvePath(folder + name);
        if (engine::FileExists(local)) {
            if (void* dl = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL)) return {dl, local};
        }
    }
    void* dl = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    link_map* map = nullptr;
    if (dl && dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        return {dl, map->l_name};
    return {dl, name};
}
}  // namespace

long LOADLIBRARY(const std::string& name) {
    if (name.empty()) return 0;
    const bool bare = name.find('/') == std::string::npos;
    if (bare) {
        if (long handle = findByBaseName(name)) return share(handle);
    } else {
        const std::string path = engine::ResolvePath(name);
        for (const auto& [handle, module] : table().modules)
            if (module.file == path) return share(handle);
    }
    auto [dl, file] = openModule(name);
    if (!dl) return 0;
    // The same file reached under another name: the loader shares it, and so do we.
    if (long handle = findByDl(dl)) {
        dlclose(dl);
        return share(handle);
    }
    auto& t = table();
    const long handle = t.nextHandle++;
    t.modules[handle] = Module{dl, file, lowerAscii(baseName(file)), 1};
    return handle;
}

bool FREELIBRARY(long handle) {
    auto& modules = table().modules;
    const auto it = modules.find(handle);
    if (it == modules.end()) return false;
    if (--it->second.references == 0) {
        dlclose(it->second.dl);
        modules.erase(it);
    }
    return true;
}

DllCall GETPROCADD(long handle, const std::string& name, bool calleeCleans, int resultKind,
                   std::vector<int> paramKinds) {
    DllCall call;
    call.calleeCleans = calleeCleans;
    call.resultKind = resultKind;
    call.paramKinds = std::move(paramKinds);
    const auto it = table().modules.find(handle);
    if (it != table().modules.end() && !name.empty()) call.address = dlsym(it->second.dl, name.c_str());
    return call;
}

std::optional<int32_t> FWCALLDLL(const DllCall& call, int32_t argument) {
    if (call.resultKind != kDllInt32 || call.paramKinds != std::vector<int>{kDllInt32Param})
        throw std::invalid_argument(
            "FWCALLDLL: only exports taking one 32-bit integer and returning one can be called");
    if (!call.address) return std::nullopt;
    using Export = int32_t (*)(int32_t);
    return reinterpret_cast<Export>(call.address)(argument);
}

std::string LibraryFileName(long handle) {
    const auto it = table().modules.find(handle);
    return it == table().modules.end() ? std::string() : it->second.file;
}

}  // namespace kit
