#include "access/wait_clock.h"

#include <thread>

namespace netaccess {

double SecondsSince(double start, double now) {
    return now >= start ? now - start : now + kSecondsPerDay - start;
}

void SpinUntilElapsed(double start, double seconds, const std::function<double()>& clock) {
    // The wait holds the thread on purpose: no window message is processed while it runs.
    while (SecondsSince(start, clock()) < seconds) std::this_thread::yield();
}

}  // namespace netaccess
