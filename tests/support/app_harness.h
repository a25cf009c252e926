// Test helpers for the program's own layer (app/): a program folder in a temporary
// place, the stand-in resource library that records which pictures were asked for,
// and independent readers of what the program wrote.
#pragma once

#include <string>
#include <vector>

namespace app_test {

// The application object the kit's widgets need (created once, kept for the process).
void EnsureApplication();

// The stand-in resource library (tests/app/app_test_vorbtn.c) copied to `file` and
// made the kit's resource module for the lifetime of the object; `lookups()` lists the
// bitmap names asked for since it was loaded or since the last `clear()`, in order.
// The kit finds a loaded library again by its base name, so one FrameLog at a time.
class FrameLog {
public:
    // `library` is the built stand-in (with or without the registration export).
    FrameLog(const std::string& library, const std::string& file);
    ~FrameLog();  // releases the resource module
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    std::vector<std::string> lookups() const;
    void clear();

private:
    void* handle_ = nullptr;
};

// Header byte 28 of a table (bit 0: a production index exists).
int TableFlags(const std::string& dbf);

// Record numbers of tag `tag` in key order as /usr/bin/index_dump (a reader written
// by others) lists them; `ok` false when the tool failed.
std::vector<long> DumpTagRecords(const std::string& cdx, const std::string& tag, bool* ok);

// Copies a folder tree.
void CopyTree(const std::string& from, const std::string& to);

}  // namespace app_test
