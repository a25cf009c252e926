// The key sort: in memory and past its memory budget (sorted runs in temporary files),
// for short and long keys; and tags over the narrowest and widest key fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/engine.h"
#include "engine/key_sorter.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;

namespace {

struct SortCase {
    uint16_t keyLength;
    size_t pairs;
    size_t budget;  // bytes
    int distinct;   // distinct key values (duplicates when below pairs)
};

TEST(EngineSorter, YieldsTagOrderInAndOutOfMemory) {
    const std::vector<SortCase> cases = {
        {20, 1000, 64 << 20, 50},      // in memory, one chunk
        {20, 400000, 64 << 20, 3000},  // in memory, several chunks merged
        {20, 400000, 1 << 20, 3000},   // past the budget: runs in temporary files
        {1, 300000, 1 << 20, 4},       // keys shorter than the sort's prefix
        {240, 20000, 64 << 20, 100},   // widest key
        {12, 0, 1 << 20, 1},           // nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.keyLength) + " pairs " + std::to_string(c.pairs) +
                     " budget " + std::to_string(c.budget));
        std::mt19937 rng(c.keyLength);
        std::vector<std::string> keys;
        for (size_t i = 0; i < c.pairs; ++i) {
            std::string k(c.keyLength, ' ');
            unsigned v = static_cast<unsigned>(rng() % static_cast<unsigned>(c.distinct));
            for (size_t j = 0; j < c.keyLength && (v || j == 0); ++j, v /= 7)
                k[j] = static_cast<char>("A aZz9~"[v % 7]);
            if (c.keyLength > 8) k[c.keyLength - 1] = static_cast<char>('a' + rng() % 2);
            keys.push_back(k);
        }
        KeySorter sorter(c.keyLength, c.budget, {}, c.pairs / 2);
        for (size_t i = 0; i < keys.size(); ++i)
            sorter.add(reinterpret_cast<const uint8_t*>(keys[i].data()), static_cast<uint32_t>(i + 1));
        sorter.finish();
        if (c.budget <= (1 << 20) && c.pairs > 200000) {
            EXPECT_GT(sorter.runCount(), 1u);
        }

        std::vector<std::pair<std::string, uint32_t>> expected;
        for (size_t i = 0; i < keys.size(); ++i) expected.emplace_back(keys[i], static_cast<uint32_t>(i + 1));
        std::sort(expected.begin(), expected.end());
        std::vector<std::pair<std::string, uint32_t>> got;
        const uint8_t* key;
        uint32_t recno;
        while (sorter.next(key, recno))
            got.emplace_back(std::string(reinterpret_cast<const char*>(key), c.keyLength), recno);
        EXPECT_TRUE(got == expected);
    }
}

TEST(EngineSorter, TagsOverNarrowestAndWidestFields) {
    for (int width : {1, 240}) {
        SCOPED_TRACE(width);
        engine_test::TempDir dir;
        std::vector<std::string> values;
        for (int i = 0; i < 3000; ++i) {
            std::string v(static_cast<size_t>(width), ' ');
            v[0] = static_cast<char>('A' + i % 26);
            if (width > 1) v[static_cast<size_t>(width) - 1 - static_cast<size_t>(i % 50)] = 'x';
            values.push_back(v);
        }
        std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values, width);
        ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
        ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
        std::vector<std::pair<std::string, uint32_t>> expected;
        for (size_t i = 0; i < values.size(); ++i) expected.emplace_back(values[i], static_cast<uint32_t>(i + 1));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"), expected);
        DBCLOSEALL();
    }
}

}  // namespace
