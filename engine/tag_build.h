// One tag build over the current table of a work area, taken in steps.
//
// The constructor checks the arguments. Feed visits records in record order from the
// start record; for each it asks the while-callback (false ends the walk, that record
// unkeyed) and then adds the key, the field's bytes at full width, deleted records
// too. Finish writes the tag: the index is created with it when missing, the table's
// header marks its production index, the tag replaces a same-named one, becomes the
// controlling order and the table stands at its top. A build not finished leaves the
// files as they were; its sort runs are removed with it.
//
// Failures are thrown as Failure; the caller (OrderBuild) routes them to the error seam.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/engine.h"
#include "engine/table_key_sort.h"
#include "engine/work_area.h"

namespace engine {

// Memory for reading and sorting keys; past it, sorted runs go to temporary files. With
// the merge and the tag writer besides, a build stays within 64 MiB; 1,000,000 keys of
// 20 bytes still fit one round.
constexpr size_t kSortMemoryBudget = 56u << 20;

class TagBuild {
public:
    TagBuild(WorkArea& wa, const OrderSpec& spec, const OrderWalk& walk);
    ~TagBuild();
    TagBuild(const TagBuild&) = delete;
    TagBuild& operator=(const TagBuild&) = delete;

    bool atEnd() const { return ended_ || recno_ > count_; }  // nothing left to visit
    bool reached() const { return reached_; }  // the walk came to at least one record
    // Starts reading and sorting the keys on other threads before the first feed, so
    // that they are read while the caller is busy (its first progress call).
    void readAhead();
    // Visits up to `records` records; returns how many it visited.
    uint32_t feed(uint32_t records);
    void finish();

    // The work area closes the table (see WorkArea::builds): the sort's threads are
    // stopped and joined, and the build touches the area no more; a callback that
    // closed it ends the walk at once.
    void tableClosing();
    bool tableClosed() const { return tableClosed_; }

private:
    void makeSort();
    void walkAllAtOnce();  // the rest of the table in one go, nothing asked per record
    void checkKeyBlock(uint32_t recno);

    WorkArea& wa_;
    std::string name_;      // the tag's name, upper case
    std::string keyExpr_;   // as written in the tag header
    std::string givenKeyExpr_;  // as the caller wrote it, for messages
    const DbfField* field_ = nullptr;
    std::function<std::string()> keyBlock_;
    std::function<bool()> whileBlock_;
    std::unique_ptr<TableKeySort> tableSort_;  // from the first feed on
    uint32_t count_ = 0;    // records when the build began
    uint32_t recno_ = 1;    // the next record to visit
    bool ended_ = false;
    bool reached_ = false;
    bool keyChecked_ = false;
    bool tableClosed_ = false;
};

}  // namespace engine
