// Damaged files are refused with an error naming the file, and nothing is written to them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "engine/byte_order.h"
#include "engine/cdx_index.h"
#include "engine/cdx_leaf.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/tag_reader.h"
#include "tests/support/engine_error_handler.h"
#include "tests/support/engine_fault_files.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::TempDir;

namespace {

// Filled once by layoutOf from the engine-written index, then shared by every damage case. The
// cases index the byte copy directly with these offsets, so each offset is valid only while the
// damaged copy keeps the page layout the engine wrote.
struct Layout {  // where the parts of CUST.cdx lie
    uint32_t directoryRoot;
    uint32_t tagHeader;  // CUST1
    uint32_t tagRoot;
    uint32_t firstLeaf;
    uint32_t secondLeaf;
    uint32_t otherHeader;  // OTHER, made after CUST1
    uint32_t otherRoot;
    uint32_t otherFirstLeaf;
};

// Takes the directory root from the file header at offset 0, then the tag list from ReadIndex. It
// assumes entry 0 is CUST1 and entry 1 is OTHER, and `at` throws if fewer than two tags are
// listed.
Layout layoutOf(const std::string& cdx) {
    File f;
    EXPECT_EQ(File::Open(cdx, false, f), 0);
    FileSource src(f);
    src.refresh();
    Layout l{};
    l.directoryRoot = ReadCdxHeader(src, 0).root;
    auto tags = ReadIndex(src);
    l.tagHeader = tags.at(0).headerOffset;
    l.tagRoot = tags.at(0).header.root;
    l.otherHeader = tags.at(1).headerOffset;
    l.otherRoot = tags.at(1).header.root;
    // CUST1's key length also serves the descent through OTHER, since both tags index LAST.
    uint16_t keyLength = tags.at(0).header.keyLength;
    uint8_t page[kPageSize];
    // Reads each page into `page` and stops when bit 2 of the first little-endian word is set.
    // Otherwise it follows the first entry's child pointer, which lies after the 12-byte node
    // header, the key and a 4-byte record number. With a 20-byte key, for example, the child
    // pointer is at 12 + 20 + 4 = 36.
    auto leftmostLeaf = [&](uint32_t off) {  // down the first children; the leaf stays in `page`
        for (;;) {
            src.read(off, page, kPageSize);
            if (bytes::GetLE16(page) & 2) return off;
            off = bytes::GetBE32(page + 12 + keyLength + 4);
        }
    };
    // OTHER is descended first so that CUST1's leaf is still in `page` when the sibling link is
    // read below. Swapping these two lines would set secondLeaf from OTHER's tree.
    l.otherFirstLeaf = leftmostLeaf(l.otherRoot);
    l.firstLeaf = leftmostLeaf(l.tagRoot);
    // Offset 8 of a leaf holds its right-sibling link as a little-endian offset, which is also
    // what the "leaf sibling loops back" case overwrites.
    l.secondLeaf = bytes::GetLE32(page + 8);
    return l;
}

// Sets the record number of entry `i` of the leaf at `leaf`, keeping its counts.
void setLeafRecno(std::vector<uint8_t>& b, uint32_t leaf, unsigned i, uint32_t recno) {
    // Byte 20 of the leaf header gives how many low bits of each packed little-endian entry hold
    // the record number, and byte 23 gives the entry size. Entries start at offset 24.
    const unsigned recBits = b[leaf + 20], entryBytes = b[leaf + 23];
    uint8_t* e = &b[leaf + 24 + i * entryBytes];
    uint64_t v = bytes::GetLEN(e, entryBytes);
    // Clears only the record-number bits and ORs in `recno` unmasked, so `recno` must fit in
    // recBits. For example, with recBits 12, v = 0x3005ABC and recno 5 become 0x3005005.
    v = (v & ~((uint64_t(1) << recBits) - 1)) | recno;
    bytes::PutLEN(e, v, entryBytes);
}

// Writes the tag directory at `root` anew, holding `entries` (name, header offset) as given.
void encodeDirectory(std::vector<uint8_t>& b, uint32_t root,
                     const std::vector<std::pair<std::string, uint32_t>>& entries) {
    // Directory entries carry header offsets where tag leaves carry record numbers. So the largest
    // offset is what ChooseLeafLayout needs to size that field.
    uint32_t maxOffset = 0;
    for (const auto& e : entries) maxOffset = std::max(maxOffset, e.second);
    LeafEncoder leaf(kTagNameLength, ChooseLeafLayout(maxOffset, kTagNameLength));
    for (const auto& [name, offset] : entries) {
        // Names are padded with spaces to the full name length. Entries go in the given order, so
        // the duplicate-name case depends on the encoder accepting two equal keys. A rejected add
        // ends the helper through ASSERT_TRUE.
        std::string key = name;
        key.resize(kTagNameLength, ' ');
        ASSERT_TRUE(leaf.add(reinterpret_cast<const uint8_t*>(key.data()), offset));
    }
    // The new root leaf has no siblings and overwrites the whole directory page, so the given
    // entries must fit in one page.
    std::memcpy(&b[root], leaf.finish(kAttrLeaf | kAttrRoot, kNoPage, kNoPage), kPageSize);
}

// Adds `delta` to the free-space count of the leaf at `leaf`.
void shiftLeafFree(std::vector<uint8_t>& b, uint32_t leaf, int delta) {
    // The free-space count is the little-endian word at offset 12. The cast wraps modulo 65536, so
    // 0 shifted by -1 becomes 65535.
    bytes::PutLE16(&b[leaf + 12], static_cast<uint16_t>(bytes::GetLE16(&b[leaf + 12]) + delta));
}

// `damage` edits a copy of the good index bytes in place, using offsets from the Layout of the
// undamaged file.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const Layout&)> damage;
    const char* reason;  // part of the error's detail; nullptr: the file is accepted
};

