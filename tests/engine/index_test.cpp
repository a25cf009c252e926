// Tags: keys and their order, the index file's creation, replacing a tag, the
// controlling order, page reuse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "engine/byte_order.h"
#include "engine/dbf_header.h"
#include "engine/engine.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::TempDir;

namespace {

// Right-pads with blanks to n, the form keys take in the tag; pad("Zorn", 20) is "Zorn" followed
// by 16 blanks. resize also cuts a longer s down to n.
std::string pad(const std::string& s, size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
}

TEST(EngineIndex, KeysInMachineOrderEqualKeysByRecordDeletedIncluded) {
    TempDir dir;
    // Empty strings become all-blank keys, which sort before every other key.
    std::vector<std::string> values = {"Smith", "", "adams", "Smith", "Zorn", "1st", "Adams", ""};
    std::string path = engine_test::WriteTable(dir.path(), "CUST.dbf",
                                               {{"FIRST", 'C', 5}, {"LAST", 'C', 20}},
                                               [&] {
                                                   std::vector<std::vector<std::string>> rows;
                                                   for (auto& v : values) rows.push_back({"x", v});
                                                   return rows;
                                               }(),
                                               {3});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    // Byte 28 of the table header holds flags. Bit 0 is clear before the build and set after it,
    // marking that the table has a structural index.
    EXPECT_FALSE(engine_test::ReadFileBytes(path)[28] & 1);
    // Lower-case tag and field names are accepted, and the tag is read back as CUST1.
    ASSERT_TRUE(ORDCREATE("", "cust1", "last", {}, false));

    // This is byte order: blank before '1', upper case before lower case, so "adams" follows
    // "Zorn". Equal keys go by record number, so the two empty keys are 2 then 8 and the two
    // "Smith" keys are 1 then 4. Record 3 is keyed too.
    std::vector<std::pair<std::string, uint32_t>> expected = {
        {"", 2}, {"", 8}, {"1st", 6}, {"Adams", 7}, {"Smith", 1}, {"Smith", 4}, {"Zorn", 5}, {"adams", 3}};
    for (auto& e : expected) e.first = pad(e.first, 20);
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"), expected);
    EXPECT_TRUE(engine_test::ReadFileBytes(path)[28] & 1);

    // The new tag controls and the table stands at its top; moves follow the tag.
    std::vector<uint32_t> walked;
    for (; !DBEOF(); DBSKIP(1)) walked.push_back(RECNO());
    EXPECT_EQ(walked, (std::vector<uint32_t>{2, 8, 6, 7, 1, 4, 5, 3}));
    // Order 0 is record order, so the top becomes record 1.
    DBSETORDER(0);
    DBGOTOP();
    EXPECT_EQ(RECNO(), 1u);
    DBCLOSEALL();
}

TEST(EngineIndex, ManyKeysMakeAMultiLevelTreeThatReadsBackInOrder) {
    TempDir dir;
    std::mt19937 rng(7);
    std::vector<std::string> values;
    for (int i = 0; i < 20000; ++i) {
        int kind = static_cast<int>(rng() % 10);
        // kind 0 (about 10%) gives an empty key, kinds 1 to 4 pick from only 50 values, and kinds
        // 5 to 9 pick from 100000 values. This gives many duplicates alongside mostly unique keys.
        values.push_back(kind == 0 ? "" : "N" + std::to_string(rng() % (kind < 5 ? 50 : 100000)));
    }
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values, 20);
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (size_t i = 0; i < values.size(); ++i)
        expected.emplace_back(pad(values[i], 20), static_cast<uint32_t>(i + 1));
    // Sorting the pairs orders by padded key, then by record number, which is the tag's tie rule.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"), expected);

    // Moving backwards from the end meets every record in reverse order.
    DBGOTOP();
    // Skipping as many records as the table holds, starting from the top, passes the last one and
    // sets EOF.
    DBSKIP(static_cast<long>(values.size()));
    EXPECT_TRUE(DBEOF());
    DBSKIP(-1);
    EXPECT_EQ(RECNO(), expected.back().second);
    // From the last key this skip asks for one more step than there are earlier records. The move
    // is expected to stop on the first key.
    DBSKIP(-static_cast<long>(values.size()));
    EXPECT_EQ(RECNO(), expected.front().second);
    DBCLOSEALL();
}

TEST(EngineIndex, ReplacedTagKeepsItsHeaderAndOrderOneIsTheFirstCreated) {
    TempDir dir;
    std::string path = engine_test::WriteTable(dir.path(), "CUST.dbf",
                                               {{"FIRST", 'C', 8}, {"LAST", 'C', 12}},
                                               {{"Bob", "Zeta"}, {"Al", "Alpha"}, {"Cy", "Mid"}});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "BYFIRST", "FIRST", {}, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    EXPECT_EQ(engine_test::ReadTagNames(dir.file("CUST.cdx")),
              (std::vector<std::string>{"BYFIRST", "CUST1"}));
    // Replacing BYFIRST keeps its place as the first tag, so order numbers stay the same.
    ASSERT_TRUE(ORDCREATE("", "BYFIRST", "LAST", {}, false));  // replaced, key changed
    EXPECT_EQ(engine_test::ReadTagNames(dir.file("CUST.cdx")),
              (std::vector<std::string>{"BYFIRST", "CUST1"}));
    // BYFIRST now keys LAST, so "Alpha" (record 2) comes first.
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "BYFIRST")[0].first, pad("Alpha", 12));

    // The build left the table on record 2, the new top. One skip in LAST order reaches "Mid",
    // which is record 3.
    DBSKIP(1);  // record 3 ("Mid") in BYFIRST's order
    EXPECT_EQ(RECNO(), 3u);
    DBSETORDER(2);  // CUST1; the record stays
    EXPECT_EQ(RECNO(), 3u);
    DBSETORDER(1);
    DBGOTOP();
    EXPECT_EQ(RECNO(), 2u);
    DBCLOSEALL();
}

