// vorbtn_draw: draws every picture of the program folder at build time.
//
//   vorbtn_draw <image-folder> <table-source.c>
//
// Writes the image folder's BMP and JPEG files into <image-folder> and the resource
// library's embedded pictures (PNG) as a C source file. The output depends only on
// this program's code, so every build draws the same bytes.
#include "backgrounds.h"
#include "bmp_writer.h"
#include "buttons.h"
#include "c_embed.h"
#include "frames.h"
#include "resources/vorbtn_abi.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using drawtool::EmbeddedResource;

std::vector<std::uint8_t> Encode(QImage image, const char* format, int quality = -1) {
  // A fixed resolution (72 dpi) instead of one taken from the environment, so the
  // written bytes never depend on the machine.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) {
    writer.setQuality(quality);
  }
  if (!writer.write(image)) {
    throw std::runtime_error(std::string("cannot encode ") + format + ": " + writer.errorString().toStdString());
  }
  return {data.begin(), data.end()};
}

// Written beside the target and renamed over it, so a stopped build never leaves
// a half-written picture that looks up to date.
void WriteFile(const fs::path& path, const std::string_view bytes) {
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      throw std::runtime_error("cannot write " + temporary.string());
    }
  }
  fs::rename(temporary, path);
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteImageFolder(const fs::path& folder) {
  using drawtool::ButtonPicture;
  const std::pair<const char*, ButtonPicture> buttons[] = {
      {"Index.bmp", ButtonPicture::kIndex},   {"Color.bmp", ButtonPicture::kColor},
      {"Gradient.bmp", ButtonPicture::kGradient}, {"Brush1.bmp", ButtonPicture::kBrush},
      {"Image.bmp", ButtonPicture::kImage},   {"Stop.bmp", ButtonPicture::kStop},
      {"Exit.bmp", ButtonPicture::kExit},
  };
  for (const auto& [name, which] : buttons) {
    WriteFile(folder / name, drawtool::EncodeBmp24(drawtool::DrawButtonPicture(which)));
  }
  for (int i = 1; i <= 5; ++i) {
    WriteFile(folder / ("Col_" + std::to_string(i) + ".bmp"), drawtool::EncodeBmp24(drawtool::DrawListBitmap(i)));
  }
  WriteFile(folder / "Marble.bmp", drawtool::EncodeBmp24(drawtool::DrawMarbleTile()));
  WriteFile(folder / "Picture.jpg", Encode(drawtool::DrawLandscape(), "jpg", 90));
}

std::vector<EmbeddedResource> LibraryResources() {
  using drawtool::Band;
  std::vector<EmbeddedResource> out;
  auto add = [&out](std::string name, int kind, const QImage& image) {
    out.push_back({std::move(name), kind, Encode(image, "png")});
  };
  add("FAVORITE", VORBTN_ICON, drawtool::DrawFavoriteIcon(48));
  add("C_30", VORBTN_BITMAP, drawtool::DrawStillPicture());
  for (int i = 1; i <= 20; ++i) {
    add("A_" + std::to_string(i), VORBTN_BITMAP, drawtool::DrawWheelFrame(i - 1, 20));
  }
  const std::pair<const char*, Band> bands[] = {{"E_", Band::kFirst}, {"D_", Band::kMiddle}, {"B_", Band::kLast}};
  for (const auto& [prefix, band] : bands) {
    for (int i = 1; i <= 18; ++i) {
      add(prefix + std::to_string(i), VORBTN_BITMAP, drawtool::DrawOrbitFrame(band, i - 1, 18));
    }
  }
  for (int i = 1; i <= 12; ++i) {
    add("C_" + std::to_string(i), VORBTN_BITMAP, drawtool::DrawClockFrame(i));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vorbtn_draw <image-folder> <table-source.c>\n");
    return 2;
  }
  // Painting on QImage and the image writers need no display or platform plugin.
  QCoreApplication app(argc, argv);
  try {
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    WriteImageFolder(folder);
    WriteFile(argv[2], drawtool::EmbedAsC(LibraryResources()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorbtn_draw: %s\n", e.what());
    return 1;
  }
  return 0;
}
