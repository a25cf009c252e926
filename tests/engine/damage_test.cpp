// Damaged files are refused with an error naming the file, and nothing is written to them.
#include <gtest/gtest.h>

#include <functional>

#include "engine/byte_order.h"
#include "engine/cdx_index.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/tag_reader.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::TempDir;

namespace {

struct Layout {  // where the parts of CUST.cdx lie
    uint32_t directoryRoot;
    uint32_t tagHeader;
    uint32_t tagRoot;
    uint32_t firstLeaf;
    uint32_t secondLeaf;
};

Layout layoutOf(const std::string& cdx) {
    File f;
    EXPECT_EQ(File::Open(cdx, false, f), 0);
    FileSource src(f);
    src.refresh();
    Layout l{};
    l.directoryRoot = ReadCdxHeader(src, 0).root;
    auto tags = ReadIndex(src);
    l.tagHeader = tags.at(0).headerOffset;
    l.tagRoot = tags.at(0).header.root;
    uint16_t keyLength = tags.at(0).header.keyLength;
    uint8_t page[kPageSize];
    uint32_t off = l.tagRoot;
    for (;;) {  // down the first children to the leftmost leaf
        src.read(off, page, kPageSize);
        if (bytes::GetLE16(page) & 2) break;
        off = bytes::GetBE32(page + 12 + keyLength + 4);
    }
    l.firstLeaf = off;
    l.secondLeaf = bytes::GetLE32(page + 8);
    return l;
}

struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const Layout&)> damage;
};

TEST(EngineDamage, DamagedIndexIsRefusedAndLeftUntouched) {
    const std::vector<DamageCase> cases = {
        {"cut in half", [](auto& b, auto&) { b.resize(b.size() / 2 / 512 * 512); }},
        {"shorter than its header", [](auto& b, auto&) { b.resize(700); }},
        {"directory root off a page boundary", [](auto& b, auto&) { bytes::PutLE32(&b[0], 1000); }},
        {"directory root beyond the end", [](auto& b, auto&) { bytes::PutLE32(&b[0], 0x7FFFFE00); }},
        {"tag key length 0", [](auto& b, auto& l) { bytes::PutLE16(&b[l.tagHeader + 12], 0); }},
        {"tag key length 241", [](auto& b, auto& l) { bytes::PutLE16(&b[l.tagHeader + 12], 241); }},
        {"tag root into the file header", [](auto& b, auto& l) { bytes::PutLE32(&b[l.tagHeader], 512); }},
        {"interior count too big", [](auto& b, auto& l) { bytes::PutLE16(&b[l.tagRoot + 2], 500); }},
        {"child pointing at its parent",
         [](auto& b, auto& l) { bytes::PutBE32(&b[l.tagRoot + 12 + 20 + 4], l.tagRoot); }},
        {"two entries with the same child",
         [](auto& b, auto& l) { bytes::PutBE32(&b[l.tagRoot + 12 + 28 + 20 + 4], l.firstLeaf); }},
        {"leaf sibling loops back", [](auto& b, auto& l) { bytes::PutLE32(&b[l.firstLeaf + 8], l.firstLeaf); }},
        {"leaf count past the page", [](auto& b, auto& l) { bytes::PutLE16(&b[l.firstLeaf + 2], 400); }},
        {"leaf entry size 0", [](auto& b, auto& l) { b[l.firstLeaf + 23] = 0; }},
        {"leaf trailing count past the key",
         [](auto& b, auto& l) { b[l.secondLeaf + 24 + 2] = 0xFF; }},
        {"leaf as interior node", [](auto& b, auto& l) { bytes::PutLE16(&b[l.firstLeaf], 0); }},
        {"directory leaf count past the page",
         [](auto& b, auto& l) { bytes::PutLE16(&b[l.directoryRoot + 2], 300); }},
        {"directory names a header beyond the end",
         [](auto& b, auto& l) { b[l.directoryRoot + 24 + 1] = 0x7F; }},
    };
    TempDir dir;
    std::vector<std::string> values;
    for (int i = 0; i < 3000; ++i) values.push_back("Key" + std::to_string(i % 400));
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    std::string cdx = dir.file("CUST.cdx");
    ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBCLOSEALL();
    const std::vector<uint8_t> good = engine_test::ReadFileBytes(cdx);
    const Layout layout = layoutOf(cdx);

    std::vector<Error> errors;
    SetErrorHandler([&](const Error& e) {
        errors.push_back(e);
        return ErrorAnswer::Default;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        c.damage(bad, layout);
        // Damaged while the table is open: the rebuild refuses before writing.
        engine_test::WriteFileBytes(cdx, good);
        errors.clear();
        ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
        engine_test::WriteFileBytes(cdx, bad);
        EXPECT_FALSE(ORDCREATE("", "CUST1", "LAST", {}, false));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].description, "Index file is damaged");
        EXPECT_EQ(errors[0].args, std::vector<std::string>{cdx});
        EXPECT_FALSE(errors[0].detail.empty());
        EXPECT_TRUE(engine_test::ReadFileBytes(cdx) == bad);
        DBCLOSEALL();
        // Damaged before the open: the open fails, NETERR clear.
        errors.clear();
        EXPECT_FALSE(DBUSEAREA(true, "", table, "CUST", true, false));
        EXPECT_FALSE(NETERR());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].description, "Index file is damaged");
        EXPECT_TRUE(engine_test::ReadFileBytes(cdx) == bad);
    }
    SetErrorHandler({});
}

TEST(EngineDamage, DamagedTableIsRefused) {
    const std::vector<DamageCase> cases = {
        {"empty file", [](auto& b, auto&) { b.clear(); }},
        {"unknown type byte", [](auto& b, auto&) { b[0] = 0x47; }},
        {"header length below one field", [](auto& b, auto&) { bytes::PutLE16(&b[8], 40); }},
        {"header length beyond the file", [](auto& b, auto&) { bytes::PutLE16(&b[8], 60000); }},
        {"record length 0", [](auto& b, auto&) { bytes::PutLE16(&b[10], 0); }},
        {"field longer than the record", [](auto& b, auto&) { b[32 + 16] = 200; }},
        {"field of length 0", [](auto& b, auto&) { b[32 + 16] = 0; }},
        {"nameless field", [](auto& b, auto&) { b[32] = 0; }},
        {"unknown field type", [](auto& b, auto&) { b[32 + 11] = 'Z'; }},
    };
    TempDir dir;
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B"});
    const std::vector<uint8_t> good = engine_test::ReadFileBytes(table);
    std::vector<Error> errors;
    SetErrorHandler([&](const Error& e) {
        errors.push_back(e);
        return ErrorAnswer::Default;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        c.damage(bad, Layout{});
        engine_test::WriteFileBytes(table, bad);
        errors.clear();
        EXPECT_FALSE(DBUSEAREA(true, "", table, "CUST", true, false));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].description, "File is not a table");
        EXPECT_EQ(errors[0].args, std::vector<std::string>{table});
        EXPECT_TRUE(engine_test::ReadFileBytes(table) == bad);
    }
    SetErrorHandler({});
}

}  // namespace
