/*
 * Compresses sorted keys into leaf pages and expands them again. ChooseLeafLayout picks the bit
 * widths once per tag. LeafEncoder writes each entry from the front of the page and each key's
 * stored bytes from the back, both moving toward the middle, until add reports no room; finish
 * then writes the header and layout bytes. DecodeLeaf checks every width, mask and count before
 * rebuilding keys, since the page may come from any writer.
 */
#include "engine/cdx_leaf.h"

#include <bit>
#include <algorithm>
#include <cstring>

#include "engine/cdx_header.h"

namespace engine {

LeafLayout ChooseLeafLayout(uint32_t maxRecno, uint16_t keyLength) {
    LeafLayout l;
    // Duplicate and trailing counts both range over 0..keyLength, so one width serves both;
    // keyLength 10 gives 4 bits.
    l.dupBits = l.trailBits = static_cast<uint8_t>(std::bit_width(keyLength));
    // Example: maxRecno 1000 and keyLength 10 need 10 + 2 * 4 = 18 bits, so 3 bytes, leaving 24 -
    // 8 = 16 bits for record numbers; maxRecno 0 still reserves one bit.
    unsigned need = std::max<unsigned>(std::bit_width(maxRecno), 1) + 2u * l.dupBits;
    // FoxPro writes at least three bytes per entry; so do we, for its readers' sake.
    l.entryBytes = static_cast<uint8_t>(std::max<unsigned>((need + 7) / 8, 3));
    // The record number takes every bit the two counts leave, capped at 32 because it is read back
    // as a 32-bit number.
    l.recBits = static_cast<uint8_t>(std::min<unsigned>(l.entryBytes * 8u - 2u * l.dupBits, 32));
    return l;
}

const char* DecodeLeaf(const uint8_t* page, uint16_t keyLength, NodeHeader& h,
                       std::vector<uint8_t>& keys, std::vector<uint32_t>& recnos) {
    h = DecodeNodeHeader(page);
    if (!h.isLeaf()) return "not a leaf node";
    unsigned recBits = page[20], dupBits = page[21], trailBits = page[22], entryBytes = page[23];
    if (entryBytes == 0 || entryBytes > 8) return "bad leaf entry size";
    if (recBits == 0 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
        recBits + dupBits + trailBits > entryBytes * 8u)
        return "bad leaf bit widths";
    // The 64-bit product keeps the check from wrapping, and passing it bounds every entry read
    // below inside the page.
    if (static_cast<uint64_t>(h.count) * entryBytes > kPageSize - kLeafDataStart)
        return "too many keys for a leaf";
    const uint64_t recMask = (uint64_t(1) << recBits) - 1;
    const uint64_t dupMask = (uint64_t(1) << dupBits) - 1;
    const uint64_t trailMask = (uint64_t(1) << trailBits) - 1;
    // FoxPro stores each mask as the low bits its width gives, the record number's in
    // all four bytes whatever the entry size.
    if (bytes::GetLE32(page + 14) != recMask || page[18] != dupMask || page[19] != trailMask)
        return "leaf masks disagree with the bit widths";

    keys.resize(size_t(h.count) * keyLength);
    recnos.resize(h.count);
    // keyEnd walks down from the end of the page as each key's stored bytes are taken, mirroring
    // how the encoder packs them.
    uint32_t keyEnd = kPageSize;
    const uint32_t entriesEnd = kLeafDataStart + h.count * entryBytes;
    for (uint32_t i = 0; i < h.count; ++i) {
        uint64_t e = bytes::GetLEN(page + kLeafDataStart + i * entryBytes, entryBytes);
        uint32_t recno = static_cast<uint32_t>(e & recMask);
        uint32_t dup = static_cast<uint32_t>((e >> recBits) & dupMask);
        uint32_t trail = static_cast<uint32_t>((e >> (recBits + dupBits)) & trailMask);
        if (dup + trail > keyLength) return "leaf key counts exceed the key length";
        if (i == 0 && dup != 0) return "first key of a leaf shares bytes with nothing";
        uint32_t stored = keyLength - dup - trail;
        if (keyEnd < entriesEnd + stored) return "leaf keys overlap the entries";
        keyEnd -= stored;
        uint8_t* key = keys.data() + size_t(i) * keyLength;
        // Shared bytes come from the key decoded just before, which is already rebuilt in `keys`.
        if (dup) std::memcpy(key, key - keyLength, dup);
        std::memcpy(key + dup, page + keyEnd, stored);
        std::memset(key + dup + stored, ' ', trail);
        recnos[i] = recno;
    }
    if (bytes::GetLE16(page + 12) != keyEnd - entriesEnd)
        return "leaf free-space count disagrees with its keys";
    return nullptr;
}

LeafEncoder::LeafEncoder(uint16_t keyLength, LeafLayout layout)
    : keyLength_(keyLength), layout_(layout), prev_(keyLength, ' ') {
    reset();
}

// prev_ is kept, but with count_ 0 the next add computes no shared prefix, so a key from an
// earlier page is never copied from.
void LeafEncoder::reset() {
    std::memset(page_, 0, sizeof page_);
    count_ = 0;
    free_ = kPageSize - kLeafDataStart;
    keyEnd_ = kPageSize;
    prevTrail_ = keyLength_;
}

namespace {

// The entries and the word-wise scans below take the host's byte order as the file's.
static_assert(std::endian::native == std::endian::little);

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Blanks at the end of the n bytes at `key`, eight at a time where it can.
uint32_t trailingBlanks(const uint8_t* key, uint32_t n) {
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    uint32_t trail = 0;
    while (n - trail >= 8) {
        const uint64_t diff = load64(key + n - trail - 8) ^ kBlanks;
        // In a little-endian load the byte at the highest address is the most significant, so the
        // leading zero bits of the difference count the blanks at the end: "AB" followed by six
        // blanks gives 48 zero bits, so 6 blanks.
        if (diff) return trail + static_cast<uint32_t>(std::countl_zero(diff) / 8);  // little-endian
        trail += 8;
    }
    while (trail < n && key[n - 1 - trail] == ' ') ++trail;
    return trail;
}

}  // namespace

bool LeafEncoder::add(const uint8_t* key, uint32_t recno) {
    const uint32_t trail = trailingBlanks(key, keyLength_);
    uint32_t dup = 0;
    if (count_ > 0) {
        // Some readers rebuild cut trailing blanks as NULs, so never copy from the
        // previous key's cut part.
        dup = bytes::SharedPrefix(key, prev_.data(), keyLength_ - std::max(trail, prevTrail_));
    }
    uint32_t stored = keyLength_ - dup - trail;
    // Checked before anything is written, so a refused key leaves the page as it was and can start
    // the next page.
    if (free_ < layout_.entryBytes + stored) return false;
    // recno is not masked. It must fit in recBits, which ChooseLeafLayout ensures for record
    // numbers up to its maxRecno.
    uint64_t e = uint64_t(recno) | (uint64_t(dup) << layout_.recBits) |
                 (uint64_t(trail) << (layout_.recBits + layout_.dupBits));
    // Copies the low entryBytes bytes of e, which on this little-endian host are its least
    // significant ones.
    std::memcpy(page_ + kLeafDataStart + count_ * layout_.entryBytes, &e, layout_.entryBytes);
    keyEnd_ -= stored;
    std::memcpy(page_ + keyEnd_, key + dup, stored);
    free_ -= layout_.entryBytes + stored;
    std::memcpy(prev_.data(), key, keyLength_);
    prevTrail_ = trail;
    lastRecno_ = recno;
    ++count_;
    return true;
}

const uint8_t* LeafEncoder::finish(uint16_t attributes, uint32_t left, uint32_t right) {
    EncodeNodeHeader(NodeHeader{attributes, count_, left, right}, page_);
    bytes::PutLE16(page_ + 12, static_cast<uint16_t>(free_));
    // A 32-bit width is handled apart because shifting 1u by 32 is undefined.
    uint32_t recMask = layout_.recBits >= 32 ? 0xFFFFFFFFu : (1u << layout_.recBits) - 1;
    bytes::PutLE32(page_ + 14, recMask);
    page_[18] = static_cast<uint8_t>((1u << layout_.dupBits) - 1);
    page_[19] = static_cast<uint8_t>((1u << layout_.trailBits) - 1);
    page_[20] = layout_.recBits;
    page_[21] = layout_.dupBits;
    page_[22] = layout_.trailBits;
    page_[23] = layout_.entryBytes;
    return page_;
}

}  // namespace engine
