// MSGMETER: the modal "Please, wait" dialog with a line of text, a meter and "&Cancel".
#pragma once

#include <functional>
#include <string>

#include "kit/meter.h"
#include "kit/say.h"

namespace kit {

// Shows the dialog centred on the screen (as TDialog::Activate centres), runs `callback`
// once with its meter (nTotal 10 until changed, value 0) and its text control after
// the dialog has been painted for the first time, and closes it when the callback
// returns. "&Cancel" only raises the flag that MeterCancelled reads and does not close
// the dialog. Returns whether "&Cancel" was pressed.
bool MSGMETER(const std::function<void(TMeterEx& meter, TSay& text)>& callback,
              const std::string& text, const std::string& title = "Please, wait");

// True when "&Cancel" of the wait dialog holding `meter` has been pressed; false for a
// meter of any other dialog.
bool MeterCancelled(const TMeterEx& meter);

}  // namespace kit
