// Files that other programs wrote and read: Debian's independent .cdx reader
// (index_dump) reads our tags, and the FoxPro-written fixtures keep their own tags
// byte for byte when we add and replace one.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "engine/cdx_index.h"
#include "engine/engine.h"
#include "engine/file_layer.h"
#include "engine/tag_reader.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::TempDir;

namespace {

constexpr const char* kIndexDump = "/usr/bin/index_dump";

// The tests that use index_dump skip it, or skip their dump checks, when the program is not
// present and executable.
bool haveIndexDump() { return ::access(kIndexDump, X_OK) == 0; }

// Stderr is merged into the output, so a failing run's message shows in the failure text. The
// output is returned even when the exit status is nonzero.
std::string indexDump(const std::string& cdx, const std::string& tag) {
    auto [status, out] =
        engine_test::RunCommand(std::string(kIndexDump) + " -type char '" + cdx + "' " + tag + " 2>&1");
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Builds what index_dump prints for the given keys: one "key recno" line per key, with trailing
// blanks cut and inner ones kept. For example, ("Name93 Jr" padded, 4) becomes "Name93 Jr 4", and
// an all-blank key gives " 14".
std::string expectedDump(const std::vector<std::pair<std::string, uint32_t>>& keys) {
    std::ostringstream s;
    for (const auto& [key, recno] : keys) {
        std::string k = key;
        while (!k.empty() && k.back() == ' ') k.pop_back();
        s << k << " " << recno << "\n";
    }
    return s.str();
}

TEST(EngineCompat, IndexDumpReadsOurTags) {
    if (!haveIndexDump()) GTEST_SKIP() << "index_dump (libdbd-xbase-perl) is not installed";
    TempDir dir;
    std::vector<std::string> values;
    for (int i = 0; i < 5000; ++i)
        values.push_back(i % 13 == 0 ? "" : "Name" + std::to_string((i * 31) % 700) + (i % 3 ? "" : " Jr"));
    std::string path = engine_test::WriteTable(dir.path(), "CUST.dbf",
                                               {{"FIRST", 'C', 6}, {"LAST", 'C', 20}}, [&] {
                                                   std::vector<std::vector<std::string>> rows;
                                                   // FIRST holds "f" plus the value's first three
                                                   // characters. It is only ever "f" or "fNam", which
                                                   // makes two long runs of duplicate keys.
                                                   for (auto& v : values) rows.push_back({"f" + v.substr(0, 3), v});
                                                   return rows;
                                               }());
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "FIRST", "FIRST", {}, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    // Building CUST1 a second time means the dump reads the tag as it stands after a rebuild, not
    // only after a first build.
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    std::string cdx = dir.file("CUST.cdx");
    for (const char* tag : {"FIRST", "CUST1"}) {
        SCOPED_TRACE(tag);
        auto keys = engine_test::ReadTagKeys(cdx, tag);
        // The engine's own reader must see one key per row before its keys are compared with the
        // dump.
        ASSERT_EQ(keys.size(), values.size());
        EXPECT_EQ(indexDump(cdx, tag), expectedDump(keys));
    }
    DBCLOSEALL();
}

// Offsets and bytes of a tag's header and tree pages.
std::map<uint32_t, std::vector<uint8_t>> tagPages(const std::string& cdx, const std::string& tag) {
    File f;
    // Open returns 0 on success.
    EXPECT_EQ(File::Open(cdx, false, f), 0);
    FileSource src(f);
    src.refresh();
    std::map<uint32_t, std::vector<uint8_t>> pages;
    for (const auto& t : ReadIndex(src)) {
        if (t.name != tag) continue;
        // The header is larger than one page, with its expression pool starting at byte 512. So
        // both the header page and the page after it are kept.
        std::vector<uint32_t> offsets{t.headerOffset, t.headerOffset + kPageSize};
        WalkTag(src, t.header, &offsets, nullptr);
        for (uint32_t off : offsets) {
            std::vector<uint8_t> page(kPageSize);
            src.read(off, page.data(), kPageSize);
            // Pages are keyed by offset, so a comparison checks where each page lies as well as
            // its bytes.
            pages[off] = page;
        }
    }
    EXPECT_FALSE(pages.empty()) << tag;
    return pages;
}

TEST(EngineCompat, FoxProIndexKeepsItsTagsWhenWeAddAndReplaceOne) {
    TempDir dir;
    const std::string fixtures = std::string(VORPEX_FIXTURES_DIR) + "/foxpro/";
    if (!std::filesystem::is_directory(fixtures)) GTEST_SKIP() << "no FoxPro fixtures at " << fixtures;
    engine_test::CopyFile(fixtures + "rooms.dbf", dir.file("rooms.dbf"));
    engine_test::CopyFile(fixtures + "rooms.cdx", dir.file("rooms.cdx"));
    std::string cdx = dir.file("rooms.cdx");
    const std::vector<std::string> foxTags = {"ROOMNAME", "FACILITY", "AUDIO", "MAIN", "FILM"};

    std::vector<std::string> created = engine_test::ReadTagNames(cdx);
    std::map<std::string, std::map<uint32_t, std::vector<uint8_t>>> before;
    std::map<std::string, std::string> dumpsBefore;
    for (const auto& t : foxTags) {
        // Pages and dumps of each FoxPro tag are taken before the engine touches the file.
        before[t] = tagPages(cdx, t);
        if (haveIndexDump()) dumpsBefore[t] = indexDump(cdx, t);
    }

    ASSERT_TRUE(DBUSEAREA(true, "", dir.file("ROOMS.DBF"), "ROOMS", true, false));
    EXPECT_EQ(RECCOUNT(), 42u);
    // Reads through an existing FoxPro tag before any tag is added.
    DBSETORDER(1);  // the first tag FoxPro created
    DBGOTOP();
    EXPECT_FALSE(DBEOF());
    ASSERT_TRUE(ORDCREATE("", "byfacil", "FACILITY", {}, false));
    // The second name differs only in case. After closing, the tag list gains exactly one
    // "BYFACIL", so this build replaces "byfacil" and keys it on ROOMNAME.
    ASSERT_TRUE(ORDCREATE("", "BYFACIL", "ROOMNAME", {}, false));
    DBCLOSEALL();

    std::vector<std::string> after = engine_test::ReadTagNames(cdx);
    created.push_back("BYFACIL");
    EXPECT_EQ(after, created);
    for (const auto& t : foxTags) {
        SCOPED_TRACE(t);
        // Compared with == so that a failure does not print every page's bytes.
        EXPECT_TRUE(tagPages(cdx, t) == before[t]);
        if (haveIndexDump()) {
            EXPECT_EQ(indexDump(cdx, t), dumpsBefore[t]);
        }
    }
    auto keys = engine_test::ReadTagKeys(cdx, "BYFACIL");
    EXPECT_EQ(keys.size(), 42u);
    // One key per record, in (key, recno) order.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    if (haveIndexDump()) {
        EXPECT_EQ(indexDump(cdx, "BYFACIL"), expectedDump(keys));
    }
}

TEST(EngineCompat, VisualFoxProTableOpensAndIndexes) {
    TempDir dir;
    const std::string fixtures = std::string(VORPEX_FIXTURES_DIR) + "/foxpro/";
    if (!std::filesystem::is_directory(fixtures)) GTEST_SKIP() << "no FoxPro fixtures at " << fixtures;
    engine_test::CopyFile(fixtures + "afox5.dbf", dir.file("afox5.dbf"));
    // The memo file is copied alongside the table.
    engine_test::CopyFile(fixtures + "afox5.FPT", dir.file("afox5.FPT"));
    ASSERT_TRUE(DBUSEAREA(true, "", dir.file("afox5.dbf"), "AFOX", false, false));
    EXPECT_EQ(FIELDNAME(1), "ID");
    EXPECT_EQ(FIELDNAME(3), "NAME");
    EXPECT_EQ(RECCOUNT(), 2u);
    ASSERT_TRUE(ORDCREATE("", "BYNAME", "NAME", {}, false));
    // Indexing creates afox5.cdx beside the table, with one key per record.
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("afox5.cdx"), "BYNAME").size(), 2u);
    DBCLOSEALL();
}

}  // namespace
