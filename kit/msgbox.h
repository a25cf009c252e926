// Modal message boxes, owned by the active window and centred over it.
#pragma once

#include <string>

namespace kit {

bool MSGYESNO(const std::string& text, const std::string& title);  // question; Yes default; true for Yes
void NMSGBOX(const std::string& text, const std::string& title);   // warning icon, OK
void MSGALERT(const std::string& text, const std::string& title = "Alert");  // warning icon, OK

}  // namespace kit
