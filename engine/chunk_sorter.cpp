/*
 * Sorts fixed-width records by their bytes over buffers kept for the next call. The first up-to-8
 * bytes of each record become a left-aligned 64-bit prefix paired with the record's index. The
 * pairs are radix-sorted on that prefix, and runs of equal prefixes are ordered by the remaining
 * bytes. The records are then gathered through out_ and copied back over the input.
 */
#include "engine/chunk_sorter.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {
constexpr size_t kPrefixBytes = 8;
constexpr int kDigitBits = 11;
}  // namespace

void ChunkScratch::sort(uint8_t* recs, size_t n, size_t width) {
    if (n == 0) return;
    const size_t prefixBytes = std::min(kPrefixBytes, width);
    items_.resize(n);
    scratch_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t p = 0;
        const uint8_t* r = recs + i * width;
        for (size_t b = 0; b < prefixBytes; ++b) p = (p << 8) | r[b];
        // Shorter records are shifted into the prefix's high end, so numeric order equals byte
        // order; a 3-byte record is shifted by 40 bits.
        items_[i] = {p << (8 * (kPrefixBytes - prefixBytes)), i};
    }
    // Stable LSD radix sort on the prefix, from the lowest digit.
    size_t count[size_t(1) << kDigitBits];
    const uint64_t mask = (uint64_t(1) << kDigitBits) - 1;
    // Six passes of 11 bits cover the 64-bit prefix; the last pass takes only the top 9 bits.
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(std::begin(count), std::end(count), 0);
        for (size_t i = 0; i < n; ++i) ++count[(items_[i].prefix >> shift) & mask];
        // When every item has the same digit, the pass would keep the order unchanged, so it is
        // skipped.
        if (count[(items_[0].prefix >> shift) & mask] == n) continue;  // one digit value
        size_t sum = 0;
        for (size_t& c : count) {
            size_t v = c;
            c = sum;
            sum += v;
        }
        for (size_t i = 0; i < n; ++i) scratch_[count[(items_[i].prefix >> shift) & mask]++] = items_[i];
        items_.swap(scratch_);
    }
    // Equal prefixes: order by the remaining bytes (record number included). The
    // stable passes left equal keys in arrival order, which is record order already.
    if (prefixBytes < width) {
        const size_t rest = width - prefixBytes;
        auto less = [&](const Item& a, const Item& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            return std::memcmp(recs + a.index * width + prefixBytes,
                               recs + b.index * width + prefixBytes, rest) < 0;
        };
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && items_[j].prefix == items_[i].prefix) ++j;
            // Runs already in order are left alone. std::sort is not stable, but the only ties it
            // can meet are records equal in every byte.
            if (j - i > 1 && !std::is_sorted(items_.begin() + i, items_.begin() + j, less))
                std::sort(items_.begin() + i, items_.begin() + j, less);
            i = j;
        }
    }
    out_.resize(n * width);
    for (size_t i = 0; i < n; ++i) std::memcpy(&out_[i * width], recs + items_[i].index * width, width);
    // out_ holds the sorted copy because gathering in place would overwrite records that are still
    // to be read.
    std::memcpy(recs, out_.data(), n * width);
}

}  // namespace engine
