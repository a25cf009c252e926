// Blocking the calling thread for a while, precisely.
#pragma once

namespace os {

// Blocks the calling thread for at least `milliseconds` (nothing for 0 or less),
// waking as close after that as the system allows: the thread's timer slack is
// lowered to the minimum (it stays so), and the wait runs to an absolute deadline, so
// a signal cannot make it longer or shorter.
void SleepAtLeast(long milliseconds);

}  // namespace os
