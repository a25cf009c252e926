// Reading a time-of-day clock across midnight, for the wait between two tries.
#pragma once

#include <functional>

namespace netaccess {

constexpr double kSecondsPerDay = 86400.0;

// Seconds from `start` to `now`, both times of day in seconds since midnight. A reading
// below the start means the day has turned: one day more counts.
double SecondsSince(double start, double now);

// Reads `clock` again and again, processing no events, until `seconds` have passed
// since `start`. Returns at once when `seconds` is not above 0.
void SpinUntilElapsed(double start, double seconds, const std::function<double()>& clock);

}  // namespace netaccess
