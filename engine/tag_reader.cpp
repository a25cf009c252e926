/*
 * Reads a tag's tree from a PageSource and fails with FailDamagedIndex, naming the source's file,
 * on anything it cannot accept. WalkTag goes down level by level. LevelReader reads each level's
 * nodes in batches, each node is checked against what its parent and neighbours say, and an
 * interior level's children become the next level, together with the last key and record number
 * their parent entries give. TagCursor instead descends to one edge leaf and follows sibling
 * links, one leaf at a time. Its loops are bounded by counts taken from the file's size.
 */
#include "engine/tag_reader.h"

#include <cstring>
#include <string>

#include "engine/cdx_interior.h"
#include "engine/cdx_leaf.h"
#include "engine/failure.h"

namespace engine {
namespace {

std::string hex(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

// An offset is accepted only on a page boundary, past the file header, with a whole page inside
// the file; anything else fails naming `what`.
void checkOffset(const PageSource& src, uint64_t offset, const char* what) {
    if (offset % kPageSize != 0 || offset < kHeaderSize || offset + kPageSize > src.size())
        FailDamagedIndex(src.name(), std::string(what) + " at bad offset " + hex(offset));
}

void readPage(const PageSource& src, uint32_t offset, uint8_t* page, const char* what) {
    checkOffset(src, offset, what);
    src.read(offset, page, kPageSize);
}

[[noreturn]] void pageFault(const PageSource& src, uint32_t offset, const char* what) {
    FailDamagedIndex(src.name(), std::string(what) + " (node at " + hex(offset) + ")");
}

}  // namespace

// The header only needs kHeaderSize bytes inside the file, not a whole page; its root is then
// checked as a page offset so walks and cursors start on a readable node.
CdxHeader ReadCdxHeader(const PageSource& src, uint64_t offset) {
    if (offset % kPageSize != 0 || offset + kHeaderSize > src.size())
        FailDamagedIndex(src.name(), "tag header at bad offset " + hex(offset));
    uint8_t bytes[kHeaderSize];
    src.read(offset, bytes, kHeaderSize);
    CdxHeader h;
    if (const char* err = DecodeCdxHeader(bytes, h))
        FailDamagedIndex(src.name(), std::string(err) + " in the header at " + hex(offset));
    checkOffset(src, h.root, "root node");
    return h;
}

namespace {

// Interior entries carry their child's last key blank-padded; a writer that pads with
// NULs means the same key.
bool sameKey(const uint8_t* a, const uint8_t* b, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
        // A NUL counts as a blank, so a key ending in a NUL byte matches the same key ending in a
        // blank.
        uint8_t x = a[i] == 0 ? ' ' : a[i];
        uint8_t y = b[i] == 0 ? ' ' : b[i];
        if (x != y) return false;
    }
    return true;
}

// Tag order: by the key's bytes, equal keys by record number.
int compareEntries(const uint8_t* a, uint32_t ra, const uint8_t* b, uint32_t rb, uint16_t n) {
    if (int c = std::memcmp(a, b, n)) return c;
    return ra < rb ? -1 : ra > rb ? 1 : 0;
}

// The pages of one tree level, read ahead: neighbouring offsets (a level written in
// one go lies in a row) come in one large read.
class LevelReader {
public:
    LevelReader(const PageSource& src, const std::vector<uint32_t>& level)
        : src_(src), level_(level) {}
    const uint8_t* page(size_t i) {
        if (i < first_ || i >= first_ + count_) {
            // The file's size rounded down to whole pages; a batch never reaches past it even when
            // the file ends in a partial page.
            const uint64_t end = src_.size() / kPageSize * kPageSize;
            checkOffset(src_, level_[i], "tree node");
            // The batch grows while the following offsets run on contiguously, up to kBatchPages:
            // for P, P+page, P+2·page, Q one read covers the first three, and asking for index 3
            // starts a new batch at Q.
            size_t n = 1;
            while (i + n < level_.size() && n < kBatchPages &&
                   level_[i + n] == level_[i] + uint64_t(n) * kPageSize &&
                   uint64_t(level_[i + n]) + kPageSize <= end)
                ++n;
            buf_.resize(n * kPageSize);
            src_.read(level_[i], buf_.data(), buf_.size());
            first_ = i;
            count_ = n;
        }
        return buf_.data() + (i - first_) * kPageSize;
    }

private:
    static constexpr size_t kBatchPages = 512;
    const PageSource& src_;
    const std::vector<uint32_t>& level_;
    std::vector<uint8_t> buf_;
    size_t first_ = 0, count_ = 0;
};

}  // namespace

void WalkTag(const PageSource& src, const CdxHeader& header, std::vector<uint32_t>* pages,
             const KeyVisitor& visit, std::vector<bool>* claimed) {
    const uint64_t pageCount = src.size() / kPageSize;
    const uint16_t keyLength = header.keyLength;
    std::vector<bool> ownSeen;
    // Without a caller's map the walk keeps its own; a given map is grown to the file's page count
    // so every page can be flagged.
    if (!claimed) ownSeen.assign(pageCount, false);
    std::vector<bool>& seen = claimed ? *claimed : ownSeen;
    if (seen.size() < pageCount) seen.resize(pageCount, false);
    // Each node of a level, with the last key and record number its parent's entry says
    // its subtree ends with (none for the root).
    std::vector<uint32_t> level{header.root};
    std::vector<uint8_t> levelLast;
    std::vector<uint32_t> levelLastRecno;
    std::vector<uint32_t> nextLevel, nextLast;
    std::vector<uint8_t> nextLastKeys;
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recnos, children;
    std::vector<uint8_t> prevKey(keyLength);
    uint32_t prevRecno = 0;
    bool havePrev = false;
    const bool ascending = header.descending == 0;
    for (;;) {
        bool leafLevel = false;
        nextLevel.clear();
        nextLast.clear();
        nextLastKeys.clear();
        LevelReader reader(src, level);
        for (size_t i = 0; i < level.size(); ++i) {
            uint32_t off = level[i];
            const uint8_t* page = reader.page(i);
            // Flagging each page on its first visit turns a cycle, or a page shared with another
            // node or claimed part, into a failure instead of a loop.
            if (seen[off / kPageSize]) pageFault(src, off, "page used twice");
            seen[off / kPageSize] = true;
            if (pages) pages->push_back(off);
            NodeHeader h = DecodeNodeHeader(page);
            if (h.attributes > (kAttrLeaf | kAttrRoot)) pageFault(src, off, "unknown node kind");
            // Only a node on the first level is the root; the root offset met again lower down has
            // already failed as used twice.
            const bool isRoot = off == header.root && levelLast.empty();
            if (((h.attributes & kAttrRoot) != 0) != isRoot)
                pageFault(src, off, isRoot ? "root node not marked as root" : "inner node marked as root");
            if (i == 0) leafLevel = h.isLeaf();
            if (h.isLeaf() != leafLevel) pageFault(src, off, "leaf and interior nodes mixed on a level");
            // Sibling links must follow exactly the order the parents listed, with kNoPage at both
            // ends of a level.
            uint32_t wantLeft = i == 0 ? kNoPage : level[i - 1];
            uint32_t wantRight = i + 1 == level.size() ? kNoPage : level[i + 1];
            if (h.left != wantLeft || h.right != wantRight)
                pageFault(src, off, "sibling links disagree with the tree");
            if (leafLevel) {
                if (const char* err = DecodeLeaf(page, keyLength, h, keys, recnos))
                    pageFault(src, off, err);
                if (h.count == 0 && !isRoot) pageFault(src, off, "empty leaf");
                for (uint32_t k = 0; k < h.count; ++k) {
                    const uint8_t* key = keys.data() + size_t(k) * keyLength;
                    if (recnos[k] == 0) pageFault(src, off, "record number 0 in a leaf");
                    // prevKey carries over between leaves, so order is checked across them too; an
                    // equal key and record number counts as out of order. The check runs for
                    // ascending tags only.
                    if (ascending && havePrev &&
                        compareEntries(prevKey.data(), prevRecno, key, recnos[k], keyLength) >= 0)
                        pageFault(src, off, "leaf keys out of order");
                    std::memcpy(prevKey.data(), key, keyLength);
                    prevRecno = recnos[k];
                    havePrev = true;
                    if (visit) visit(key, recnos[k]);
                }
            } else {
                if (const char* err = DecodeInterior(page, keyLength, h, keys, recnos, children))
                    pageFault(src, off, err);
                for (uint32_t k = 0; k < h.count; ++k) {
                    checkOffset(src, children[k], "child node");
                    // A level can list no more nodes than the file has pages, which bounds what a
                    // damaged count can make it gather.
                    if (nextLevel.size() >= pageCount) pageFault(src, off, "too many children");
                    nextLevel.push_back(children[k]);
                    nextLast.push_back(recnos[k]);
                    const uint8_t* key = keys.data() + size_t(k) * keyLength;
                    nextLastKeys.insert(nextLastKeys.end(), key, key + keyLength);
                }
            }
            // A non-root node's last entry must match its parent's entry for it; empty nodes are
            // not compared.
            if (!levelLast.empty() && h.count > 0) {
                const uint8_t* last = keys.data() + size_t(h.count - 1) * keyLength;
                if (!sameKey(last, levelLast.data() + i * keyLength, keyLength) ||
                    recnos[h.count - 1] != levelLastRecno[i])
                    pageFault(src, off, "parent entry differs from the node's last key");
            }
        }
        // The children gathered become the next level, with their expected last keys and record
        // numbers.
        if (leafLevel) return;
        level.swap(nextLevel);
        levelLast.swap(nextLastKeys);
        levelLastRecno.swap(nextLast);
    }
}

TagCursor::TagCursor(const PageSource& src, CdxHeader header) : src_(src), header_(std::move(header)) {}

void TagCursor::loadLeaf(uint32_t offset) {
    uint8_t page[kPageSize];
    readPage(src_, offset, page, "leaf");
    NodeHeader h;
    if (const char* err = DecodeLeaf(page, header_.keyLength, h, keys_, recnos_))
        pageFault(src_, offset, err);
    leaf_ = offset;
    left_ = h.left;
    right_ = h.right;
}

uint32_t TagCursor::descend(bool leftmost) {
    uint32_t off = header_.root;
    uint8_t page[kPageSize];
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recnos, children;
    // Follows the first or last child down to a leaf; a path longer than the file's page count
    // must revisit a page, so it fails.
    for (uint64_t depth = 0; depth <= src_.size() / kPageSize; ++depth) {
        readPage(src_, off, page, "tree node");
        NodeHeader h = DecodeNodeHeader(page);
        if (h.isLeaf()) return off;
        if (const char* err = DecodeInterior(page, header_.keyLength, h, keys, recnos, children))
            pageFault(src_, off, err);
        off = leftmost ? children.front() : children.back();
    }
    pageFault(src_, off, "tree deeper than the file");
}

bool TagCursor::walkSiblings(uint32_t from, Direction dir, bool keepOnFail) {
    const uint32_t start = leaf_;
    uint32_t off = from;
    for (uint64_t steps = 0; steps <= src_.size() / kPageSize; ++steps) {
        if (off == kNoPage) {
            if (keepOnFail) {
                if (leaf_ != start) loadLeaf(start);
                // With keepOnFail the cursor returns to the leaf it left and stands at its end in
                // `dir`, so a failed next or prev keeps its position.
                index_ = dir == Direction::Right ? static_cast<uint32_t>(recnos_.size() - 1) : 0;
            }
            return false;
        }
        loadLeaf(off);
        // Empty leaves are passed over in the same direction.
        if (!recnos_.empty()) {
            index_ = dir == Direction::Right ? 0 : static_cast<uint32_t>(recnos_.size() - 1);
            return true;
        }
        off = dir == Direction::Right ? right_ : left_;
    }
    pageFault(src_, leaf_, "sibling chain loops");
}

bool TagCursor::first() { return walkSiblings(descend(true), Direction::Right, false); }

bool TagCursor::last() { return walkSiblings(descend(false), Direction::Left, false); }

bool TagCursor::next() {
    if (index_ + 1 < recnos_.size()) {
        ++index_;
        return true;
    }
    // At the leaf's end next follows the right link, and at the tag's last key it returns false.
    return walkSiblings(right_, Direction::Right, true);
}

bool TagCursor::prev() {
    if (index_ > 0) {
        --index_;
        return true;
    }
    return walkSiblings(left_, Direction::Left, true);
}

bool TagCursor::seekRecno(uint32_t recno) {
    if (!first()) return false;
    // A linear scan in tag order from the first key; the step bound ends it on a damaged chain.
    for (uint64_t steps = 0; steps <= src_.size(); ++steps) {
        if (recnos_[index_] == recno) return true;
        if (!next()) return false;
    }
    return false;
}

}  // namespace engine
