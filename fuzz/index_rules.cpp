/*
 * Checks a compound index against a fixed set of layout rules, without using the engine's reader,
 * and reports the first rule broken. ReadIndexByTheRules reads the header at offset 0 as the
 * directory and walks its tree to get each tag's name and header offset. It then reads each tag
 * header and walks that tag's tree. A Reader keeps one flag per 512-byte page and marks pages as
 * headers and nodes claim them, so any page reached twice, including through a loop of links, is
 * refused. Any broken rule throws Broken, which the entry function turns into the returned
 * message.
 */
#include "fuzz/index_rules.h"

#include <cstring>
#include <set>

namespace fuzz_rules {
namespace {

constexpr uint32_t kPage = 512;
// The value a sibling link holds when there is no sibling in that direction.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Thrown by every check and caught only in ReadIndexByTheRules.
struct Broken {
    std::string what;
};

[[noreturn]] void broken(std::string what) { throw Broken{std::move(what)}; }

// Reads n bytes little-endian, walking from the last byte down so that p[0] ends lowest: bytes 01
// 02 give 0x0201.
uint64_t little(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = n; i-- > 0;) v = v << 8 | p[i];
    return v;
}

// Big-endian; used only for the child pointers of interior nodes.
uint32_t big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// lowBits(0) is 0 and lowBits(5) is 31. n must stay below 64 for the shift; callers keep it at 32
// or less.
uint64_t lowBits(unsigned n) { return (uint64_t(1) << n) - 1; }

struct Header {
    uint32_t root;
    uint16_t keyLength;
    uint8_t options;
    bool ascending;
};

using Keys = std::vector<std::pair<std::string, uint32_t>>;

class Reader {
public:
    // The Reader keeps a reference to file, so the vector must outlive it.
    explicit Reader(const std::vector<uint8_t>& file) : file_(file), taken_(file.size() / kPage, false) {
        if (file.size() % kPage != 0) broken("not whole pages");
    }

    // The `pages` pages at `offset`, which nothing else may use.
    const uint8_t* take(uint64_t offset, uint32_t pages) {
        // The end is computed in 64 bits, so an offset near 2^32 plus its pages cannot wrap.
        if (offset % kPage != 0 || offset + uint64_t(pages) * kPage > file_.size())
            broken("a page outside the file at " + std::to_string(offset));
        // Marking every page in the range makes any later take that overlaps it fail.
        for (uint32_t i = 0; i < pages; ++i) {
            if (taken_[offset / kPage + i]) broken("a page used twice at " + std::to_string(offset));
            taken_[offset / kPage + i] = true;
        }
        return file_.data() + offset;
    }

    Header header(uint64_t offset) {
        // A header fills two pages. The root sits at byte 0 (4 bytes) and the key length at 12.
        // The option flags are at 14, and a zero at 502 means ascending.
        const uint8_t* h = take(offset, 2);
        if (h[15] != 1) broken("header signature not 1");
        if ((h[14] & 0x20) == 0) broken("header without the compact flag");
        Header out{uint32_t(little(h, 4)), uint16_t(little(h + 12, 2)), h[14],
                   little(h + 502, 2) == 0};
        if (out.keyLength == 0) broken("key length 0");
        return out;
    }

    // Every key of the tree of `h`, level by level from the root.
    Keys tree(const Header& h) {
        // The tree is walked breadth-first, one level at a time, starting with the root; interior
        // nodes add their children to below. Because each page can be taken only once, a child
        // pointing back up fails, so the loop ends.
        Keys keys;
        std::vector<uint32_t> level{h.root};
        while (!level.empty()) {
            std::vector<uint32_t> below;
            bool leaves = false;
            for (size_t i = 0; i < level.size(); ++i) {
                const uint8_t* node = take(level[i], 1);
                const unsigned kind = unsigned(little(node, 2));
                if (kind > 3) broken("node kind " + std::to_string(kind));
                // The first node of a level decides, through bit 2, whether the level holds
                // leaves; every other node on the level must agree.
                if (i == 0) leaves = (kind & 2) != 0;
                if (((kind & 2) != 0) != leaves) broken("leaves and interior nodes on one level");
                // Links must follow the list order. On level [A, B], A has left none and right B;
                // B has left A and right none.
                if (little(node + 4, 4) != (i == 0 ? kNone : level[i - 1]) ||
                    little(node + 8, 4) != (i + 1 == level.size() ? kNone : level[i + 1]))
                    broken("sibling links out of level order");
                if (leaves)
                    leaf(node, h, keys);
                else
                    interior(node, h.keyLength, below);
            }
            if (leaves) break;
            level.swap(below);
        }
        return keys;
    }

private:
    void interior(const uint8_t* node, uint16_t keyLength, std::vector<uint32_t>& below) {
        const uint32_t count = uint32_t(little(node + 2, 2));
        const uint32_t entry = keyLength + 8u;
        // Each entry is the key, 4 more bytes, then a big-endian child. With key length 10 an
        // entry is 18 bytes, so at most (512 - 12) / 18 = 27 entries fit.
        if (count == 0 || 12 + uint64_t(count) * entry > kPage) broken("interior entry count");
        for (uint32_t i = 0; i < count; ++i)
            below.push_back(big32(node + 12 + i * entry + keyLength + 4));  // the child
    }

