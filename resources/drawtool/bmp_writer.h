// Encoding of pictures as Windows bitmap files (BITMAPFILEHEADER + BITMAPINFOHEADER,
// 24 bits per pixel, bottom-up rows padded to four bytes, no compression).
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace drawtool {

// The bytes of a 24-bit BMP of `image` (any alpha is dropped: the picture is taken
// as opaque). Deterministic: the same pixels give the same bytes.
std::vector<std::uint8_t> EncodeBmp24(const QImage& image);

}  // namespace drawtool
