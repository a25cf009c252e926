/*
 * Splits a gradient's height among its segments, and gives the colour of each row within one
 * segment.
 */
#include "kit/colour.h"

#include <algorithm>
#include <cmath>

namespace kit {

std::vector<GradientBand> GradientBands(const Gradient& gradient, int height) {
    std::vector<GradientBand> bands;
    int first = 0;
    for (size_t i = 0; i < gradient.size(); ++i) {
        const int left = std::max(0, height - first);
        int count = left;
        if (i + 1 < gradient.size()) {
            // Each segment except the last gets floor(fraction × height) rows, with the fraction
            // clamped to 0..1 and capped by the rows left. The last segment takes the rest. For
            // height 10 and two 0.5 segments this gives {0,5} and {5,5}.
            const double share = std::clamp(gradient[i].fraction, 0.0, 1.0) * height;
            count = std::min(left, static_cast<int>(std::floor(share)));
        }
        bands.push_back({first, count});
        first += count;
    }
    return bands;
}

Colour GradientRowColour(const GradientSegment& segment, int row, int rows) {
    if (rows <= 1) return segment.from;
    auto channel = [&](int from, int to) {
        return from + static_cast<int>(std::lround(static_cast<double>(to - from) * row / (rows - 1)));
    };
    return RGB(channel(RedOf(segment.from), RedOf(segment.to)),
               channel(GreenOf(segment.from), GreenOf(segment.to)),
               channel(BlueOf(segment.from), BlueOf(segment.to)));
}

}  // namespace kit
