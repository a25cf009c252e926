// Our header and leaf encoders against the bytes the compound index format prescribes
// (formats/cdx.md). The expected bytes are written out by hand from that description,
// never taken from the encoder; the FoxPro-written rooms.cdx adds the headers of a real
// file, decoded and encoded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/cdx_header.h"
#include "engine/cdx_leaf.h"
#include "engine/cdx_node.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;

namespace {

using Bytes = std::vector<uint8_t>;

// One check: the bytes at `offset` of the buffer `encoded` points to must equal `expected`. The
// pointer is not owned, so that buffer has to outlive the call to checkRows.
struct GoldenRow {
    std::string what;
    const Bytes* encoded;
    size_t offset;
    Bytes expected;
};

// Each row's trace names it and its offset. The ASSERT_LE keeps the slice inside the buffer. When
// it fails, it returns from checkRows, so the rows after it go unchecked.
void checkRows(const std::vector<GoldenRow>& rows) {
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what + " at " + std::to_string(r.offset));
        ASSERT_LE(r.offset + r.expected.size(), r.encoded->size());
        EXPECT_EQ(Bytes(r.encoded->begin() + r.offset,
                        r.encoded->begin() + r.offset + r.expected.size()),
                  r.expected);
    }
}

Bytes encodeHeader(const CdxHeader& h) {
    // The buffer is zero-initialised and holds exactly one header. The encoder writes into it in
    // place.
    Bytes out(kHeaderSize);
    EncodeCdxHeader(h, out.data());
    return out;
}

// Takes the string's bytes without any terminator. The tag pool row builds its string with an
// explicit length of 10 so that its two NULs survive.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(EngineCodecGolden, HeaderAndLeafBytesAsTheFormatPrescribes) {
    CdxHeader compound;
    // Root 0x400 is stored little-endian at byte 0 as 00 04 00 00. The counter 11 is stored
    // big-endian at byte 8 as 00 00 00 0B.
    compound.root = 0x400;
    compound.counter = 11;
    compound.keyLength = 10;
    compound.options = kOptionsCompound;
    const Bytes compoundBytes = encodeHeader(compound);

    // The compound header has empty expressions, so its pool holds two NULs: the key at pool
    // position 0 and the FOR at 1, each of length 1. The tag's key "roomname" takes 8 + 1 bytes at
    // position 0, so its empty FOR sits at 9.
    CdxHeader tag;
    tag.root = 0xC00;
    tag.keyLength = 10;
    tag.options = kOptionsTag;
    tag.keyExpr = "roomname";
    const Bytes tagBytes = encodeHeader(tag);

    // The four layout values come back at bytes 20 to 23 of the page as 0x10, 4, 4 and 3, with the
    // record mask FF FF and the masks 0x0F. These fit the entry formula below: 16 record bits, 4
    // duplicate bits, 4 trailing bits, 3 bytes per entry.
    LeafEncoder leaf(10, LeafLayout{16, 4, 4, 3});
    ASSERT_TRUE(leaf.add(reinterpret_cast<const uint8_t*>("ALPHA     "), 1));
    ASSERT_TRUE(leaf.add(reinterpret_cast<const uint8_t*>("ALPINE    "), 2));
    // The node header reads attributes 3 and key count 2, and then eight FF bytes for the two
    // absent siblings. Entries start at byte 24. Stored key bytes fill the page from its end:
    // "ALPHA" takes 507 to 511 and "INE" sits just below it at 504.
    const uint8_t* page = leaf.finish(kAttrLeaf | kAttrRoot, kNoPage, kNoPage);
    // Copies the finished page so the rows compare against a buffer of this test's own.
    const Bytes leafBytes(page, page + kPageSize);

    // free = 488 - 2 entries * 3 - stored bytes ("ALPHA" 5, "INE" 3) = 474 = 0x01DA.
    // entry = recno | dup << 16 | trail << 20: "ALPHA" 1 | 0 | 5 = 0x500001,
    // "ALPINE" shares "ALP" and ends in 4 blanks: 2 | 3 << 16 | 4 << 20 = 0x430002.
    checkRows({
        {"compound root", &compoundBytes, 0, {0x00, 0x04, 0x00, 0x00}},
        {"compound free list none", &compoundBytes, 4, {0x00, 0x00, 0x00, 0x00}},
        {"compound counter big-endian", &compoundBytes, 8, {0x00, 0x00, 0x00, 0x0B}},
        {"compound key length", &compoundBytes, 12, {0x0A, 0x00}},
        {"compound options", &compoundBytes, 14, {0xE0}},
        {"compound signature", &compoundBytes, 15, {0x01}},
        {"compound reserved", &compoundBytes, 16, Bytes(486, 0)},
        {"compound ascending", &compoundBytes, 502, {0x00, 0x00}},
        {"compound FOR position", &compoundBytes, 504, {0x01, 0x00}},
        {"compound FOR length", &compoundBytes, 506, {0x01, 0x00}},
        {"compound key position", &compoundBytes, 508, {0x00, 0x00}},
        {"compound key length with NUL", &compoundBytes, 510, {0x01, 0x00}},
        {"compound empty pool", &compoundBytes, 512, {0x00, 0x00}},

        {"tag options", &tagBytes, 14, {0x60}},
        {"tag signature", &tagBytes, 15, {0x01}},
        {"tag FOR position", &tagBytes, 504, {0x09, 0x00}},
        {"tag FOR length", &tagBytes, 506, {0x01, 0x00}},
        {"tag key position", &tagBytes, 508, {0x00, 0x00}},
        {"tag key length with NUL", &tagBytes, 510, {0x09, 0x00}},
        {"tag pool", &tagBytes, 512, text(std::string("roomname\0\0", 10))},

        {"leaf node header", &leafBytes, 0,
         {0x03, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"leaf free bytes", &leafBytes, 12, {0xDA, 0x01}},
        {"leaf record mask", &leafBytes, 14, {0xFF, 0xFF, 0x00, 0x00}},
        {"leaf masks and widths", &leafBytes, 18, {0x0F, 0x0F, 0x10, 0x04, 0x04, 0x03}},
        {"leaf entries", &leafBytes, 24, {0x01, 0x00, 0x50, 0x02, 0x00, 0x43}},
        {"leaf second key's stored bytes", &leafBytes, 504, text("INE")},
        {"leaf first key's stored bytes", &leafBytes, 507, text("ALPHA")},
    });
}

