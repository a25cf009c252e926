// The resource module: SETRESOURCES makes a library current, lookups decode its
// pictures by name and kind, FREERESOURCES gives the program back its (empty) place.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "kit/library.h"
#include "kit/resource_lookup.h"
#include "kit/resources.h"

#ifdef VORPEX_KIT_TESTLIB
namespace {
const std::string kModule = VORPEX_KIT_TESTLIB;

bool loaderHolds(const std::string& path) {
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (dl) dlclose(dl);
    return dl != nullptr;
}

TEST(Resources, LooksPicturesUpByNameAndKind) {
    ASSERT_TRUE(kit::SETRESOURCES(kModule));
    const QImage still = kit::FindResourceBitmap("C_30");
    ASSERT_FALSE(still.isNull());
    EXPECT_EQ(still.size(), QSize(2, 1));
    EXPECT_EQ(QColor(still.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(still.pixel(1, 0)), QColor(Qt::blue));
    EXPECT_FALSE(kit::FindResourceIcon("FAVORITE").isNull());

    // Misses: unknown name, the wrong kind, a name in another case, bytes that are no picture.
    EXPECT_TRUE(kit::FindResourceBitmap("A_21").isNull());
    EXPECT_TRUE(kit::FindResourceIcon("C_30").isNull());
    EXPECT_TRUE(kit::FindResourceBitmap("FAVORITE").isNull());
    EXPECT_TRUE(kit::FindResourceBitmap("c_30").isNull());
    EXPECT_TRUE(kit::FindResourceBitmap("BROKEN").isNull());
    EXPECT_TRUE(kit::FindResourceBitmap("").isNull());
    kit::FREERESOURCES();
}

TEST(Resources, FreeResourcesReleasesEveryLoadAndLeavesTheProgramEmpty) {
    ASSERT_TRUE(kit::SETRESOURCES(kModule));
    ASSERT_TRUE(kit::SETRESOURCES(kModule));  // once per name: no second load
    const long program = kit::LOADLIBRARY("testmod.dll");  // shares the resource module
    kit::FREERESOURCES();
    EXPECT_TRUE(loaderHolds(kModule)) << "the program's own load is still held";
    EXPECT_TRUE(kit::FindResourceBitmap("C_30").isNull());
    kit::FREELIBRARY(program);
    EXPECT_FALSE(loaderHolds(kModule));
    kit::FREERESOURCES();  // nothing loaded: nothing happens
}

TEST(Resources, MissingLibraryLeavesTheModuleAsItWas) {
    EXPECT_FALSE(kit::SETRESOURCES("/nonexistent/IMAGES/VORBTN.dll"));
    EXPECT_TRUE(kit::FindResourceBitmap("C_30").isNull());
    ASSERT_TRUE(kit::SETRESOURCES(kModule));
    EXPECT_FALSE(kit::SETRESOURCES("/nonexistent/IMAGES/VORBTN.dll"));
    EXPECT_FALSE(kit::FindResourceBitmap("C_30").isNull());
    kit::FREERESOURCES();
}

}  // namespace
#else
TEST(Resources, NeedsTheTestLibrary) {
    GTEST_SKIP() << "kit_testlib is not built: include tests/kit_testlib.cmake";
}
#endif
