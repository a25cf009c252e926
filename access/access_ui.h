// What shared access asks of the person at the screen: its questions, its warnings and
// the wait between two tries. Access knows no windows; the program gives it the kit's
// boxes (app/access_ui.h), and tests give a recorder, so access runs without a display.
// Every call is modal: it returns once the person has answered or the wait is over.
#pragma once

#include <string>

namespace netaccess {

class AccessUi {
public:
    virtual ~AccessUi() = default;

    // A yes/no question; Yes is the default button. True for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& title) = 0;
    // A warning with one OK button.
    virtual void Warn(const std::string& text, const std::string& title) = 0;
    // The wait between two tries: shows `nLeft` of `nTriesTotal` tries left while
    // `nSeconds` pass, then closes. Nothing is waited for when `nSeconds` is not above 0.
    virtual void Wait(int nTriesTotal, int nLeft, double nSeconds) = 0;
    // The network user's name, for the open's question.
    virtual std::string UserName() = 0;
    // Releases the program's resource library before the program ends.
    virtual void ReleaseResources() = 0;
    // Ends the program with exit code 0 through its end routines; never returns.
    [[noreturn]] virtual void Quit() = 0;
};

}  // namespace netaccess
