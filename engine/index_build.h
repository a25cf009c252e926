// The walk over the table that gathers a tag's keys, with the build callbacks.
//
// From the start record in record order, per record:
//   1. progress callback set and counter >= interval: counter = 0, call it; false ends
//      the walk (this record gets no key);  then counter + 1  (it starts at the
//      interval, so the calls come on records 1, 1 + interval, ...)
//   2. while-callback set: false ends the walk (this record gets no key)
//   3. the key (the field's bytes at full width) is added, deleted records too.
// After the tag is written, the progress callback runs once more unless it ended the
// walk itself or no record was visited.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/dbf_table.h"
#include "engine/engine.h"
#include "engine/key_sorter.h"
#include "engine/tag_builder.h"

namespace engine {

// Memory for sorting keys; past it, sorted runs go to temporary files.
constexpr size_t kSortMemoryBudget = 64u << 20;

struct KeyCollection {
    std::unique_ptr<KeySorter> sorter;
    uint32_t maxRecno = 0;
    bool progressAfterWalk = false;  // the closing progress call is due
    void feed(TagBuilder& builder);
};

KeyCollection CollectKeys(const DbfTable& table, const DbfField& field,
                          const OrderConditions& cond);

}  // namespace engine
