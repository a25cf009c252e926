/*
 * Upper-cases text byte by byte with std::toupper, and counts two strings equal when their
 * upper-cased forms match.
 */
#include "access/text_util.h"

#include <algorithm>
#include <cctype>

namespace netaccess {

std::string UpperCase(std::string s) {
    // Each char passes through unsigned char first, because std::toupper on a negative value is
    // undefined.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

}  // namespace netaccess
