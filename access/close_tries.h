// The series of closes NET_CLOSE makes, apart from the engine's close, so that the
// question and the wait after a failed close can be tested (the engine's close itself
// cannot fail).
#pragma once

#include <functional>
#include <string>

#include "access/access_ui.h"

namespace netaccess {

// Calls `closeOnce` until it gives true. After each failed close the question
// "Close of file : <cDbName> not possible ! Try again ?" is asked: No gives false;
// Yes waits `nSeconds` (when above 0) showing all `nTries` of `nTries` left, and tries
// again. `cDbName` is shown as given.
bool CloseWithTries(AccessUi& ui, int nTries, double nSeconds, const std::string& cDbName,
                    const std::function<bool()>& closeOnce);

}  // namespace netaccess
