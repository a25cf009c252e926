// The index file's bytes, byte for byte, for fixed tables and fixed build conditions.
// The digests were recorded from a version of the build known to be right; any change
// to how a tag is sorted, encoded or laid out in the file changes them. When a change
// of the bytes is intended, check the new file with the compatibility tests and
// record the new digests here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <random>

#include "engine/dbf_header.h"
#include "engine/engine.h"
#include "tests/support/engine_fixtures.h"
#include "tools/demo_table.h"
#include "tools/file_digest.h"

using namespace engine;
using engine_test::TempDir;

namespace {

std::string hex(uint64_t v) {
    char s[17];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

// What the build loop is given: none (the start-up build) or callbacks that stop it.
struct Build {
    const char* tag;
    const char* field;
    long step = 0;            // 0: no callbacks
    int stopAtWhileTest = 0;  // 0: never
    int stopInProgressCall = 0;
};

void build(const Build& b) {
    int whileTests = 0, progressCalls = 0;
    if (b.step > 0) {
        OrderConditions cond;
        cond.all = true;
        cond.every = b.step;
        cond.startRecord = 1;
        cond.whileBlock = [&] { return ++whileTests != b.stopAtWhileTest; };
        cond.evalBlock = [&] { return ++progressCalls != b.stopInProgressCall; };
        ORDCONDSET(cond);
    }
    ASSERT_TRUE(ORDCREATE("", b.tag, b.field, {}, false));
}

// The demo table's shape, 1000 and 300000 records (several sort chunks): the start-up
// build, a second tag, and rebuilds of the first tag stopped by either callback, which
// reuse the pages the replaced tree left free.
TEST(EngineGolden, IndexBytesOverTheDemoTable) {
    struct Case {
        uint32_t records;
        std::vector<Build> builds;
        std::vector<const char*> digests;  // after each build
    };
    const std::vector<Case> cases = {
        {1000,
         {{"CUST1", "LAST"},
          {"FIRSTX", "FIRST"},
          {"CUST1", "LAST", 40, 700, 0},
          {"CUST1", "LAST", 10, 0, 5},
          {"CUST1", "LAST", 1}},
         {"94123618146ce891", "0663f60ef042fad0", "5df3c4769fcac877", "392faaf8ab28eab8",
          "c9654491ab3ac608"}},
        {300000,
         {{"CUST1", "LAST"}, {"CUST1", "LAST", 40, 250000, 0}, {"CUST1", "LAST", 5, 0, 50000}},
         {"0b3e7571edbdfc99", "95e6b256b331fa32", "4d9fe0147e355c67"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        demo::WriteDemoTable(dir.file("CUST.dbf"), c.records, demo::kDemoSeed);
        ASSERT_TRUE(DBUSEAREA(true, "", dir.file("CUST.dbf"), "CUST", true, false));
        for (size_t i = 0; i < c.builds.size(); ++i) {
            SCOPED_TRACE(std::to_string(c.records) + " records, build " + std::to_string(i + 1));
            build(c.builds[i]);
            EXPECT_EQ(hex(demo::FileDigest(dir.file("CUST.cdx"))), c.digests[i]);
        }
        DBCLOSEALL();
    }
}

// A key field of 240 bytes and more keys than the sort keeps in memory, so the keys
// pass through sorted runs in temporary files: the bytes must not depend on that.
TEST(EngineGolden, IndexBytesWhenTheSortSpills) {
    constexpr uint32_t kRecords = 300000;
    constexpr int kWidth = 240;
    TempDir dir;
    {
        std::vector<DbfField> fields = {{"LAST", 'C', 0, kWidth, 0}};
        std::vector<uint8_t> header = EncodeDbfHeader(fields, kRecords, 0);
        std::ofstream out(dir.file("CUST.dbf"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        std::mt19937 rng(7);
        std::string rec(kWidth + 1, ' ');
        for (uint32_t r = 0; r < kRecords; ++r) {
            std::fill(rec.begin(), rec.end(), ' ');
            unsigned v = rng() % 40000;  // duplicates, and keys of every length
            size_t len = v % kWidth;
            for (size_t j = 0; j < len; ++j) rec[1 + j] = static_cast<char>('A' + (v >> (j % 13)) % 26);
            out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        }
        out.put(0x1A);
    }
    ASSERT_TRUE(DBUSEAREA(true, "", dir.file("CUST.dbf"), "CUST", true, false));
    build({"CUST1", "LAST"});
    EXPECT_EQ(hex(demo::FileDigest(dir.file("CUST.cdx"))), "fa4a825db7f585bf");
    build({"CUST1", "LAST", 40, 290000, 0});
    EXPECT_EQ(hex(demo::FileDigest(dir.file("CUST.cdx"))), "812d1ead64a9d181");
    DBCLOSEALL();
}

}  // namespace
