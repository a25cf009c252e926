// Kit-internal: the modal error dialog of the error handler.
#pragma once

#include <string>

#include "kit/error_report.h"

namespace kit {

// Shows "&Retry" (when allowed), "&Quit" and "&Default" (when allowed). Esc and the
// close box count as "&Quit". Needs the application object.
ErrorChoice ShowErrorDialog(const std::string& title, const std::string& text, bool canRetry,
                            bool canDefault);

}  // namespace kit
