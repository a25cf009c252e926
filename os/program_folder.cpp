/*
 * Reads the /proc/self/exe link for the running executable's path and keeps it up to its last '/'
 * for the folder; an unreadable link gives empty strings.
 */
#include "os/program_folder.h"

#include <unistd.h>

#include <vector>

namespace os {

std::string ProgramFile() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

std::string ProgramFolder() {
    const std::string file = ProgramFile();
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace os
