// Feeds any bytes to the open of a table with its production index, then rebuilds a
// tag: the input is a table and an index together (two bytes little-endian: the
// table's length; the table; the index, none when empty). Whatever the bytes, nothing
// may crash, and the files are judged by rules of the fuzzer's own (index_rules.h),
// not by the engine's checks: a table the engine refuses, and an index that breaks
// the rules, must be left byte for byte as they were; an index the engine wrote must
// keep the rules, and after a build its tag FUZZ holds every record once, in order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dbf_header.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/failure.h"
#include "engine/file_layer.h"
#include "fuzz/index_rules.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Syncs cost most of a run's time and change nothing that this one process sees.
class UnsyncedFiles : public engine::FileLayer {
public:
    int Sync(int) override { return 0; }
    int SyncFolder(const std::string&) override { return 0; }
};

const fs::path& folder() {
    static const fs::path dir = [] {
        static UnsyncedFiles files;
        engine::SetFileLayer(&files);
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

bool tablePasses(const Bytes& dbf) {
    try {
        engine::ParseDbfHeader(dbf.data(), dbf.size(), dbf.size(), "fuzz.dbf");
        return true;
    } catch (const engine::Failure&) {
        return false;
    }
}

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz_table_open: %s\n", what.c_str());
    __builtin_trap();
}

// The index the engine wrote keeps the rules; after a build its tag FUZZ holds each of
// the `records` records once.
void checkWritten(const Bytes& cdx, bool built, uint32_t records) {
    std::vector<fuzz_rules::RuledTag> tags;
    if (std::string fault = fuzz_rules::ReadIndexByTheRules(cdx, tags); !fault.empty())
        broken("the index written breaks a rule: " + fault);
    if (!built) return;
    for (const auto& tag : tags) {
        if (tag.name != "FUZZ") continue;
        if (tag.keys.size() != records) broken("tag FUZZ does not hold one key per record");
        std::vector<bool> seen(records + 1, false);
        for (const auto& key : tag.keys) {
            if (key.second == 0 || key.second > records || seen[key.second])
                broken("tag FUZZ names record " + std::to_string(key.second) + " wrongly");
            seen[key.second] = true;
        }
        return;
    }
    broken("the tag built is not in the index");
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

    const bool tableSound = tablePasses(dbf);
    std::vector<fuzz_rules::RuledTag> tags;
    const std::string indexFault = cdx.empty() ? "" : fuzz_rules::ReadIndexByTheRules(cdx, tags);

    bool built = false;
    uint32_t records = 0;
    if (engine::DBUSEAREA(true, "", table.string(), "T", true, false)) {
        built = engine::ORDCREATE("", "FUZZ", engine::FIELDNAME(1), {}, false);
        records = engine::RECCOUNT();
        engine::DBGOTOP();
        engine::DBSKIP(1);
    }
    engine::DBCLOSEALL();

    if (!tableSound && get(table) != dbf) broken("a table that fails the checks was written to");
    if (!fs::exists(index)) {
        if (built) broken("a tag was built without an index file");
        return 0;
    }
    const Bytes after = get(index);
    if (!indexFault.empty() && after != cdx) broken("an index was written to although " + indexFault);
    if (built || cdx.empty() || after != cdx) checkWritten(after, built, records);
    return 0;
}
