#include "os/path_mapping.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "os/ascii.h"
#include "os/program_folder.h"

namespace os {
namespace {

bool present(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The one entry of `folder` equal to `name` ignoring case; empty when there is none,
// when there are several, or when the folder cannot be listed.
std::string onlyMatch(const std::string& folder, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                            ::closedir);
    if (!dir) return {};
    std::string found;
    int matches = 0;
    while (const dirent* e = ::readdir(dir.get())) {
        if (EqualsIgnoringAsciiCase(e->d_name, name)) {
            found = e->d_name;
            ++matches;
        }
    }
    return matches == 1 ? found : std::string();
}

// `base` (empty, or a folder ending in '/') followed by `rest`, each name of `rest`
// matched in the folder before it.
std::string matchBelow(std::string base, const std::string& rest) {
    std::vector<std::string> names;
    for (size_t start = 0; start <= rest.size();) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        names.push_back(rest.substr(start, slash - start));
        start = slash + 1;
    }
    bool matching = true;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        std::string chosen = name;
        if (name == "..") {
            matching = false;  // leaves the folder: nothing above it is listed
        } else if (matching && !name.empty() && name != "." && !present(base + name)) {
            chosen = onlyMatch(base, name);
            if (chosen.empty()) {
                chosen = name;
                matching = false;  // nothing below a missing folder can match
            }
        }
        base += chosen;
        if (i + 1 < names.size()) base += '/';
    }
    return base;
}

}  // namespace

std::string MapPath(const std::string& path, const std::string& realFolder) {
    if (path.empty()) return path;
    if (!realFolder.empty() &&
        (startsWith(path, realFolder) || startsWith(path, UpperAscii(realFolder))))
        return matchBelow(realFolder, path.substr(realFolder.size()));
    if (path[0] != '/') return matchBelow({}, path);
    return matchBelow("/", path.substr(1));
}

std::string OnDisk(const std::string& path) { return MapPath(path, ProgramFolder()); }

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(OnDisk(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace os
