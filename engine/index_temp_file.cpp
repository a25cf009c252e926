#include "engine/index_temp_file.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "engine/failure.h"
#include "os/ascii.h"

namespace engine {
namespace {

constexpr size_t kTokenLength = 16;
constexpr std::string_view kSuffix = ".new";

// 64 random bits in hex: process ids repeat (a container's program is pid 1 at every
// start), these do not in practice.
std::string uniqueToken() {
    std::random_device random;
    uint64_t v = (uint64_t(random()) << 32) ^ random();
    char text[kTokenLength + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// `entry` is `indexName`.<16 lower-case hex digits>.new, as uniqueToken makes them.
bool isTemporaryName(std::string_view entry, std::string_view indexName) {
    if (entry.size() != indexName.size() + 1 + kTokenLength + kSuffix.size()) return false;
    if (entry.substr(0, indexName.size()) != indexName || entry[indexName.size()] != '.')
        return false;
    std::string_view token = entry.substr(indexName.size() + 1, kTokenLength);
    return std::all_of(token.begin(), token.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) &&
           entry.substr(indexName.size() + 1 + kTokenLength) == kSuffix;
}

void removeIfDead(const std::string& path) {
    try {
        File f;
        if (File::Open(path, false, f) != 0) return;
        if (!f.tryLock(LockKind::Write, kWriterLockByte, 1)) return;  // a live run writes it
        // Another cleaner may have removed it since it was listed.
        if (f.isNamed(path)) Files().Unlink(path);
    } catch (const Failure&) {
    }
}

}  // namespace

int CreateTemporaryIndex(const std::string& indexPath, File& out, std::string& tried) {
    for (;;) {
        tried = indexPath + "." + uniqueToken() + std::string(kSuffix);
        File f;
        if (int err = File::Open(tried, true, f); err != 0) return err;
        try {
            f.waitLock(kWriterLockByte, 1);
        } catch (...) {
            Files().Unlink(tried);
            throw;
        }
        if (f.isNamed(tried)) {
            out = std::move(f);
            return 0;
        }
        // A cleaner removed it before the lock was ours; a new name is out of its reach.
    }
}

void RemoveDeadTemporaryIndexes(const std::string& indexPath) {
    const size_t slash = indexPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : indexPath.substr(0, slash);
    const std::string_view indexName = os::BaseName(indexPath);
    std::vector<std::string> candidates;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) return;
        while (const dirent* e = ::readdir(dir.get()))
            if (isTemporaryName(e->d_name, indexName))
                candidates.push_back(folder + "/" + e->d_name);
    }
    for (const auto& path : candidates) removeIfDead(path);
}

}  // namespace engine
