// The key sort alone: (20-byte key, record number) pairs with many duplicates, in
// memory and past the memory budget (sorted runs merged from temporary files),
// against std::sort of the same records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "engine/key_sorter.h"

namespace {

constexpr uint16_t kKey = 20;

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

void BM_KeySorter(benchmark::State& state) {
    size_t n = static_cast<size_t>(state.range(0));
    size_t budget = static_cast<size_t>(state.range(1)) << 20;
    std::vector<uint8_t> input = keys(n);
    for (auto _ : state) {
        engine::KeySorter sorter(kKey, budget, {});
        for (size_t i = 0; i < n; ++i) sorter.add(&input[i * kKey], static_cast<uint32_t>(i + 1));
        sorter.finish();
        const uint8_t* key;
        uint32_t recno;
        uint64_t sum = 0;
        while (sorter.next(key, recno)) sum += recno;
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

// Budgets in MiB: 64 keeps 1M pairs in memory; 4 makes several runs.
BENCHMARK(BM_KeySorter)->Args({1000000, 64})->Args({1000000, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSort)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
