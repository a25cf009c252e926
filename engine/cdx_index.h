// One open of a compound index (.cdx): its validated tag directory, and the writing of
// a tag so that a crash at any moment leaves every tag whole (the old tree or the new).
//
// Writing a tag, under the writer lock (byte 0x7FFFFFFE of the .cdx, waiting):
//   1. re-read and validate the whole file; mark every page a live tag, the tag
//      directory or a header uses;
//   2. write the new tree into the other pages (pages of replaced trees are reused;
//      the file grows only when they run out), and for a new tag its header after all
//      pages in use and a new directory tree;
//   3. flush to disk; then switch the one pointer that makes the new tree live (the
//      tag header's root for a replaced tag, the compound header's directory root for
//      a new one) and bump that header's change counter; flush again.
// When a header carries a free-page list (kept by another program), nothing is reused
// and new pages only go at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cdx_header.h"
#include "engine/dbf_table.h"
#include "engine/file_layer.h"
#include "engine/page_source.h"
#include "engine/tag_builder.h"

namespace engine {

class FileSource : public PageSource {
public:
    explicit FileSource(const File& file) : file_(file) {}
    uint64_t size() const override { return size_; }
    void read(uint64_t offset, uint8_t* buf, size_t n) const override;
    const std::string& name() const override { return file_.name(); }
    void refresh() { size_ = file_.size(); }

private:
    const File& file_;
    uint64_t size_ = 0;
};

class MemorySource : public PageSource {
public:
    MemorySource(const uint8_t* data, size_t size, std::string name)
        : data_(data), size_(size), name_(std::move(name)) {}
    uint64_t size() const override { return size_; }
    void read(uint64_t offset, uint8_t* buf, size_t n) const override;
    const std::string& name() const override { return name_; }

private:
    const uint8_t* data_;
    size_t size_;
    std::string name_;
};

struct TagInfo {
    std::string name;  // upper case, no padding
    uint32_t headerOffset = 0;
    CdxHeader header;
};

// Reads and validates a whole index held in `src`: headers, directory (each tag named
// once) and every tag's tree. Returns the tags in creation order (header offset
// order). Adds every page in use (headers, directory, trees) to `pages` when given.
// Without `walkTrees` only the headers and the directory are read and checked.
std::vector<TagInfo> ReadIndex(const PageSource& src, std::vector<uint32_t>* pages = nullptr,
                               bool walkTrees = true);

// Fills a tag: called once with the builder, feeds it every key in order.
using TagFiller = std::function<void(TagBuilder&)>;

struct TagWriteStats {
    uint64_t leaves = 0;
    uint64_t leafFreeBytes = 0;
};

class CdxIndex {
public:
    CdxIndex();
    ~CdxIndex();
    CdxIndex(const CdxIndex&) = delete;
    CdxIndex& operator=(const CdxIndex&) = delete;

    // Opens an existing index in the table's share mode and validates it.
    OpenOutcome open(const std::string& path, bool shared);
    // Creates `path` holding the one tag `name` (as writeTag writes it), then opens it.
    // The file is written whole and flushed under a temporary name (index_temp_file.h),
    // then linked into place: others, and what a crash leaves, see no index or one with
    // the whole tag. The link never replaces a file: when another program created
    // `path` meanwhile, the tag is written into theirs. Refused: `path` cannot be opened
    // in the share mode now, though it is in place.
    OpenOutcome create(const std::string& path, bool shared, const std::string& name,
                       const std::string& keyExpr, uint16_t keyLength, uint32_t maxRecno,
                       const TagFiller& fill);

    const std::string& path() const { return file_.name(); }
    const std::vector<TagInfo>& tags() const { return tags_; }
    const PageSource& source() const { return source_; }
    void refresh() { source_.refresh(); }  // others may have grown the file

    // Re-reads the headers and the tag directory, which another program may have
    // switched to new trees since. Call it holding a ReadLock.
    void reloadHeaders() { reload(false); }

    // A read lock on the writer lock byte, waiting till no writer holds it: while it
    // is held nobody switches a tree or reuses the pages of a replaced one, so the
    // trees the headers name can be read safely.
    class ReadLock {
    public:
        explicit ReadLock(CdxIndex& index);
        ~ReadLock();
        ReadLock(const ReadLock&) = delete;
        ReadLock& operator=(const ReadLock&) = delete;

    private:
        File& file_;
    };

    // Writes tag `name` (replacing a same-named one in place of its header).
    TagWriteStats writeTag(const std::string& name, const std::string& keyExpr,
                           uint16_t keyLength, uint32_t maxRecno, const TagFiller& fill);

private:
    void reload(bool walkTrees);
    OpenOutcome openFile(const std::string& path, bool shared, bool walkTrees);
    void writeEmptyIndex();
    // writeTag's work, the writer lock held.
    TagWriteStats writeTagLocked(const std::string& name, const std::string& keyExpr,
                                 uint16_t keyLength, uint32_t maxRecno, const TagFiller& fill);

    File file_;
    FileSource source_;
    std::vector<TagInfo> tags_;
};

// Test and tool helpers: every (key, record number) of a tag in order, and the tag
// names in creation order, of the index file at `path` (opened without locks).
std::vector<std::pair<std::string, uint32_t>> ReadAllTagKeys(const std::string& path,
                                                             const std::string& tag);
std::vector<std::string> ReadAllTagNames(const std::string& path);

}  // namespace engine