TEST(EngineIndex, ProductionIndexOpensWithTheTable) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"B", "A"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBCLOSEALL();
    // The reopen is exclusive and makes no ORDCREATE call, yet order 1 exists because the index
    // file opens with its table. Its top is record 2 ("A").
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", false, false));
    DBSETORDER(1);
    DBGOTOP();
    EXPECT_EQ(RECNO(), 2u);
    // The index is held exclusively with its table.
    EXPECT_FALSE(DBUSEAREA(true, "", path, "OTHER", true, false));
    EXPECT_TRUE(NETERR());
    DBCLOSEALL();
}

// Sets record `recno`'s LAST (the only field, `width` wide) as another program would.
void setLast(const std::string& path, uint32_t recno, const std::string& value, int width = 20) {
    auto bytes = engine_test::ReadFileBytes(path);
    // The header length is a little-endian 16-bit value at byte 8.
    size_t headerLength = engine::bytes::GetLE16(&bytes[8]);
    size_t offset = headerLength + (recno - 1) * size_t(width + 1) + 1;
    std::string v = pad(value, width);
    std::copy(v.begin(), v.end(), bytes.begin() + static_cast<long>(offset));
    engine_test::WriteFileBytes(path, bytes);
}

TEST(EngineIndex, MovesFollowATagRebuiltByAnotherOpen) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"B", "A", "C"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "ONE", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    EXPECT_EQ(RECNO(), 2u);
    // A second open of the table (another user, as far as locks go) rebuilds the tag
    // twice over changed rows, so the first open's old tree is gone and its pages reused.
    ASSERT_TRUE(DBUSEAREA(true, "", path, "TWO", true, false));
    // This rewrite of the file is seen by both opens.
    setLast(path, 3, "0");
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBSELECTAREA("ONE");
    DBGOTOP();
    // ONE has made no build of its own since the rebuilds, yet its move reads the tree that TWO
    // wrote last.
    EXPECT_EQ(RECNO(), 3u);  // "0" now comes first

    // And a move from a position taken before another rebuild follows the new tree.
    DBSELECTAREA("TWO");
    setLast(path, 2, "Z");
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBSELECTAREA("ONE");
    DBSKIP(1);
    // ONE stood on record 3, the top. Following the new tree, the next key is "B" in record 1, not
    // its old neighbour.
    EXPECT_EQ(RECNO(), 1u);  // order now 3 ("0"), 1 ("B"), 2 ("Z")
    DBSKIP(1);
    EXPECT_EQ(RECNO(), 2u);
    DBCLOSEALL();
}

// Returns 0 when stat fails, which fails the size checks rather than throwing.
uint64_t fileSize(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

TEST(EngineIndex, RebuildsReuseFreedPages) {
    TempDir dir;
    std::vector<std::string> values;
    // 7919 and 3000 share no factor, so i × 7919 % 3000 visits every value from 0 to 2999 once.
    // That gives 3000 distinct keys in scrambled order.
    for (int i = 0; i < 3000; ++i) values.push_back("Name" + std::to_string(i * 7919 % 3000));
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    uint64_t fresh = fileSize(dir.file("CUST.cdx"));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    // A hundred rebuilds that stay within twice the first size can only fit if freed pages are
    // reused.
    EXPECT_LE(fileSize(dir.file("CUST.cdx")), 2 * fresh);
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1").size(), values.size());
    DBCLOSEALL();
}

TEST(EngineIndex, ForeignFreeListMeansAppendOnly) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBCLOSEALL();
    std::string cdx = dir.file("CUST.cdx");
    auto bytes = engine_test::ReadFileBytes(cdx);
    // Bytes 4 to 7 of the index file are overwritten with 0x400.
    engine::bytes::PutLE32(&bytes[4], 0x400);  // another program's free list
    engine_test::WriteFileBytes(cdx, bytes);
    uint64_t before = fileSize(cdx);
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    auto after = engine_test::ReadFileBytes(cdx);
    // Two keys fit one leaf, so the build appends exactly one 512-byte page instead of reusing any
    // page.
    ASSERT_EQ(after.size(), before + 512);  // one new leaf at the end
    // Of the old pages only the tag header changed (its root pointer and counter).
    int changed = 0;
    // The old length is compared in 512-byte pages.
    for (size_t off = 0; off < before; off += 512)
        changed += !std::equal(after.begin() + off, after.begin() + off + 512, bytes.begin() + off);
    EXPECT_EQ(changed, 1);
    DBCLOSEALL();
}

}  // namespace