// CUST.dbf (3000 records) with tags CUST1 and OTHER on LAST, both written by the engine.
struct GoodPair {
    // `dir` must stay declared before `cdx`, because the default initializer of `cdx` calls
    // dir.file.
    TempDir dir;
    std::string table;
    std::string cdx = dir.file("CUST.cdx");
    std::vector<uint8_t> dbfBytes, cdxBytes;
    GoodPair() {
        std::vector<std::string> values;
        // 3000 records cycle through 400 values, so keys repeat and fill several leaves. Record 1
        // holds "Key0", as do records 401, 801 and so on.
        for (int i = 0; i < 3000; ++i) values.push_back("Key" + std::to_string(i % 400));
        table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
        EXPECT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
        EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
        EXPECT_TRUE(ORDCREATE("", "OTHER", "LAST", {}, false));
        // The bytes are captured only after DBCLOSEALL, so they hold what the engine left once
        // everything was closed.
        DBCLOSEALL();
        dbfBytes = engine_test::ReadFileBytes(table);
        cdxBytes = engine_test::ReadFileBytes(cdx);
    }
};

TEST(EngineDamage, DamagedIndexIsRefusedAndLeftUntouched) {
    const std::vector<DamageCase> cases = {
        {"cut in half", [](auto& b, auto&) { b.resize(b.size() / 2 / 512 * 512); }, "bad offset"},
        {"shorter than its header", [](auto& b, auto&) { b.resize(512); }, "bad offset"},
        {"not whole pages", [](auto& b, auto&) { b.resize(b.size() + 100); }, "whole number of 512-byte pages"},
        {"file header signature 0", [](auto& b, auto&) { b[15] = 0; }, "bad signature"},
        {"tag header signature 0", [](auto& b, auto& l) { b[l.tagHeader + 15] = 0; }, "bad signature"},
        {"tag options without the compact flag",
         [](auto& b, auto& l) { b[l.tagHeader + 14] = 0x40; }, "compact flag"},
        {"file header without the compound flag", [](auto& b, auto&) { b[14] = 0xA0; }, "compound flag"},
        {"directory root off a page boundary", [](auto& b, auto&) { bytes::PutLE32(&b[0], 1000); }, "root offset"},
        {"directory root beyond the end", [](auto& b, auto&) { bytes::PutLE32(&b[0], 0x7FFFFE00); }, "bad offset"},
        {"tag key length 0", [](auto& b, auto& l) { bytes::PutLE16(&b[l.tagHeader + 12], 0); }, "key length"},
        {"tag key length 241", [](auto& b, auto& l) { bytes::PutLE16(&b[l.tagHeader + 12], 241); }, "key length"},
        {"tag root into the file header", [](auto& b, auto& l) { bytes::PutLE32(&b[l.tagHeader], 512); }, "root offset"},
        {"tag root on the directory page",
         [](auto& b, auto& l) { bytes::PutLE32(&b[l.tagHeader], l.directoryRoot); }, "page used twice"},
        {"tag root on another tag's root",
         [](auto& b, auto& l) { bytes::PutLE32(&b[l.otherHeader], l.tagRoot); }, "page used twice"},
        {"tag root on another tag's header",
         [](auto& b, auto& l) { bytes::PutLE32(&b[l.tagHeader], l.otherHeader); }, "page used twice"},
        {"two tags with one header",
         [](auto& b, auto& l) { setLeafRecno(b, l.directoryRoot, 1, l.tagHeader); },
         "header on a page in use"},
        {"root not marked as root", [](auto& b, auto& l) { bytes::PutLE16(&b[l.tagRoot], 0); }, "not marked as root"},
        {"inner node marked as root",
         [](auto& b, auto& l) { bytes::PutLE16(&b[l.firstLeaf], 3); }, "inner node marked as root"},
        {"interior count too big", [](auto& b, auto& l) { bytes::PutLE16(&b[l.tagRoot + 2], 500); }, "too many keys"},
        {"interior key differs from its child's last key",
         [](auto& b, auto& l) { b[l.tagRoot + 12 + 3] = 'Z'; }, "parent entry differs"},
        {"interior record number differs from its child's",
         [](auto& b, auto& l) { bytes::PutBE32(&b[l.tagRoot + 12 + 20], 2999); }, "parent entry differs"},
        {"child pointing at its parent",
         [](auto& b, auto& l) { bytes::PutBE32(&b[l.tagRoot + 12 + 20 + 4], l.tagRoot); }, "page used twice"},
        {"two entries with the same child",
         [](auto& b, auto& l) { bytes::PutBE32(&b[l.tagRoot + 12 + 28 + 20 + 4], l.firstLeaf); }, "sibling links"},
        {"leaf sibling loops back",
         [](auto& b, auto& l) { bytes::PutLE32(&b[l.firstLeaf + 8], l.firstLeaf); }, "sibling links"},
        {"leaf keys out of order", [](auto& b, auto& l) { setLeafRecno(b, l.firstLeaf, 0, 2000); }, "out of order"},
        {"record number 0", [](auto& b, auto& l) { setLeafRecno(b, l.secondLeaf, 1, 0); }, "record number 0"},
        {"leaf count past the page", [](auto& b, auto& l) { bytes::PutLE16(&b[l.firstLeaf + 2], 400); }, "too many keys"},
        {"leaf entry size 0", [](auto& b, auto& l) { b[l.firstLeaf + 23] = 0; }, "entry size"},
        {"leaf trailing count past the key",
         [](auto& b, auto& l) { b[l.secondLeaf + 24 + 2] = 0xFF; }, "exceed the key length"},
        {"leaf as interior node", [](auto& b, auto& l) { bytes::PutLE16(&b[l.firstLeaf], 0); }, "interior node"},
        {"two tags with one name",
         [](auto& b, auto& l) {
             encodeDirectory(b, l.directoryRoot, {{"CUST1", l.tagHeader}, {"CUST1", l.otherHeader}});
         },
         "tag CUST1 is named twice in the tag directory"},
        {"leaf free-space count one too many",
         [](auto& b, auto& l) { shiftLeafFree(b, l.firstLeaf, 1); }, "free-space count disagrees"},
        {"leaf free-space count one too few in another tag",
         [](auto& b, auto& l) { shiftLeafFree(b, l.otherFirstLeaf, -1); }, "free-space count disagrees"},
        {"directory leaf free-space count 0",
         [](auto& b, auto& l) { bytes::PutLE16(&b[l.directoryRoot + 12], 0); }, "free-space count disagrees"},
        {"leaf record-number mask wider than its bits",
         [](auto& b, auto& l) { b[l.firstLeaf + 16] = 0xFF; }, "masks disagree with the bit widths"},
        {"leaf duplicate-count mask narrower than its bits",
         [](auto& b, auto& l) { b[l.secondLeaf + 18] >>= 1; }, "masks disagree with the bit widths"},
        {"leaf trailing-count mask wider than its bits in another tag",
         [](auto& b, auto& l) { b[l.otherFirstLeaf + 19] = uint8_t(b[l.otherFirstLeaf + 19] << 1 | 1); },
         "masks disagree with the bit widths"},
        {"directory leaf record-number mask 0",
         [](auto& b, auto& l) { bytes::PutLE32(&b[l.directoryRoot + 14], 0); },
         "masks disagree with the bit widths"},
        {"directory leaf count past the page",
         [](auto& b, auto& l) { bytes::PutLE16(&b[l.directoryRoot + 2], 300); }, "too many keys"},
        {"directory names a header beyond the end",
         [](auto& b, auto& l) { b[l.directoryRoot + 24 + 1] = 0x7F; }, "bad offset"},
        // What other programs may leave and we do not follow or use.
        {"free-page list -1 in a tag header",
         [](auto& b, auto& l) { bytes::PutLE32(&b[l.tagHeader + 4], 0xFFFFFFFF); }, nullptr},
        {"free-page list named in the file header",
         [](auto& b, auto& l) { bytes::PutLE32(&b[4], l.otherRoot); }, nullptr},
        {"unused pages at the end", [](auto& b, auto&) { b.resize(b.size() + 3 * 512, 0xEE); }, nullptr},
        {"reserved header bytes in use",
         [](auto& b, auto& l) { std::fill(&b[l.tagHeader + 16], &b[l.tagHeader + 100], 0x5A); }, nullptr},
    };
    // The pair and its layout are built once. Every case starts from copies of these bytes rather
    // than from the result of the previous case.
    GoodPair pair;
    const Layout layout = layoutOf(pair.cdx);
    engine_test::ScopedErrorHandler rec;
    auto& errors = rec.errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps the damage of earlier cases from piling up.
        std::vector<uint8_t> bad = pair.cdxBytes;
        c.damage(bad, layout);
        // The table is rewritten each case, so every case starts from the same table bytes.
        engine_test::WriteFileBytes(pair.table, pair.dbfBytes);
        // Accepted cases rebuild CUST1 over the odd file. The rebuilt keys must then equal OTHER's
        // keys, since both tags index LAST.
        if (!c.reason) {
            engine_test::WriteFileBytes(pair.cdx, bad);
            errors.clear();
            EXPECT_TRUE(DBUSEAREA(true, "", pair.table, "CUST", true, false));
            EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
            DBCLOSEALL();
            // gtest evaluates the streamed detail only when the expectation fails, so errors[0] is
            // read only when an error exists.
            EXPECT_TRUE(errors.empty()) << errors[0].detail;
            EXPECT_EQ(engine_test::ReadTagKeys(pair.cdx, "CUST1"),
                      engine_test::ReadTagKeys(pair.cdx, "OTHER"));
            continue;
        }
        // If ASSERT_EQ fails, it returns from this lambda only, and the loop goes on to the next
        // case. The byte comparisons check that neither the refused index nor the table was
        // written.
        auto expectRefusal = [&] {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].description, "Index file is damaged");
            EXPECT_EQ(errors[0].args, std::vector<std::string>{pair.cdx});
            EXPECT_NE(errors[0].detail.find(c.reason), std::string::npos) << errors[0].detail;
            EXPECT_TRUE(engine_test::ReadFileBytes(pair.cdx) == bad);
            EXPECT_TRUE(engine_test::ReadFileBytes(pair.table) == pair.dbfBytes);
        };
        // Damaged while the table is open: the rebuild refuses before writing.
        engine_test::WriteFileBytes(pair.cdx, pair.cdxBytes);
        errors.clear();
        ASSERT_TRUE(DBUSEAREA(true, "", pair.table, "CUST", true, false));
        engine_test::WriteFileBytes(pair.cdx, bad);
        EXPECT_FALSE(ORDCREATE("", "CUST1", "LAST", {}, false));
        expectRefusal();
        DBCLOSEALL();
        // Damaged before the open: the open fails, NETERR clear.
        errors.clear();
        // This time the damaged index is on disk before the open, so the open itself must fail,
        // with NETERR staying false.
        EXPECT_FALSE(DBUSEAREA(true, "", pair.table, "CUST", true, false));
        EXPECT_FALSE(NETERR());
        expectRefusal();
        DBCLOSEALL();  // should the open have been let through
    }
}

