// Colours and gradients as the program passes them to the kit.
//
// A colour is a 24-bit RGB value packed as 0x00BBGGRR (255 is red, 65535 yellow,
// 16777215 white). A Gradient is painted top to bottom: each segment covers its
// fraction of the height (the last one whatever is left), and every colour channel
// runs linearly from `from` at the segment's top row to `to` at its bottom row.
#pragma once

#include <vector>

namespace kit {

using Colour = int;

constexpr Colour RGB(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }
constexpr int RedOf(Colour c) { return c & 0xFF; }
constexpr int GreenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(Colour c) { return (c >> 16) & 0xFF; }

struct GradientSegment {
    double fraction;
    Colour from;
    Colour to;
};

using Gradient = std::vector<GradientSegment>;

// Which rows [first, first + count) of a band `height` rows high each segment paints.
struct GradientBand {
    int first;
    int count;
};
std::vector<GradientBand> GradientBands(const Gradient& gradient, int height);

// The colour of row `row` (0-based) of a segment `rows` high.
Colour GradientRowColour(const GradientSegment& segment, int row, int rows);

}  // namespace kit
