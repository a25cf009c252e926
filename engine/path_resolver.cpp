/*
 * Resolves a path one component at a time without regard to case. A path that exists as written
 * comes back unchanged. Otherwise each component that is missing on disk is replaced by the single
 * entry of its folder that matches it ignoring case. After the first component with no single
 * match, the rest are kept as written. FileExists applies this resolution and accepts only regular
 * files.
 */
#include "engine/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

bool equalsIgnoreCase(const char* a, const std::string& b) {
    size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Folds only ASCII letters; bytes of 0x80 and above must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool exists(const std::string& p) {
    struct stat st;
    // lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(p.c_str(), &st) == 0;
}

// The one entry of `dir` equal to `name` ignoring case; empty when none (or several).
std::string findIgnoringCase(const std::string& dir, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
    if (!d) return {};
    std::string found;
    int matches = 0;
    while (dirent* e = ::readdir(d.get())) {
        if (equalsIgnoreCase(e->d_name, name)) {
            found = e->d_name;
            ++matches;
        }
    }
    // Two entries differing only in case make the name ambiguous, which the caller treats as no
    // match.
    return matches == 1 ? found : std::string{};
}

}  // namespace

std::string ResolvePath(const std::string& path) {
    if (path.empty() || exists(path)) return path;

    std::vector<std::string> parts;
    size_t start = 0;
    // The `<=` keeps the piece after the last slash, empty or not: "a/b/" gives "a", "b" and "".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }

    std::string result = path[0] == '/' ? "/" : "";
    bool stillOnDisk = true;
    bool first = true;
    for (const auto& part : parts) {
        // Doubled slashes are dropped, so "a//b" resolves as "a/b".
        if (part.empty()) continue;
        std::string candidate = result + (first || result.back() == '/' ? "" : "/");
        std::string chosen = part;
        // "." and ".." are kept as written and never searched for.
        if (stillOnDisk && part != "." && part != "..") {
            if (!exists(candidate + part)) {
                // A missing component stops the searching, since any folders below it cannot be
                // listed.
                std::string other = findIgnoringCase(result.empty() ? "." : result, part);
                if (!other.empty())
                    chosen = other;
                else
                    stillOnDisk = false;
            }
        }
        result = candidate + chosen;
        first = false;
    }
    // Puts back a trailing slash that skipping the empty last part removed.
    if (path.size() > 1 && path.back() == '/' && result.back() != '/') result += '/';
    return result;
}

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a regular file counts.
    return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace engine
