#include "kit/resource_lookup.h"

#include <climits>

#include "kit/library.h"
#include "kit/rt_resources.h"

namespace kit {
namespace {

// Names the format of the encoded bytes, so that Qt decodes them with its built-in
// reader instead of loading every image plugin to probe them (a large part of start-up).
const char* formatOf(const unsigned char* bytes, size_t size) {
    if (size >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') return "PNG";
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return "BMP";
    return nullptr;
}

using FindResourceFn = const unsigned char* (*)(const char* name, int kind, size_t* size);

QImage findResource(const std::string& name, int ResourceExports::*kindOf) {
    const long module = rt::CurrentResourceModule();
    const ResourceExports& exports = rt::CurrentResourceExports();
    if (module == 0 || name.empty() || exports.findSymbol.empty()) return {};
    void* address = GETPROCADD(module, exports.findSymbol).address;
    if (!address) return {};
    auto find = reinterpret_cast<FindResourceFn>(address);
    const int kind = exports.*kindOf;
    size_t size = 0;
    const unsigned char* bytes = find(name.c_str(), kind, &size);
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return {};
    return QImage::fromData(bytes, static_cast<int>(size), formatOf(bytes, size));
}
}  // namespace

QImage FindResourceBitmap(const std::string& name) { return findResource(name, &ResourceExports::bitmapKind); }
QImage FindResourceIcon(const std::string& name) { return findResource(name, &ResourceExports::iconKind); }

}  // namespace kit
