/*
 * Walks the table from the start record in chunks of raw records, handing each record's field
 * bytes and record number to a KeySorter sized for the table's record count. The optional progress
 * and while callbacks are checked record by record. The sorter is then finished, so that feed can
 * pass the pairs in sorted order to a TagBuilder.
 */
#include "engine/index_build.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {
constexpr size_t kReadChunk = 1 << 20;
}

KeyCollection CollectKeys(const DbfTable& table, const DbfField& field,
                          const OrderConditions& cond) {
    KeyCollection out;
    const uint32_t count = table.recordCount();
    out.sorter = std::make_unique<KeySorter>(field.length, kSortMemoryBudget, std::string{}, count);
    // At least 1, even for an empty table.
    out.maxRecno = std::max<uint32_t>(count, 1);
    uint32_t start = 1;
    if ((cond.whileBlock || !cond.all) && cond.startRecord > 0) start = cond.startRecord;

    const bool progress = static_cast<bool>(cond.evalBlock);
    const bool whileSet = static_cast<bool>(cond.whileBlock);
    const long interval = cond.every > 0 ? cond.every : 1;
    long counter = interval;
    bool visited = false;
    bool endedByProgress = false;

    const size_t recLen = table.header().recordLength;
    // Records per read of about 1 MiB, and at least one when a record is longer than that: a
    // record length of 1000 gives 1048.
    const uint32_t perChunk = static_cast<uint32_t>(std::max<size_t>(kReadChunk / recLen, 1));
    std::vector<uint8_t> chunk(size_t(perChunk) * recLen);
    KeySorter& sorter = *out.sorter;
    bool ended = false;
    for (uint32_t recno = start; recno <= count && !ended;) {
        // Caps the last read at the remaining records: with a count of 10 and recno 9, want is 2.
        uint32_t want = std::min<uint32_t>(perChunk, count - recno + 1);
        uint32_t got = table.readRecords(recno, want, chunk.data());
        if (got == 0) break;  // the file shrank meanwhile
        // Points at the field inside the chunk's first record and steps a whole record at a time.
        const uint8_t* rec = chunk.data() + field.offset;
        // With no callbacks, every record read gets a key without any per-record checks.
        if (!progress && !whileSet) {
            for (uint32_t i = 0; i < got; ++i, rec += recLen) sorter.add(rec, recno + i);
            visited = true;
            recno += got;
            continue;
        }
        for (uint32_t i = 0; i < got; ++i, rec += recLen) {
            visited = true;
            if (progress) {
                if (counter >= interval) {
                    counter = 0;
                    if (!cond.evalBlock()) {
                        endedByProgress = true;
                        ended = true;
                        break;
                    }
                }
                ++counter;
            }
            if (whileSet && !cond.whileBlock()) {
                ended = true;
                break;
            }
            sorter.add(rec, recno + i);
        }
        recno += got;
    }
    sorter.finish();
    out.progressAfterWalk = progress && visited && !endedByProgress;
    return out;
}

// Needs CollectKeys to have run finish on the sorter, and empties it.
void KeyCollection::feed(TagBuilder& builder) {
    const uint8_t* key;
    uint32_t recno;
    while (sorter->next(key, recno)) builder.add(key, recno);
}

}  // namespace engine
