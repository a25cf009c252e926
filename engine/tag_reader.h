// Reading a tag's tree: a validating walk over every node (used before anything is
// written to the file and by the fuzzer), and a cursor for moving in tag order.
//
// The walk goes level by level from the root and refuses: offsets outside the file or
// not on a page boundary, pages reached twice (cycles, shared pages), leaves above the
// bottom level, interior nodes at it, root marks on any node but the root, sibling
// links that disagree with the order the parents give, key counts or lengths that do
// not fit a page, leaf masks or free-space counts that disagree with the leaf's widths
// and keys, keys out of order (key, then record number; within and across leaves),
// parent entries that differ from their child's last key, record number 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cdx_header.h"
#include "engine/page_source.h"

namespace engine {

// Called per key in tag order: the key (keyLength bytes) and its record number.
using KeyVisitor = std::function<void(const uint8_t* key, uint32_t recno)>;

// Reads and checks the header at `offset`. Fails naming the source's file.
CdxHeader ReadCdxHeader(const PageSource& src, uint64_t offset);

// Walks the whole tree of `header`, failing with "Index file is damaged" on any fault.
// Adds the offset of every node to `pages` when given; calls `visit` per key when given.
// `claimed` (one flag per page of the file) carries the pages other parts of the file
// already use across walks: a node on such a page is refused as well.
void WalkTag(const PageSource& src, const CdxHeader& header, std::vector<uint32_t>* pages,
             const KeyVisitor& visit, std::vector<bool>* claimed = nullptr);

// Moves over the keys of one tag in order. Every page is decoded and checked as it is
// read; walking a sibling chain stops after as many steps as the file has pages.
class TagCursor {
public:
    TagCursor(const PageSource& src, CdxHeader header);
    bool first();
    bool last();
    bool next();
    bool prev();
    bool seekRecno(uint32_t recno);  // positions on the key of that record
    uint32_t recno() const { return recnos_[index_]; }
    const CdxHeader& header() const { return header_; }

private:
    enum class Direction { Right, Left };
    void loadLeaf(uint32_t offset);
    uint32_t descend(bool leftmost);
    // Loads leaves from `from` along the sibling chain in `dir` until one holds keys and
    // stands on its first key (Right) or last (Left). At the chain's end returns false;
    // with keepOnFail the leaf it started from is loaded again, standing at its end in
    // `dir`. Fails after more steps than the file has pages.
    bool walkSiblings(uint32_t from, Direction dir, bool keepOnFail);

    const PageSource& src_;
    CdxHeader header_;
    uint32_t leaf_ = 0;
    uint32_t index_ = 0;
    uint32_t left_ = kNoPage;
    uint32_t right_ = kNoPage;
    std::vector<uint8_t> keys_;
    std::vector<uint32_t> recnos_;
};

}  // namespace engine
