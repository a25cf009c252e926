/*
 * Reads and writes a compound .cdx index. ReadIndex checks the compound header and the tag
 * directory, gives every page at most one owner, and returns the tags in header-offset order.
 * CdxIndex keeps that list and reloads it under a read lock on the writer byte. Writing a tag
 * takes the writer byte, rereads the file, builds the new tree on unused or appended pages through
 * FreePageAllocator and BatchingSink, and syncs. Only then does it overwrite one header in place
 * and sync again. create builds a temporary file and links it to the final name.
 */
#include "engine/cdx_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "engine/byte_order.h"
#include "engine/cdx_leaf.h"
#include "engine/failure.h"
#include "engine/index_temp_file.h"
#include "engine/tag_reader.h"

namespace engine {
namespace {

// Because each page adds 512 bytes and the check runs before the insert, one write carries at most
// 1 MiB (2048 pages).
constexpr size_t kWriteBatch = 1 << 20;

// Directory keys are 10 bytes padded with spaces or NULs, so "NAME" plus six spaces gives "NAME",
// and an all-padding key gives "".
std::string trimTagName(const uint8_t* key) {
    size_t n = kTagNameLength;
    while (n > 0 && (key[n - 1] == ' ' || key[n - 1] == 0)) --n;
    return std::string(reinterpret_cast<const char*>(key), n);
}

// Pages nobody uses first (ascending), then new pages at the end of the file.
class FreePageAllocator : public PageAllocator {
public:
    // `free` holds unused page offsets in ascending order. `end` is the page-rounded file size,
    // where appended pages begin.
    FreePageAllocator(std::vector<uint32_t> free, uint64_t end)
        : free_(std::move(free)), end_(end) {}
    // Every listed free page is handed out before the file grows. Offsets are 32-bit, so growing
    // past 4 GiB fails instead.
    uint32_t allocate() override {
        if (next_ < free_.size()) return free_[next_++];
        if (end_ + kPageSize > 0xFFFFFFFFull) FailArgument("index file would exceed 4 GiB", "");
        uint32_t off = static_cast<uint32_t>(end_);
        end_ += kPageSize;
        return off;
    }
    // Two adjacent pages after every page in use: a new tag's header, so that header
    // offsets keep the order in which tags were created.
    uint32_t allocateHeader() {
        // A header needs two adjacent pages, so it is always appended and never placed on free
        // pages.
        if (end_ + kHeaderSize > 0xFFFFFFFFull) FailArgument("index file would exceed 4 GiB", "");
        uint32_t off = static_cast<uint32_t>(end_);
        end_ += kHeaderSize;
        return off;
    }

private:
    std::vector<uint32_t> free_;
    size_t next_ = 0;
    // A 64-bit end keeps the 4 GiB checks from wrapping.
    uint64_t end_;
};

// Gathers pages with consecutive offsets into one write.
class BatchingSink : public PageSink {
public:
    explicit BatchingSink(File& file) : file_(file) { buf_.reserve(kWriteBatch); }
    // A page joins the buffer only if it continues the run at start_ + buffered bytes. Otherwise,
    // or once 1 MiB is held, the buffer is written first. For pages at 2048, 2560 and 4096, the
    // first two go out as one 1024-byte write when 4096 arrives.
    void write(uint32_t offset, const uint8_t* page) override {
        if (!buf_.empty() && (offset != start_ + buf_.size() || buf_.size() >= kWriteBatch))
            flush();
        if (buf_.empty()) start_ = offset;
        buf_.insert(buf_.end(), page, page + kPageSize);
    }
    // Pages still buffered reach the file only here, so this must follow the last write.
    void flush() {
        if (!buf_.empty()) file_.writeExact(buf_.data(), buf_.size(), start_);
        buf_.clear();
    }

private:
    File& file_;
    std::vector<uint8_t> buf_;
    uint64_t start_ = 0;
};

struct DirectoryEntry {
    std::string name;
    uint32_t offset;
};

// The directory is itself a tag tree whose record numbers are tag header offsets. Walking it adds
// its nodes to `pages` and `claimed`.
std::vector<DirectoryEntry> readDirectory(const PageSource& src, const CdxHeader& compound,
                                          std::vector<uint32_t>* pages,
                                          std::vector<bool>* claimed = nullptr) {
    std::vector<DirectoryEntry> entries;
    WalkTag(
        src, compound, pages,
        [&](const uint8_t* key, uint32_t recno) { entries.push_back({trimTagName(key), recno}); },
        claimed);
    return entries;
}

// A size that is not a whole number of pages, a missing compound flag, or a key length other than
// 10 each fail as damage.
CdxHeader readCompoundHeader(const PageSource& src) {
    if (src.size() % kPageSize != 0)
        FailDamagedIndex(src.name(), "file size " + std::to_string(src.size()) +
                                         " is not a whole number of 512-byte pages");
    CdxHeader h = ReadCdxHeader(src, 0);
    if ((h.options & kOptionCompound) == 0)
        FailDamagedIndex(src.name(), "the file header lacks the compound flag");
    if (h.keyLength != kTagNameLength)
        FailDamagedIndex(src.name(), "the tag directory's key length is not 10");
    return h;
}

}  // namespace

void FileSource::read(uint64_t offset, uint8_t* buf, size_t n) const {
    file_.readExact(buf, n, offset);
}

void MemorySource::read(uint64_t offset, uint8_t* buf, size_t n) const {
    std::memcpy(buf, data_ + offset, n);
}

// `pages` receives the offset of every page in use. With walkTrees false, only the headers and the
// directory are checked, not the tags' trees.
std::vector<TagInfo> ReadIndex(const PageSource& src, std::vector<uint32_t>* pages,
                               bool walkTrees) {
    CdxHeader compound = readCompoundHeader(src);
    // Every page belongs to one part of the file at most: the file header, the
    // directory, a tag's header or one node of one tag's tree.
    std::vector<bool> claimed(src.size() / kPageSize, false);
    // The compound header occupies pages 0 and 1.
    claimed[0] = claimed[1] = true;
    if (pages) pages->insert(pages->end(), {0u, kPageSize});
    std::vector<TagInfo> tags;
    std::set<std::string> names;
    for (const auto& e : readDirectory(src, compound, pages, &claimed)) {
        // Tags are found by name: of two with one name, one would be out of reach.
        if (!names.insert(e.name).second)
            FailDamagedIndex(src.name(), "tag " + e.name + " is named twice in the tag directory");
        if (e.offset < kHeaderSize)
            FailDamagedIndex(src.name(), "tag " + e.name + " has its header inside the file header");
        TagInfo t;
        t.name = e.name;
        t.headerOffset = e.offset;
        t.header = ReadCdxHeader(src, e.offset);
        const size_t page = e.offset / kPageSize;
        if (claimed[page] || claimed[page + 1])
            FailDamagedIndex(src.name(), "tag " + e.name + " has its header on a page in use");
        claimed[page] = claimed[page + 1] = true;
        tags.push_back(std::move(t));
    }
    // Headers are always appended, so header-offset order is the order in which tags were created.
    std::sort(tags.begin(), tags.end(),
              [](const TagInfo& a, const TagInfo& b) { return a.headerOffset < b.headerOffset; });
    for (const auto& t : tags) {
        if (pages) pages->insert(pages->end(), {t.headerOffset, t.headerOffset + kPageSize});
        if (!walkTrees) continue;
        try {
            WalkTag(src, t.header, pages, nullptr, &claimed);
        } catch (Failure& f) {
            f.error().detail = "tag " + t.name + ": " + f.error().detail;
            throw;
        }
    }
    return tags;
}

// source_ is bound to the member file_, so it follows each file that open moves into file_.
CdxIndex::CdxIndex() : source_(file_) {}

// The read lock on the writer byte lasts as long as the ReadLock object. The destructor swallows
// unlock errors, since a throwing destructor would terminate the program during unwinding.
CdxIndex::ReadLock::ReadLock(CdxIndex& index) : file_(index.file_) {
    file_.waitLock(kWriterLockByte, 1, LockKind::Read);
}

CdxIndex::ReadLock::~ReadLock() {
    try {
        file_.unlock(kWriterLockByte, 1);
    } catch (...) {
    }
}
CdxIndex::~CdxIndex() = default;

void CdxIndex::reload(bool walkTrees) {
    source_.refresh();
    tags_ = ReadIndex(source_, nullptr, walkTrees);
}

OpenOutcome CdxIndex::open(const std::string& path, bool shared) {
    return openFile(path, shared, true);
}

// On Refused, file_ keeps its previous value; it is replaced only after the share lock succeeds.
OpenOutcome CdxIndex::openFile(const std::string& path, bool shared, bool walkTrees) {
    File f;
    if (OpenShareLocked(path, shared, f) == OpenOutcome::Refused) return OpenOutcome::Refused;
    file_ = std::move(f);
    // A writer elsewhere may be between switching a tree and reusing the pages of the
    // old one: judged meanwhile, a sound file could look damaged.
    ReadLock lock(*this);
    reload(walkTrees);
    return OpenOutcome::Opened;
}

namespace {

// Named as the index the user knows; the temporary name only as a note for the log.
[[noreturn]] void failCreate(const std::string& path, const std::string& temp, int err) {
    try {
        FailIo(path, "cannot create the index file", err);
    } catch (Failure& f) {
        f.error().note = "temporary file " + temp;
        throw;
    }
}

}  // namespace

OpenOutcome CdxIndex::create(const std::string& path, bool shared, const std::string& name,
                             const std::string& keyExpr, uint16_t keyLength, uint32_t maxRecno,
                             const TagFiller& fill) {
    RemoveDeadTemporaryIndexes(path);
    std::string temp;
    auto discard = [&] {
        if (!file_.isOpen()) return;  // not created: the name may be another's
        Files().Unlink(temp);
        file_.close();
    };
    try {
        // A failure to create the file is reported under the user's path, with the temporary name
        // given as a note.
        if (int err = CreateTemporaryIndex(path, file_, temp); err != 0) failCreate(path, temp, err);
        writeEmptyIndex();
        writeTagLocked(name, keyExpr, keyLength, maxRecno, fill);  // flushed to disk
    } catch (Failure& failure) {
        discard();
        // Failures that name only the temporary file are renamed to the user's path, so the user
        // sees the index they asked for.
        if (failure.error().args == std::vector<std::string>{temp}) {
            failure.error().args = {path};
            failure.error().note = "temporary file " + temp;
        }
        throw;
    } catch (...) {
        discard();
        throw;
    }
    // errno is saved at once because the Unlink that follows may change it. The temporary name is
    // removed either way: after a successful link, the final name keeps the data, and on EEXIST
    // the open file_ still holds it.
    int linked = Files().Link(temp, path);
    int linkErr = errno;
    Files().Unlink(temp);
    if (linked != 0 && linkErr != EEXIST) {
        file_.close();
        failCreate(path, temp, linkErr);
    }
    // Syncing the folder makes the new name durable. A path with no slash means the current
    // folder.
    size_t slash = path.find_last_of('/');
    Files().SyncFolder(slash == std::string::npos ? "." : path.substr(0, slash));
    if (linked == 0) {
        file_.close();  // its lock goes with it: the temporary name is gone
        return openFile(path, shared, false);  // its tree was written just now
    }
    // Another program created the index meanwhile: the tag goes into theirs, its keys
    // read back from the file written here, as the table's were read once only.
    File ours = std::move(file_);
    FileSource written(ours);
    written.refresh();
    // tags_ was loaded from the temporary file by writeTagLocked's reload, and that file holds
    // only this tag. The header is copied here because open replaces tags_.
    const CdxHeader tag = tags_.front().header;
    if (open(path, shared) == OpenOutcome::Refused) return OpenOutcome::Refused;
    writeTag(name, keyExpr, keyLength, maxRecno, [&](TagBuilder& builder) {
        WalkTag(written, tag, nullptr,
                [&](const uint8_t* key, uint32_t recno) { builder.add(key, recno); });
    });
    return OpenOutcome::Opened;
}

// A compound header and an empty tag directory: one root leaf without keys.
void CdxIndex::writeEmptyIndex() {
    std::vector<uint8_t> bytes(kHeaderSize + kPageSize, 0);
    CdxHeader h;
    h.root = kHeaderSize;
    h.keyLength = kTagNameLength;
    h.options = kOptionsCompound;
    EncodeCdxHeader(h, bytes.data());
    LeafEncoder leaf(kTagNameLength, ChooseLeafLayout(kHeaderSize, kTagNameLength));
    std::memcpy(bytes.data() + kHeaderSize, leaf.finish(kAttrLeaf | kAttrRoot, kNoPage, kNoPage),
                kPageSize);
    file_.writeExact(bytes.data(), bytes.size(), 0);
}

TagWriteStats CdxIndex::writeTag(const std::string& name, const std::string& keyExpr,
                                 uint16_t keyLength, uint32_t maxRecno, const TagFiller& fill) {
    // The writer byte is waited for and held for the whole write. Unlocker releases it on every
    // exit, including exceptions.
    file_.waitLock(kWriterLockByte, 1);
    struct Unlocker {
        File& f;
        ~Unlocker() {
            try {
                f.unlock(kWriterLockByte, 1);
            } catch (...) {
            }
        }
    } unlocker{file_};
    return writeTagLocked(name, keyExpr, keyLength, maxRecno, fill);
}

TagWriteStats CdxIndex::writeTagLocked(const std::string& name, const std::string& keyExpr,
                                       uint16_t keyLength, uint32_t maxRecno,
                                       const TagFiller& fill) {
    // 1. The file as it is now, others' changes included; every page in use.
    source_.refresh();
    std::vector<uint32_t> used;
    std::vector<TagInfo> current = ReadIndex(source_, &used);
    CdxHeader compound = readCompoundHeader(source_);
    std::vector<DirectoryEntry> dir;
    // If the compound header or any tag records a free list, pages the walk did not reach are left
    // alone, and only appended pages are used.
    bool appendOnly = compound.hasFreeList();
    const TagInfo* existing = nullptr;
    for (const auto& t : current) {
        dir.push_back({t.name, t.headerOffset});
        if (t.header.hasFreeList()) appendOnly = true;
        if (t.name == name) existing = &t;
    }
    // readCompoundHeader already rejected partial pages, so the rounding leaves the size unchanged
    // here.
    uint64_t end = (source_.size() + kPageSize - 1) / kPageSize * kPageSize;
    std::vector<uint32_t> freePages;
    if (!appendOnly) {
        std::vector<bool> inUse(end / kPageSize, false);
        for (uint32_t p : used) inUse[p / kPageSize] = true;
        // The scan starts at page 2, past the compound header.
        for (uint64_t i = 2; i < source_.size() / kPageSize; ++i)
            if (!inUse[i]) freePages.push_back(static_cast<uint32_t>(i * kPageSize));
    }
    FreePageAllocator pages(std::move(freePages), end);
    BatchingSink sink(file_);

    // 2. The new tree, and for a new tag its header and a new directory.
    TagBuilder builder(keyLength, maxRecno, pages, sink);
    fill(builder);
    uint32_t root = builder.finish();

    CdxHeader tag;
    tag.root = root;
    tag.keyLength = keyLength;
    tag.options = kOptionsTag;
    tag.keyExpr = keyExpr;
    uint8_t header[kHeaderSize];
    uint32_t switchOffset;
    size_t switchLength;
    // For a tag that already exists, its header is rewritten in place with counter + 1 and the
    // directory is left unchanged. The old tree's pages become unreached and can be reused by a
    // later write.
    if (existing) {
        tag.counter = existing->header.counter + 1;
        EncodeCdxHeader(tag, header);
        switchOffset = existing->headerOffset;
        switchLength = kHeaderSize;
    } else {
        uint32_t headerOffset = pages.allocateHeader();
        EncodeCdxHeader(tag, header);
        sink.write(headerOffset, header);
        sink.write(headerOffset + kPageSize, header + kPageSize);
        dir.push_back({name, headerOffset});
        std::sort(dir.begin(), dir.end(),
                  [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
        uint32_t maxOffset = 0;
        for (const auto& e : dir) maxOffset = std::max(maxOffset, e.offset);
        TagBuilder dirBuilder(kTagNameLength, maxOffset, pages, sink);
        for (const auto& e : dir) {
            uint8_t key[kTagNameLength];
            std::memset(key, ' ', sizeof key);
            std::memcpy(key, e.name.data(), std::min<size_t>(e.name.size(), kTagNameLength));
            dirBuilder.add(key, e.offset);
        }
        compound.root = dirBuilder.finish();
        compound.counter += 1;
        EncodeCdxHeader(compound, header);
        switchOffset = 0;
        switchLength = kPageSize;  // the expression page of the compound header stays
    }
    // Flushing before the sync puts every new page in the file before anything points to them.
    sink.flush();

    // 3. Durable new pages first, then the switch.
    file_.sync();
    // Until this write, every page reachable from the old headers is untouched, so a failure up to
    // here leaves the previous index intact.
    file_.writeExact(header, switchLength, switchOffset);
    file_.sync();

    reload(false);  // the trees were checked before the write or written just now
    return {builder.leafCount(), builder.leafFreeBytes()};
}

// Opens the file, checks it fully through ReadIndex, and returns the named tag's keys in tree
// order, each exactly keyLength bytes. An unknown tag fails as an argument error.
std::vector<std::pair<std::string, uint32_t>> ReadAllTagKeys(const std::string& path,
                                                             const std::string& tag) {
    File f;
    int err = File::Open(path, false, f);
    if (err != 0) FailIo(path, "cannot open", err);
    FileSource src(f);
    src.refresh();
    for (const auto& t : ReadIndex(src)) {
        if (t.name != tag) continue;
        std::vector<std::pair<std::string, uint32_t>> keys;
        WalkTag(src, t.header, nullptr, [&](const uint8_t* key, uint32_t recno) {
            keys.emplace_back(std::string(reinterpret_cast<const char*>(key), t.header.keyLength),
                              recno);
        });
        return keys;
    }
    FailArgument("no such tag", tag);
}

// Names come back in header-offset order, which is the order the tags were created.
std::vector<std::string> ReadAllTagNames(const std::string& path) {
    File f;
    int err = File::Open(path, false, f);
    if (err != 0) FailIo(path, "cannot open", err);
    FileSource src(f);
    src.refresh();
    std::vector<std::string> names;
    for (const auto& t : ReadIndex(src)) names.push_back(t.name);
    return names;
}

}  // namespace engine
