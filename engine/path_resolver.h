// Windows-style name matching over a case-sensitive file system.
//
// Every path the engine or the kit opens or tests goes through ResolvePath: it walks
// the path component by component, taking the exact name when it exists and otherwise
// the one directory entry equal to it ignoring ASCII case. Components that match
// nothing are kept as given, so the result also serves for creating a new file in a
// folder that does exist.
#pragma once

#include <string>

namespace engine {

// Returns the path as it exists on disk (or as far as it exists, the rest unchanged).
std::string ResolvePath(const std::string& path);

// True when the resolved path names an existing regular file.
bool FileExists(const std::string& path);

}  // namespace engine
