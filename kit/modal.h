// Tracks whether a modal loop of the kit (a TDialog's Activate, the wait dialog of
// MSGMETER) is running. The error handler offers a real "&Retry" only then; at any
// other time Retry ends the program like Quit.
#pragma once

namespace kit {

bool IsModalLoopRunning();

// Held for the length of a kit dialog's modal run.
class ModalLoopScope {
public:
    ModalLoopScope();
    ~ModalLoopScope();
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};

}  // namespace kit
