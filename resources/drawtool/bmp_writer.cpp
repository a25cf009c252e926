// BMP layout written here (all integers little-endian):
//   file header  (14): "BM", file size u32, reserved u16 u16, pixel offset u32 (= 54)
//   info header  (40): size u32 (= 40), width i32, height i32 (> 0: bottom-up),
//                      planes u16 (= 1), bits u16 (= 24), compression u32 (= 0),
//                      image size u32, x/y pixels per metre i32 (2835 = 72 dpi),
//                      colours used u32 (= 0), important colours u32 (= 0)
//   pixels: rows from the bottom, each pixel B G R, each row padded to 4 bytes.
#include "bmp_writer.h"

#include <stdexcept>

namespace drawtool {

namespace {

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const QImage& image) {
  if (image.isNull()) {
    throw std::invalid_argument("EncodeBmp24: empty picture");
  }
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const auto width = static_cast<std::uint32_t>(rgb.width());
  const auto height = static_cast<std::uint32_t>(rgb.height());
  const std::uint32_t rowBytes = (width * 3 + 3) & ~3U;
  const std::uint32_t pixelBytes = rowBytes * height;
  constexpr std::uint32_t kPixelOffset = 14 + 40;

  std::vector<std::uint8_t> out;
  out.reserve(kPixelOffset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, kPixelOffset + pixelBytes);
  PutU32(out, 0);
  PutU32(out, kPixelOffset);

  PutU32(out, 40);
  PutU32(out, width);
  PutU32(out, height);
  PutU16(out, 1);
  PutU16(out, 24);
  PutU32(out, 0);
  PutU32(out, pixelBytes);
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, 0);
  PutU32(out, 0);

  for (int y = rgb.height() - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    std::uint32_t written = 0;
    for (int x = 0; x < rgb.width(); ++x) {
      out.push_back(static_cast<std::uint8_t>(qBlue(line[x])));
      out.push_back(static_cast<std::uint8_t>(qGreen(line[x])));
      out.push_back(static_cast<std::uint8_t>(qRed(line[x])));
      written += 3;
    }
    for (; written < rowBytes; ++written) {
      out.push_back(0);
    }
  }
  return out;
}

}  // namespace drawtool
