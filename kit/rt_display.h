// Kit-internal: creating the application object when the window system may have no
// display.
//
// Qt aborts the process (exit 134) when its window-system plugin finds no display. The
// kit says so instead, in one line on standard error with how to run on a virtual
// display, and ends the process with exit code 1. Qt's own choice of platform (its
// -platform option, QT_QPA_PLATFORM, such as "offscreen" for tests) is kept.
#pragma once

class QApplication;

namespace kit::rt {

// The application object over the process arguments; `argc` must outlive it. Does not
// return when no display can be opened.
QApplication* NewApplication(int& argc, char** argv);

}  // namespace kit::rt