// FoxPro's own headers decode and encode again to its bytes, where the bytes are ours
// to write: the fields up to the signature, the order and expression fields, and the
// pool's expressions with their NULs (FoxPro's reserved figures are not ours to match).
TEST(EngineCodecGolden, FoxProHeadersEncodeAgainToTheirBytes) {
    const std::string path = std::string(VORPEX_FIXTURES_DIR) + "/foxpro/rooms.cdx";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    const Bytes file = engine_test::ReadFileBytes(path);
    // The file needs at least the compound header and one page.
    ASSERT_GE(file.size(), size_t(kHeaderSize + kPageSize));

    std::vector<std::pair<std::string, uint32_t>> headers = {{"compound header", 0}};
    CdxHeader compound;
    // A null result is the decoder's success here.
    ASSERT_EQ(DecodeCdxHeader(file.data(), compound), nullptr);
    ASSERT_LE(compound.root + kPageSize, file.size());
    NodeHeader directory;
    std::vector<uint8_t> names;
    std::vector<uint32_t> offsets;
    // The compound header's root is a leaf keyed by tag names, each kTagNameLength bytes long. Its
    // record values are the offsets of the tag headers read below.
    ASSERT_EQ(DecodeLeaf(file.data() + compound.root, kTagNameLength, directory, names, offsets),
              nullptr);
    ASSERT_EQ(offsets.size(), 5u) << "ROOMNAME, FACILITY, AUDIO, MAIN, FILM";
    for (size_t i = 0; i < offsets.size(); ++i)
        headers.emplace_back(
            "tag " + std::string(names.begin() + i * kTagNameLength,
                                 names.begin() + (i + 1) * kTagNameLength),
            offsets[i]);

    std::vector<Bytes> encoded;
    // Reserved up front so that push_back never reallocates. Each row keeps &encoded.back(), which
    // a reallocation would leave dangling.
    encoded.reserve(headers.size());
    std::vector<GoldenRow> rows;
    for (const auto& [what, offset] : headers) {
        ASSERT_LE(offset + kHeaderSize, file.size());
        const uint8_t* original = file.data() + offset;
        CdxHeader h;
        ASSERT_EQ(DecodeCdxHeader(original, h), nullptr) << what;
        encoded.push_back(encodeHeader(h));
        // Pool length is each expression plus its NUL. For example, key "roomname" with no FOR
        // gives 8 + 1 + 0 + 1 = 10 bytes from 512.
        const size_t pool = h.keyExpr.size() + 1 + h.forExpr.size() + 1;
        // Three ranges are compared: bytes 0 to 15 up to the signature, 502 to 511 for the order
        // and expression fields, and the pool. Bytes 16 to 501 are not compared.
        for (auto [from, length] : {std::pair<size_t, size_t>{0, 16}, {502, 10}, {512, pool}})
            rows.push_back({what, &encoded.back(), from,
                            Bytes(original + from, original + from + length)});
    }
    checkRows(rows);
}

}  // namespace
