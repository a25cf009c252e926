// Small text helpers of the shared-access layer.
#pragma once

#include <string>

namespace netaccess {

std::string UpperCase(std::string s);
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

}  // namespace netaccess
