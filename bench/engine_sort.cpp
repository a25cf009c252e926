// The table sort the tag build uses (TableKeySort) alone: the (20-byte key, record
// number) pairs of a table of 200-byte records with many duplicate keys, read, sorted
// and handed out in tag order, in one round (the build's budget) and in several (a
// small budget: sorted runs packed to temporary files and merged); against std::sort
// of the same pairs already in memory. The table is made once in $VORPEX_BENCH_DIR
// (default: the system's temporary folder) and kept for later runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/dbf_header.h"
#include "engine/dbf_table.h"
#include "engine/table_key_sort.h"
#include "engine/tag_build.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kKey = 20;
constexpr size_t kRecordBytes = 200;

// Keys of 4 to 12 letters out of 20,000 values.
std::vector<uint8_t> keys(size_t n) {
    std::mt19937 rng(1);
    std::vector<uint8_t> out(n * kKey, ' ');
    for (size_t i = 0; i < n; ++i) {
        unsigned v = rng() % 20000;
        unsigned len = 4 + v % 9;
        for (unsigned j = 0; j < len; ++j) out[i * kKey + j] = static_cast<uint8_t>('A' + (v >> j) % 26);
    }
    return out;
}

// LAST C 20 and a filler, one record per key.
fs::path table(size_t n) {
    const char* d = std::getenv("VORPEX_BENCH_DIR");
    fs::path dir = (d ? fs::path(d) : fs::temp_directory_path() / "vorpex-bench") / "sort";
    fs::create_directories(dir);
    fs::path path = dir / ("KEYS" + std::to_string(n) + ".dbf");
    if (fs::exists(path)) return path;
    std::vector<engine::DbfField> fields = {{"LAST", 'C', 0, kKey, 0},
                                            {"REST", 'C', 0, kRecordBytes - 1 - kKey, 0}};
    std::vector<uint8_t> header = engine::EncodeDbfHeader(fields, static_cast<uint32_t>(n), 0);
    const std::vector<uint8_t> input = keys(n);
    fs::path part = path;
    part += ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::string rec(kRecordBytes, ' ');
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(&rec[1], &input[i * kKey], kKey);
        out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
    }
    out.put(0x1A);
    out.close();
    fs::rename(part, path);
    return path;
}

void BM_TableKeySort(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const size_t budget = static_cast<size_t>(state.range(1)) << 20;
    engine::DbfTable t;
    if (t.open(table(n).string(), true) != engine::OpenOutcome::Opened) {
        state.SkipWithError("cannot open the table");
        return;
    }
    const engine::DbfField& field = t.header().fields[t.header().findField("LAST")];
    for (auto _ : state) {
        engine::TableKeySort sort(t, field, budget, {});
        sort.sort(1, static_cast<uint32_t>(n));
        const uint8_t* key;
        uint32_t recno;
        uint64_t sum = 0;
        while (sort.next(key, recno)) sum += recno;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_StdSort(benchmark::State& state) {
    size_t n = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> input = keys(n);
    using Rec = std::array<uint8_t, kKey + 4>;
    for (auto _ : state) {
        std::vector<Rec> recs(n);
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(recs[i].data(), &input[i * kKey], kKey);
            uint32_t r = static_cast<uint32_t>(i + 1);
            recs[i][kKey] = static_cast<uint8_t>(r >> 24);
            recs[i][kKey + 1] = static_cast<uint8_t>(r >> 16);
            recs[i][kKey + 2] = static_cast<uint8_t>(r >> 8);
            recs[i][kKey + 3] = static_cast<uint8_t>(r);
        }
        std::sort(recs.begin(), recs.end());
        benchmark::DoNotOptimize(recs.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// Budgets in MiB: the build's own keeps 1M pairs in one round; 24 makes four.
BENCHMARK(BM_TableKeySort)
    ->Args({1000000, engine::kSortMemoryBudget >> 20})
    ->Args({1000000, 24})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSort)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