// Reads of the index take `delay` each, as on a slow network share.
class SlowReads : public FileLayer {
public:
    // The delay comes before every ReadAt routed through this layer, which widens the gaps between
    // page reads while another process writes.
    explicit SlowReads(std::chrono::microseconds delay) : delay_(delay) {}
    ssize_t ReadAt(int fd, void* buf, size_t n, uint64_t offset) override {
        std::this_thread::sleep_for(delay_);
        return FileLayer::ReadAt(fd, buf, n, offset);
    }

private:
    std::chrono::microseconds delay_;
};

// Another process that rebuilds CUST1 of `pair` from changing start records until it
// is ended: each tree differs, and the pages of each replaced tree are reused by the
// next. Every tree starts with a record holding "Key0".
class Rebuilder {
public:
    // The parent gets the child's pid and returns at once. The child opens the table under the
    // alias OTHER and rebuilds without end. Start records run 1 + (n * 37 % 1000): n = 0 gives 1,
    // n = 1 gives 38, n = 27 gives 1000, n = 28 gives 37.
    explicit Rebuilder(const GoodPair& pair) : pid_(::fork()) {
        if (pid_ != 0) return;
        try {
            DBUSEAREA(true, "", pair.table, "OTHER", true, false);
            for (uint32_t n = 0;; ++n) {
                OrderConditions cond;
                cond.startRecord = 1 + n * 37 % 1000;
                ORDCONDSET(cond);
                ORDCREATE("", "CUST1", "LAST", {}, false);
            }
        } catch (...) {
        }
        ::_exit(1);
    }
    ~Rebuilder() { stop(); }
    Rebuilder(const Rebuilder&) = delete;
    Rebuilder& operator=(const Rebuilder&) = delete;

