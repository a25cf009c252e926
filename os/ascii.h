// ASCII case folding and file-name parts, the one place for them. Table names, aliases,
// tag names, field names and library names compare ignoring the case of ASCII letters
// only, whatever the locale, so that a text keeps its length and every other byte.
#pragma once

#include <string>
#include <string_view>

namespace os {

char UpperAscii(char c);
std::string UpperAscii(std::string text);
std::string LowerAscii(std::string text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The part of `path` after its last '/' (all of it when there is none).
std::string_view BaseName(std::string_view path);

}  // namespace os
