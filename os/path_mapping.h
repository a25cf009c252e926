// Where a path that the program built lies on disk: the one place that carries the
// program's own text of its folder back to the real folder.
//
// The program speaks of its folder in upper case (its messages and error reports show
// it so), but a case-sensitive file system may hold a sibling folder whose name differs
// only in case. So a path that begins with the program folder, in upper case or in its
// exact bytes, is carried back to the real folder from /proc/self/exe, and only the
// names below it are matched ignoring ASCII case, as Windows matches them: the exact
// name when it exists, else the one entry equal to it ignoring case. No folder above the
// program folder is ever listed, so a folder that others may pass through but not list
// works. Two entries equal ignoring case, neither exact, are an ambiguity: the name is
// kept as given, so it reads as a missing file. A name that matches nothing is kept as
// given too, which serves for creating it.
//
// A relative path is matched the same way below the working folder, and any other path
// below the root, as the engine's callers name tables anywhere: there only a folder
// that the path reaches by its exact names is listed, to find a name that it lacks.
#pragma once

#include <string>

namespace os {

// The path to open or create for `path`, with the running program's folder.
std::string OnDisk(const std::string& path);

// The same with the program folder given (its exact bytes, ending in '/').
std::string MapPath(const std::string& path, const std::string& realFolder);

// True when OnDisk(path) names an existing regular file (an ambiguous name does not).
bool FileExists(const std::string& path);

}  // namespace os
