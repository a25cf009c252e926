/*
 * Builds a tag's tree in one pass from keys already in tag order. Keys fill the open leaf. A full
 * node is written with a right link to the next page, taken beforehand, and its last key and
 * record number are pushed as an entry into the level above. finish writes the open nodes
 * bottom-up and marks the top one as root.
 */
#include "engine/tag_builder.h"

#include <cstring>

#include "engine/cdx_header.h"

namespace engine {

TagBuilder::TagBuilder(uint16_t keyLength, uint32_t maxRecno, PageAllocator& pages,
                       PageSink& sink)
    : keyLength_(keyLength),
      pages_(pages),
      sink_(sink),
      leaf_(keyLength, ChooseLeafLayout(maxRecno, keyLength)),
      leafOffset_(pages.allocate()),
      carry_(keyLength) {}

void TagBuilder::writeLeaf(uint16_t attributes, uint32_t right) {
    sink_.write(leafOffset_, leaf_.finish(attributes, leafLeft_, right));
    ++leafCount_;
    leafFree_ += leaf_.freeBytes();
}

void TagBuilder::add(const uint8_t* key, uint32_t recno) {
    // Most keys just go into the open leaf; the rest runs only when it is full.
    if (leaf_.add(key, recno)) return;
    uint32_t next = pages_.allocate();
    writeLeaf(kAttrLeaf, next);
    // The full leaf's last key is copied out because reset discards it before push uses it.
    std::memcpy(carry_.data(), leaf_.lastKey(), keyLength_);
    uint32_t lastRecno = leaf_.lastRecno();
    uint32_t done = leafOffset_;
    leafLeft_ = leafOffset_;
    leafOffset_ = next;
    leaf_.reset();
    leaf_.add(key, recno);  // always fits an empty leaf
    push(0, carry_.data(), lastRecno, done);
}

// Adds the entry for a completed child to `level`, completing that level's node (and
// so adding to the level above) when it is full.
void TagBuilder::push(size_t level, const uint8_t* key, uint32_t recno, uint32_t child) {
    if (level == levels_.size()) {
        levels_.push_back(std::make_unique<Level>(keyLength_));
        levels_.back()->offset = pages_.allocate();
    }
    Level& l = *levels_[level];
    if (l.node.add(key, recno, child)) return;
    uint32_t next = pages_.allocate();
    sink_.write(l.offset, l.node.finish(0, l.left, next));
    ++l.written;
    // A local copy rather than carry_, because `key` may point at carry_ and is added again after
    // this node's reset.
    std::vector<uint8_t> last(l.node.lastKey(), l.node.lastKey() + keyLength_);
    uint32_t lastRecno = l.node.lastRecno();
    uint32_t done = l.offset;
    l.left = l.offset;
    l.offset = next;
    l.node.reset();
    l.node.add(key, recno, child);
    push(level + 1, last.data(), lastRecno, done);
}

uint32_t TagBuilder::finish() {
    if (levels_.empty()) {
        writeLeaf(kAttrLeaf | kAttrRoot, kNoPage);
        return leafOffset_;
    }
    writeLeaf(kAttrLeaf, kNoPage);
    std::memcpy(carry_.data(), leaf_.lastKey(), keyLength_);
    push(0, carry_.data(), leaf_.lastRecno(), leafOffset_);
    for (size_t i = 0;; ++i) {
        Level& l = *levels_[i];
        // The top level becomes the root only when it wrote no node before; otherwise its node is
        // written and pushed up, adding a level for the next round.
        if (i + 1 == levels_.size() && l.written == 0) {
            sink_.write(l.offset, l.node.finish(kAttrRoot, l.left, kNoPage));
            return l.offset;
        }
        sink_.write(l.offset, l.node.finish(0, l.left, kNoPage));
        std::vector<uint8_t> last(l.node.lastKey(), l.node.lastKey() + keyLength_);
        push(i + 1, last.data(), l.node.lastRecno(), l.offset);
    }
}

}  // namespace engine