    // Ends the process; false when it had ended by itself.
    bool stop() {
        // pid_ is set to -1 after the first stop, so the destructor's later call returns at once.
        if (pid_ <= 0) return true;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // This is true only when a signal ended the child, which is the SIGKILL sent just above.
        // An earlier _exit(1) gives false.
        return WIFSIGNALED(status);
    }

private:
    pid_t pid_;
};

// Reads of a sound index, each with 1 ms reads while another process keeps rebuilding
// CUST1: they must neither refuse the file nor read a tree while it is being replaced.
TEST(EngineDamage, HealthyIndexIsNeverRefusedWhileAnotherProgramRebuildsIt) {
    struct ReadCase {
        const char* name;
        std::function<void(const GoodPair&)> read;
    };
    const std::vector<ReadCase> cases = {
        {"open",
         [](const GoodPair& pair) {
             // Each open reads the index headers again under the slow reads, giving twelve chances
             // to meet a tree being replaced.
             for (int i = 0; i < 12; ++i) {
                 EXPECT_TRUE(DBUSEAREA(true, "", pair.table, "CUST", true, false));
                 DBCLOSEALL();
             }
         }},
        {"go to the top",
         [](const GoodPair& pair) {
             ASSERT_TRUE(DBUSEAREA(true, "", pair.table, "CUST", true, false));
             // The smallest key in either tag is "Key0" padded with spaces, since no other value
             // starts with "Key0" followed by a space. The test checks "Key0 " with the space so
             // that "Key00" through "Key09" cannot match.
             DBSETORDER(1);
             for (int i = 0; i < 100; ++i) {
                 DBGOTOP();
                 EXPECT_EQ(FIELDGET("LAST").substr(0, 5), "Key0 ") << "record " << RECNO();
             }
             DBCLOSEALL();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh pair and rebuilder. The rebuilder is destroyed before the pair,
        // so the child is killed before its directory is removed.
        GoodPair pair;
        Rebuilder rebuilder(pair);
        engine_test::ScopedErrorHandler rec;
        {
            // The slow layer is active only inside this block. `scoped` is destroyed before
            // `slow`, so the layer is removed before its object goes away and before the error
            // check.
            SlowReads slow(std::chrono::milliseconds(1));
            engine_test::ScopedFileLayer scoped(&slow);
            c.read(pair);
        }
        // True means the child was still rebuilding when killed, so the reads really overlapped
        // rebuilds.
        EXPECT_TRUE(rebuilder.stop()) << "the rebuilding process ended by itself";
        // Any recorded error fails the case with its description and detail.
        for (const auto& e : rec.errors) ADD_FAILURE() << e.description << ": " << e.detail;
    }
}

TEST(EngineDamage, DamagedTableIsRefusedWhatOthersWriteIsAccepted) {
    using Bytes = std::vector<uint8_t>;
    // LAST C 20, BORN D 8, PAID N 8.2: header 32 + 3 * 32 + 1 = 129, records 37 bytes.
    struct TableCase {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* reason;  // nullptr: accepted
        // This is the record count an accepted case must report. Cases that end with fewer whole
        // records override it.
        uint32_t records = 2;
    };
    const std::vector<TableCase> cases = {
        {"empty file", [](Bytes& b) { b.clear(); }, "shorter than a table header"},
        {"unknown type byte", [](Bytes& b) { b[0] = 0x47; }, "unknown file type"},
        {"header length below one field", [](Bytes& b) { bytes::PutLE16(&b[8], 40); }, "header length too small"},
        {"header length beyond the file", [](Bytes& b) { bytes::PutLE16(&b[8], 60000); }, "beyond the end"},
        {"header length cuts off a descriptor", [](Bytes& b) { bytes::PutLE16(&b[8], 129 - 32); },
         "cuts off a field descriptor"},
        {"record length 0", [](Bytes& b) { bytes::PutLE16(&b[10], 0); }, "record length too small"},
        {"record length above 1 + the fields", [](Bytes& b) { bytes::PutLE16(&b[10], 40); },
         "is not 1 + the fields' lengths"},
        {"record length below 1 + the fields", [](Bytes& b) { bytes::PutLE16(&b[10], 36); },
         "longer than the record length"},
        {"field longer than the record", [](Bytes& b) { b[32 + 16] = 200; }, "longer than the record"},
        {"field of length 0", [](Bytes& b) { b[32 + 16] = 0; }, "has length 0"},
        {"date of length 9", [](Bytes& b) { b[64 + 16] = 9; }, "BORN of type D must have length 8"},
        {"numeric with more decimals than digits", [](Bytes& b) { b[96 + 17] = 8; }, "too many decimals"},
        {"nameless field", [](Bytes& b) { b[32] = 0; }, "bad field name"},
        {"unknown field type", [](Bytes& b) { b[32 + 11] = 'Z'; }, "unknown type of field LAST"},
        // Decided from the format: the record count comes from the file size, whole records.
        {"stored record count disagrees with the file", [](Bytes& b) { bytes::PutLE32(&b[4], 999); }, nullptr},
        {"last record cut short", [](Bytes& b) { b.resize(b.size() - 10); }, nullptr, 1},
        {"no end mark where the header has no room",
         [](Bytes& b) {
             // Byte 128 is the last header byte, after the three descriptors. Erasing it and
             // setting the header length to 128 leaves the descriptors filling the header with no
             // end mark, and the records now start at 128.
             b.erase(b.begin() + 128);
             bytes::PutLE16(&b[8], 128);
         },
         nullptr},
    };
    TempDir dir;
    std::string table = engine_test::WriteTable(
        dir.path(), "CUST.dbf", {{"LAST", 'C', 20}, {"BORN", 'D', 8}, {"PAID", 'N', 8}},
        {{"Smith", "19700101", "   12.50"}, {"Adams", "19800202", "    1.00"}});
    Bytes good = engine_test::ReadFileBytes(table);
    // BORN's decimals are set to 0 and PAID's to 2, making PAID the 8.2 numeric that the size
    // comment assumes.
    good[64 + 17] = 0;
    good[96 + 17] = 2;
    engine_test::ScopedErrorHandler rec;
    auto& errors = rec.errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        c.damage(bad);
        // The damaged table replaces the previous one on disk before the open.
        engine_test::WriteFileBytes(table, bad);
        errors.clear();
        const bool opened = DBUSEAREA(true, "", table, "CUST", true, false);
        if (!c.reason) {
            ASSERT_TRUE(opened);
            // As in the index test, the streamed detail is read only on failure, when errors is
            // non-empty.
            EXPECT_TRUE(errors.empty()) << errors[0].detail;
            // Accepted cases show the count coming from whole records. Cutting 10 bytes from 129 +
            // 2 * 37 = 203 data bytes leaves one whole 37-byte record, while a stored count of 999
            // still yields 2.
            EXPECT_EQ(RECCOUNT(), c.records);
            DBGOTOP();
            // The first record's PAID must read back exactly. This checks that records are found
            // at the header length, including when the header is 128 bytes.
            EXPECT_EQ(FIELDGET("PAID"), "   12.50");
            DBCLOSEALL();
            continue;
        }
        EXPECT_FALSE(opened);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].description, "File is not a table");
        EXPECT_EQ(errors[0].args, std::vector<std::string>{table});
        EXPECT_NE(errors[0].detail.find(c.reason), std::string::npos) << errors[0].detail;
        // The refused table must still hold exactly the damaged bytes, so the open wrote nothing
        // to it.
        EXPECT_TRUE(engine_test::ReadFileBytes(table) == bad);
    }
}

}  // namespace
