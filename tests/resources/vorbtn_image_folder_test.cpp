// The image folder's picture files in the built program folder: real Windows
// bitmaps and a real JPEG, sized for the controls that show them.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kImageFolder = std::string(VORPEX_DIST_DIR) + "/IMAGES/";

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Windows BMP, 24 bits per pixel, uncompressed, and Qt reads it.
QImage ReadBmp24(const std::string& name) {
  const std::vector<unsigned char> bytes = ReadAll(kImageFolder + name);
  EXPECT_GE(bytes.size(), 54U) << name;
  if (bytes.size() < 54) {
    return {};
  }
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(U32(bytes, 2), bytes.size()) << "file size field";
  EXPECT_EQ(U32(bytes, 14), 40U) << "BITMAPINFOHEADER";
  EXPECT_EQ(bytes[28] | (bytes[29] << 8), 24) << "bits per pixel";
  EXPECT_EQ(U32(bytes, 30), 0U) << "no compression";
  return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
}

TEST(VorbtnImageFolder, ButtonPicturesFitTheButtons) {
  for (const char* name : {"Index.bmp", "Color.bmp", "Gradient.bmp", "Brush1.bmp", "Image.bmp", "Stop.bmp", "Exit.bmp"}) {
    SCOPED_TRACE(name);
    const QImage picture = ReadBmp24(name);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.height(), 20);
    EXPECT_LE(picture.height(), 32);  // the small buttons are 40 pixels high
    EXPECT_LE(picture.width(), 40);
    // The background (top-left pixel) surrounds a drawn figure.
    const QRgb key = picture.pixel(0, 0);
    int figure = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        figure += picture.pixel(x, y) != key ? 1 : 0;
      }
    }
    EXPECT_GT(figure, picture.width() * picture.height() / 5);
  }
}

TEST(VorbtnImageFolder, ListBitmapsAreFiveColours) {
  std::vector<QRgb> centres;
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "Col_" + std::to_string(i) + ".bmp";
    SCOPED_TRACE(name);
    const QImage bitmap = ReadBmp24(name);
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(bitmap.size(), QSize(16, 16));
    centres.push_back(bitmap.pixel(8, 8));
  }
  for (std::size_t a = 0; a < centres.size(); ++a) {
    for (std::size_t b = a + 1; b < centres.size(); ++b) {
      EXPECT_NE(centres[a], centres[b]) << "Col_" << a + 1 << " and Col_" << b + 1;
    }
  }
}

// Tiled over the dialog, the marble shows no seams: the colour change across the
// tile's wrap-around edge is of the size of the changes between neighbouring lines
// inside it (a seam would stand out several times over).
TEST(VorbtnImageFolder, MarbleTilesWithoutSeams) {
  const QImage tile = ReadBmp24("Marble.bmp");
  ASSERT_FALSE(tile.isNull());
  ASSERT_GE(tile.width(), 64);
  ASSERT_GE(tile.height(), 64);
  const auto distance = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
  };
  const int w = tile.width();
  const int h = tile.height();
  // Change from column x to the next (wrapping), summed down the tile; likewise rows.
  const auto columnStep = [&](int x) {
    long sum = 0;
    for (int y = 0; y < h; ++y) sum += distance(tile.pixel(x, y), tile.pixel((x + 1) % w, y));
    return sum;
  };
  const auto rowStep = [&](int y) {
    long sum = 0;
    for (int x = 0; x < w; ++x) sum += distance(tile.pixel(x, y), tile.pixel(x, (y + 1) % h));
    return sum;
  };
  double insideColumns = 0;
  for (int x = 0; x + 1 < w; ++x) insideColumns += columnStep(x);
  double insideRows = 0;
  for (int y = 0; y + 1 < h; ++y) insideRows += rowStep(y);
  EXPECT_LE(columnStep(w - 1), 2 * insideColumns / (w - 1)) << "right edge against left edge";
  EXPECT_LE(rowStep(h - 1), 2 * insideRows / (h - 1)) << "bottom edge against top edge";
}

TEST(VorbtnImageFolder, PictureIsARealJpeg) {
  const std::vector<unsigned char> bytes = ReadAll(kImageFolder + "Picture.jpg");
  ASSERT_GE(bytes.size(), 4U);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
  const QImage picture = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPG");
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(640, 480));
}

}  // namespace
