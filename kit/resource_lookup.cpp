#include "kit/resource_lookup.h"

#include <climits>

#include "kit/library.h"
#include "kit/rt_resources.h"
#include "resources/vorbtn_abi.h"

namespace kit {
namespace {

// Names the format of the encoded bytes, so that Qt decodes them with its built-in
// reader instead of loading every image plugin to probe them (a large part of start-up).
const char* formatOf(const unsigned char* bytes, size_t size) {
    if (size >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') return "PNG";
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return "BMP";
    return nullptr;
}

QImage findResource(const std::string& name, int kind) {
    const long module = rt::CurrentResourceModule();
    if (module == 0 || name.empty()) return {};
    void* address = GETPROCADD(module, VORBTN_FIND_RESOURCE_SYMBOL).address;
    if (!address) return {};
    auto find = reinterpret_cast<vorbtn_find_resource_fn>(address);
    size_t size = 0;
    const unsigned char* bytes = find(name.c_str(), kind, &size);
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return {};
    return QImage::fromData(bytes, static_cast<int>(size), formatOf(bytes, size));
}
}  // namespace

QImage FindResourceBitmap(const std::string& name) { return findResource(name, VORBTN_BITMAP); }
QImage FindResourceIcon(const std::string& name) { return findResource(name, VORBTN_ICON); }

}  // namespace kit
