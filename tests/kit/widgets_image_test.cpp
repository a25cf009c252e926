// TImage: pictures from the resource module, transparent keying, clipping, and the
// window-less pictures of Define.
#include <gtest/gtest.h>

#include "kit/resource_lookup.h"
#include "kit/resources.h"
#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

using testsupport::EnsureWidgetsApp;
using testsupport::PixelAt;

// The full picture library from the distribution, not the two-picture test module.
const std::string kLibrary = std::string(VORPEX_DIST_DIR) + "/IMAGES/VORBTN.dll";
constexpr kit::Colour kBack = 16762767;

struct ResourceModule {
    // EXPECT rather than ASSERT: a failed load is reported, and the lookups that follow fail on
    // their own.
    ResourceModule() { EXPECT_TRUE(kit::SETRESOURCES(kLibrary)) << kLibrary; }
    // Each test frees the module it set, so tests do not see each other's library.
    ~ResourceModule() { kit::FREERESOURCES(); }
};

TEST(WidgetsImage, ShowsTheResourceAtNaturalSizeKeyingOutTheTopLeftColourWhenTransparent) {
    EnsureWidgetsApp();
    ResourceModule module;
    const QImage still = kit::FindResourceBitmap("C_30");
    ASSERT_FALSE(still.isNull());
    const QRgb key = still.pixel(0, 0);
    QPoint keyed(-1, -1), solid(-1, -1);
    // keyed is a key-coloured pixel other than the top-left one, the last such pixel in its row.
    // solid is the first fully opaque pixel of any other colour. Scanning stops after the first
    // row in which both are found.
    for (int y = 0; y < still.height() && (keyed.x() < 0 || solid.x() < 0); ++y)
        for (int x = 0; x < still.width(); ++x) {
            if (still.pixel(x, y) == key && x + y > 0) keyed = QPoint(x, y);
            if (still.pixel(x, y) != key && qAlpha(still.pixel(x, y)) == 255 && solid.x() < 0) solid = QPoint(x, y);
        }
    ASSERT_GE(solid.x(), 0) << "the still picture has something besides its ground";

    for (const bool transparent : {true, false}) {
        kit::TDialog dialog(0, 0, 460, 440, "picture");
        // 10, 60, 80, 80 becomes a 160 x 160 control. The picture is drawn at its natural size,
        // not stretched.
        kit::TImage* image = kit::TImage::New(dialog, {{10, 60, 80, 80}, "C_30", transparent});
        dialog.SetBrush(kit::TBrush::FromColour(kBack));
        testsupport::ShowWithoutLoop(dialog);
        const QImage shot = testsupport::GrabControl(*image);
        ASSERT_EQ(shot.size(), QSize(160, 160));
        const std::string what = transparent ? "transparent" : "opaque";
        // A picture larger than the control is clipped, so only pixels inside 160 x 160 are
        // checked.
        if (solid.x() < 160 && solid.y() < 160) {
            EXPECT_EQ(shot.pixel(solid), still.pixel(solid) | 0xFF000000u) << what;
        }
        // Transparent drawing keys out the top-left pixel's colour, which lets the dialog's brush
        // show through. Opaque drawing keeps that colour.
        EXPECT_EQ(PixelAt(shot, 0, 0), transparent ? kBack : kit::FromQColor(QColor(key))) << what;
        if (keyed.x() >= 0 && keyed.x() < 160 && keyed.y() < 160) {
            EXPECT_EQ(PixelAt(shot, keyed.x(), keyed.y()), transparent ? kBack : kit::FromQColor(QColor(key))) << what;
        }
        // A narrower picture leaves the control's far columns to the dialog's brush.
        if (still.width() < 160) {
            EXPECT_EQ(PixelAt(shot, 159, 0), kBack) << what << ": beyond the picture";
        }
    }
}

TEST(WidgetsImage, SetBMPOfAMissingNameLeavesTheControlEmpty) {
    EnsureWidgetsApp();
    ResourceModule module;
    kit::TDialog dialog(0, 0, 460, 440, "picture");
    kit::TImage* image = kit::TImage::New(dialog, {{10, 60, 80, 80}, "C_30", true});
    dialog.SetBrush(kit::TBrush::FromColour(kBack));
    ASSERT_FALSE(image->hBitmap().IsNull());
    // A name the module lacks clears the picture rather than keeping the old one.
    image->SetBMP("NO_SUCH_FRAME");
    EXPECT_TRUE(image->hBitmap().IsNull());
    testsupport::ShowWithoutLoop(dialog);
    const QImage shot = testsupport::GrabControl(*image);
    // With no picture, every probed pixel shows the dialog's brush.
    for (const QPoint p : {QPoint(0, 0), QPoint(80, 80), QPoint(159, 159)}) EXPECT_EQ(PixelAt(shot, p.x(), p.y()), kBack);
    image->SetBMP("A_1");
    EXPECT_FALSE(image->hBitmap().IsNull());
}

TEST(WidgetsImage, DefineDecodesBmpAndJpegFilesWithoutAWindow) {
    EnsureWidgetsApp();
    testsupport::WidgetsTempDir dir;
    const QImage source = testsupport::SolidPicture(30, 20, kit::RGB(10, 200, 30));
    for (const char* name : {"Pic.bmp", "Pic.jpg"}) {
        // Define decodes the file into a picture without any dialog or control.
        auto picture = kit::TImage::Define(dir.Save(name, source));
        ASSERT_FALSE(picture->hBitmap().IsNull()) << name;
        EXPECT_EQ(picture->hBitmap().Width(), 30) << name;
        EXPECT_EQ(picture->hBitmap().Height(), 20) << name;
        const kit::Bitmap kept = picture->hBitmap();
        // End clears the picture's own handle. The copy taken before End still reports the width.
        picture->End();
        EXPECT_TRUE(picture->hBitmap().IsNull()) << name;
        EXPECT_EQ(kept.Width(), 30) << "a copy of the handle outlives End";
    }
    // A missing file and bytes that are no picture both give a null handle.
    EXPECT_TRUE(kit::TImage::Define(dir.path() + "/missing.bmp")->hBitmap().IsNull());
    const std::string junk = dir.path() + "/junk.jpg";
    FILE* f = fopen(junk.c_str(), "w");
    fputs("not a picture", f);
    fclose(f);
    EXPECT_TRUE(kit::TImage::Define(junk)->hBitmap().IsNull());
}

}  // namespace
