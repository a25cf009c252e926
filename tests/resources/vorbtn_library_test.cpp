// The resource library VORBTN.dll as the kit loads it: named pictures found by
// exact name and kind, and the registration export.
#include "resources/vorbtn_abi.h"

#include <gtest/gtest.h>

#include <QImage>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kLibraryPath = std::string(VORPEX_DIST_DIR) + "/IMAGES/VORBTN.dll";
constexpr QRgb kFrameKey = qRgb(255, 0, 255);

struct FrameSet {
  const char* prefix;
  int count;
};
constexpr FrameSet kFrameSets[] = {{"A_", 20}, {"B_", 18}, {"D_", 18}, {"E_", 18}, {"C_", 12}};

class VorbtnLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(kLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    find_ = reinterpret_cast<vorbtn_find_resource_fn>(dlsym(handle_, VORBTN_FIND_RESOURCE_SYMBOL));
    ASSERT_NE(find_, nullptr);
  }
  void TearDown() override {
    if (handle_ != nullptr) {
      dlclose(handle_);
    }
  }

  QImage Decode(const std::string& name, int kind) const {
    size_t size = 0;
    const unsigned char* bytes = find_(name.c_str(), kind, &size);
    if (bytes == nullptr || size == 0) {
      return {};
    }
    return QImage::fromData(bytes, static_cast<int>(size));
  }

  void* handle_ = nullptr;
  vorbtn_find_resource_fn find_ = nullptr;
};

// Every frame and the still picture: a figure of about 150 pixels on the plain
// key colour, with the top-left corner free of it, so the picture control keys
// out exactly the background.
TEST_F(VorbtnLibrary, EveryBitmapDecodesOnTheKeyColour) {
  std::vector<std::string> names = {"C_30"};
  for (const FrameSet& set : kFrameSets) {
    for (int i = 1; i <= set.count; ++i) {
      names.push_back(set.prefix + std::to_string(i));
    }
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const QImage image = Decode(name, VORBTN_BITMAP);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 120);
    EXPECT_LE(image.width(), 160);  // the picture control is 160 pixels square
    EXPECT_GE(image.height(), 120);
    EXPECT_LE(image.height(), 160);
    int keyed = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        keyed += (image.pixel(x, y) & 0xFFFFFF) == (kFrameKey & 0xFFFFFF) ? 1 : 0;
      }
    }
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, kFrameKey & 0xFFFFFF) << "corner pixel " << x << "," << y;
      }
    }
    const int total = image.width() * image.height();
    EXPECT_GT(keyed, total / 10) << "background";
    EXPECT_LT(keyed, total * 9 / 10) << "a figure is drawn";
  }
}

TEST_F(VorbtnLibrary, FramesOfEachSetDifferFromEachOther) {
  for (const FrameSet& set : kFrameSets) {
    std::vector<QImage> frames;
    for (int i = 1; i <= set.count; ++i) {
      frames.push_back(Decode(set.prefix + std::to_string(i), VORBTN_BITMAP));
      ASSERT_FALSE(frames.back().isNull());
    }
    for (std::size_t a = 0; a < frames.size(); ++a) {
      for (std::size_t b = a + 1; b < frames.size(); ++b) {
        EXPECT_NE(frames[a], frames[b]) << set.prefix << a + 1 << " equals " << set.prefix << b + 1;
      }
    }
  }
  // The three bands show one motion in three colours: the same frame number
  // differs between the bands.
  for (int i = 1; i <= 18; ++i) {
    const QImage e = Decode("E_" + std::to_string(i), VORBTN_BITMAP);
    EXPECT_NE(e, Decode("D_" + std::to_string(i), VORBTN_BITMAP)) << i;
    EXPECT_NE(e, Decode("B_" + std::to_string(i), VORBTN_BITMAP)) << i;
  }
}

TEST_F(VorbtnLibrary, IconFavoriteIsASmallSquarePicture) {
  const QImage icon = Decode("FAVORITE", VORBTN_ICON);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.width(), icon.height());
  EXPECT_GE(icon.width(), 16);
  EXPECT_LE(icon.width(), 64);
}

// Lookups that must miss: other spellings, other kinds, frames past a set's end.
TEST_F(VorbtnLibrary, UnknownNamesAndWrongKindsGiveNull) {
  struct Case {
    const char* name;
    int kind;
  };
  const Case misses[] = {
      {"NOSUCH", VORBTN_BITMAP}, {"", VORBTN_BITMAP},      {"A_0", VORBTN_BITMAP},  {"A_21", VORBTN_BITMAP},
      {"B_19", VORBTN_BITMAP},   {"C_13", VORBTN_BITMAP},  {"A_01", VORBTN_BITMAP}, {"A_1 ", VORBTN_BITMAP},
      {"FAVORITE", VORBTN_BITMAP}, {"C_30", VORBTN_ICON},  {"A_1", 0},              {"A_1", 3},
  };
  for (const Case& c : misses) {
    size_t size = 12345;
    EXPECT_EQ(find_(c.name, c.kind, &size), nullptr) << '"' << c.name << "\" kind " << c.kind;
    EXPECT_EQ(size, 12345U) << "size untouched on a miss";
  }
  size_t size = 0;
  EXPECT_EQ(find_(nullptr, VORBTN_BITMAP, &size), nullptr);
  EXPECT_NE(find_("A_1", VORBTN_BITMAP, nullptr), nullptr) << "the size pointer is optional";
}

TEST_F(VorbtnLibrary, RegisterExportGivesItsArgumentBack) {
  const auto reg = reinterpret_cast<bwcc_register_fn>(dlsym(handle_, VORBTN_REGISTER_SYMBOL));
  ASSERT_NE(reg, nullptr);
  for (const std::int32_t value : {0, 1, 42, -1, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(reg(value), value);
  }
}

// Only the two functions are exported; the embedded table stays inside.
TEST_F(VorbtnLibrary, ExportsOnlyItsInterface) {
  EXPECT_EQ(dlsym(handle_, "vorbtn_entries"), nullptr);
  EXPECT_EQ(dlsym(handle_, "vorbtn_entry_count"), nullptr);
  EXPECT_EQ(dlsym(handle_, "bwccregister"), nullptr) << "export names are case-sensitive";
}

// The program folder can be copied anywhere: the library loads from another
// folder and serves its pictures from there.
TEST(VorbtnRelocated, LoadsFromACopyInAnotherFolder) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorbtn-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  const std::filesystem::path copy = folder / "VORBTN.dll";
  std::filesystem::copy_file(kLibraryPath, copy);
  void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  Dl_info info{};
  const auto find = reinterpret_cast<vorbtn_find_resource_fn>(dlsym(handle, VORBTN_FIND_RESOURCE_SYMBOL));
  ASSERT_NE(find, nullptr);
  ASSERT_NE(dladdr(reinterpret_cast<void*>(find), &info), 0);
  EXPECT_EQ(std::filesystem::path(info.dli_fname), copy);
  size_t size = 0;
  const unsigned char* bytes = find("C_30", VORBTN_BITMAP, &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_FALSE(QImage::fromData(bytes, static_cast<int>(size)).isNull());
  dlclose(handle);
  std::filesystem::remove_all(folder);
}

}  // namespace
