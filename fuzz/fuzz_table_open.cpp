// Feeds any bytes to the open of a table with its production index, then rebuilds a
// tag: the input is a table and an index together (two bytes little-endian: the
// table's length; the table; the index, none when empty). Whatever the bytes, nothing
// may crash, a file that fails the checks must be left byte for byte as it was, and an
// index the engine wrote must pass the checks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/dbf_header.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/failure.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path& folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("fuzz-table-open-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder(), ignored);
        });
        engine::SetErrorHandler([](const engine::Error&) { return engine::ErrorAnswer::Default; });
        return d;
    }();
    return dir;
}

void put(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

Bytes get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Check>
bool passes(Check check) {
    try {
        check();
        return true;
    } catch (const engine::Failure&) {
        return false;
    }
}

bool indexPasses(const Bytes& cdx) {
    engine::MemorySource src(cdx.data(), cdx.size(), "fuzz.cdx");
    return passes([&] { engine::ReadIndex(src); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t dbfSize = std::min<size_t>(data[0] | (size_t(data[1]) << 8), size - 2);
    const Bytes dbf(data + 2, data + 2 + dbfSize);
    const Bytes cdx(data + 2 + dbfSize, data + size);
    const fs::path table = folder() / "T.dbf", index = folder() / "T.cdx";
    fs::remove(index);
    put(table, dbf.data(), dbf.size());
    if (!cdx.empty()) put(index, cdx.data(), cdx.size());

    const bool tablePasses = passes([&] {
        engine::ParseDbfHeader(dbf.data(), dbf.size(), dbf.size(), "fuzz.dbf");
    });
    const bool cdxPasses = cdx.empty() || indexPasses(cdx);

    if (engine::DBUSEAREA(true, "", table.string(), "T", true, false)) {
        engine::ORDCREATE("", "FUZZ", engine::FIELDNAME(1), {}, false);
        engine::DBGOTOP();
        engine::DBSKIP(1);
    }
    engine::DBCLOSEALL();

    if (!tablePasses && get(table) != dbf) __builtin_trap();
    if (!cdxPasses && get(index) != cdx) __builtin_trap();
    if (cdxPasses && fs::exists(index) && !indexPasses(get(index))) __builtin_trap();
    return 0;
}