    void leaf(const uint8_t* node, const Header& h, Keys& keys) {
        const uint32_t count = uint32_t(little(node + 2, 2));
        // Entries are packed upward from byte 24. Keys are packed downward from the page end, each
        // without the dup leading bytes shared with the previous key and the trail trailing
        // spaces.
        const unsigned recBits = node[20], dupBits = node[21], trailBits = node[22], width = node[23];
        // A width of at most 8 keeps each entry within a uint64, and the three bit fields must fit
        // in width bytes.
        if (width == 0 || width > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
            recBits + dupBits + trailBits > width * 8)
            broken("leaf widths");
        if (little(node + 14, 4) != lowBits(recBits) || node[18] != lowBits(dupBits) ||
            node[19] != lowBits(trailBits))
            broken("leaf masks do not match the bit counts");
        const uint64_t entriesEnd = 24 + uint64_t(count) * width;
        if (entriesEnd > kPage) broken("leaf entry count");
        uint64_t keyStart = kPage;
        std::string key(h.keyLength, ' ');
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t e = little(node + 24 + i * width, width);
            const uint32_t recno = uint32_t(e & lowBits(recBits));
            const uint32_t dup = uint32_t(e >> recBits & lowBits(dupBits));
            const uint32_t trail = uint32_t(e >> (recBits + dupBits) & lowBits(trailBits));
            // The first key has no earlier key to share bytes with.
            if (dup + trail > h.keyLength || (i == 0 && dup != 0)) broken("leaf key counts");
            const uint32_t stored = h.keyLength - dup - trail;
            if (keyStart < entriesEnd + stored) broken("leaf keys over the entries");
            keyStart -= stored;
            // key carries over between entries, so its first dup bytes come from the previous key:
            // after "ADAMS ", dup 3, stored "OX" and trail 1 give "ADAOX ".
            std::memcpy(key.data() + dup, node + keyStart, stored);
            std::memset(key.data() + dup + stored, ' ', trail);
            // Pairs compare by key bytes, then record number, so an equal pair is refused;
            // descending trees are not checked for order.
            if (h.ascending && !keys.empty() && std::make_pair(key, recno) <= keys.back())
                broken("keys out of order");
            keys.emplace_back(key, recno);
        }
        // The free-space count at 12 must equal the gap between the end of the entries and the
        // lowest key.
        if (little(node + 12, 2) != keyStart - entriesEnd) broken("leaf free-space count");
    }

    const std::vector<uint8_t>& file_;
    std::vector<bool> taken_;
};

}  // namespace

std::string ReadIndexByTheRules(const std::vector<uint8_t>& file, std::vector<RuledTag>& tags) {
    tags.clear();
    try {
        Reader reader(file);
        const Header directory = reader.header(0);
        // Bit 0x40 is the compound flag; directory keys are 10-byte tag names.
        if ((directory.options & 0x40) == 0 || directory.keyLength != 10)
            broken("not a compound file header");
        std::set<std::string> names;
        std::vector<uint32_t> headers;
        for (const auto& [key, offset] : reader.tree(directory)) {
            // Spaces and NULs are trimmed from the end. An all-padding key gives npos, and npos +
            // 1 wraps to 0, so the name is empty.
            std::string name = key.substr(0, key.find_last_not_of(std::string(" \0", 2)) + 1);
            if (!names.insert(name).second) broken("tag " + name + " named twice");
            tags.push_back({name, {}});
            headers.push_back(offset);
        }
        std::vector<Header> tagHeaders;
        // Every tag header claims its pages before any tag tree is walked.
        for (uint32_t offset : headers) tagHeaders.push_back(reader.header(offset));
        for (size_t i = 0; i < tags.size(); ++i) tags[i].keys = reader.tree(tagHeaders[i]);
    } catch (const Broken& b) {
        // Clearing tags keeps a caller from seeing tags that were only partly read.
        tags.clear();
        return b.what;
    }
    return "";
}

}  // namespace fuzz_rules
