// TBrush and RESIZEBMP: what the dialog's background looks like with each brush.
#include <gtest/gtest.h>

#include <QPainter>

#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

using testsupport::EnsureWidgetsApp;
using testsupport::PixelAt;

// The const is cast away because GrabDialog takes a non-const dialog.
QImage Painted(const kit::TDialog& dialog) {
    return testsupport::GrabDialog(const_cast<kit::TDialog&>(dialog));
}

TEST(Brush, GradientTurnsBackAtOneFifthOfTheClientHeight) {
    EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "gradient");
    const kit::Colour c1 = 16762767, c2 = 16773088;
    // The two segments each carry 0.2. The checks below expect c1 on the top row, c2 on row 92 and
    // c1 again on the last row, 461, so the second segment is expected to run down to the bottom.
    dialog.SetBrush(kit::TBrush::FromGradient({{0.2, c1, c2}, {0.2, c2, c1}}));
    testsupport::ShowWithoutLoop(dialog);
    const QImage shot = Painted(dialog);
    ASSERT_EQ(shot.height(), 462);
    const int fifth = 462 / 5;  // 92: the second segment's first row
    struct Row {
        int y;
        kit::Colour expected;
    };
    // Columns 0, 221 and 441 are the left edge, the middle and the right edge of the
    // 442-pixel-wide shot, so each sampled row must be one colour across its width.
    for (const Row row : {Row{0, c1}, Row{fifth, c2}, Row{461, c1}}) {
        for (const int x : {0, 221, 441}) EXPECT_EQ(PixelAt(shot, x, row.y), row.expected) << "row " << row.y;
    }
    // In between the channels run monotonically: green at one tenth lies between both.
    const int green = kit::GreenOf(PixelAt(shot, 5, fifth / 2));
    EXPECT_GT(green, kit::GreenOf(c1));
    EXPECT_LT(green, kit::GreenOf(c2));
}

TEST(Brush, GradientIsLaidOutAgainWhenTheSizeChanges) {
    EnsureWidgetsApp();
    auto brush = kit::TBrush::FromGradient({{0.5, kit::RGB(0, 0, 0), kit::RGB(200, 0, 0)}, {0.5, kit::RGB(200, 0, 0), kit::RGB(0, 0, 0)}});
    // The 50 x 100 size comes back after 60 x 40, so a layout kept from the first paint would show
    // up as wrong on the third. In each case the middle row must be red and the bottom-right
    // corner black. For example, the turn is at row 50 for a height of 100 and at row 20 for a
    // height of 40.
    for (const QSize size : {QSize(50, 100), QSize(60, 40), QSize(50, 100)}) {
        QImage target(size, QImage::Format_RGB32);
        QPainter painter(&target);
        kit::PaintBrush(painter, QRect(QPoint(0, 0), size), *brush);
        painter.end();
        EXPECT_EQ(kit::FromQColor(target.pixelColor(0, size.height() / 2)), kit::RGB(200, 0, 0)) << size.height();
        EXPECT_EQ(kit::FromQColor(target.pixelColor(size.width() - 1, size.height() - 1)), 0) << size.height();
    }
}

TEST(Brush, PatternFromAFileIsRepeatedFromTheClientAreasTopLeftAtItsOwnSize) {
    EnsureWidgetsApp();
    testsupport::WidgetsTempDir dir;
    const QImage tile = testsupport::DistinctPixels(7, 5);
    kit::TDialog dialog(0, 0, 460, 440, "pattern");
    auto brush = kit::TBrush::FromFile(dir.Save("Marble.bmp", tile));
    ASSERT_NE(brush, nullptr);
    dialog.SetBrush(std::move(brush));
    testsupport::ShowWithoutLoop(dialog);
    const QImage shot = Painted(dialog);
    // The steps of 37 and 29 do not line up with the 7 x 5 tile. Matching `tile` at (x % 7, y % 5)
    // means the repetition starts at (0, 0) of the grab.
    for (int y = 0; y < 462; y += 37)
        for (int x = 0; x < 442; x += 29)
            ASSERT_EQ(shot.pixelColor(x, y), tile.pixelColor(x % 7, y % 5)) << x << "," << y;

    // The file starts with "BM" but holds no bitmap. This file, a missing path and an empty Bitmap
    // must each give no brush.
    const std::string junk = dir.path() + "/Broken.bmp";
    FILE* f = fopen(junk.c_str(), "w");
    fputs("BM but not really", f);
    fclose(f);
    EXPECT_EQ(kit::TBrush::FromFile(junk), nullptr);
    EXPECT_EQ(kit::TBrush::FromFile(dir.path() + "/missing.bmp"), nullptr);
    EXPECT_EQ(kit::TBrush::FromBitmap(kit::Bitmap()), nullptr);
}

TEST(Brush, StretchedPictureCoversTheClientAreaExactlyOnce) {
    EnsureWidgetsApp();
    testsupport::WidgetsTempDir dir;
    // Four quadrants of distinct colours, 40 x 30.
    QImage picture(40, 30, QImage::Format_RGB32);
    const QColor quad[2][2] = {{QColor(255, 0, 0), QColor(0, 255, 0)}, {QColor(0, 0, 255), QColor(255, 255, 0)}};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) picture.setPixelColor(x, y, quad[y / 15][x / 20]);
    auto loaded = kit::TImage::Define(dir.Save("Picture.bmp", picture));
    kit::TDialog dialog(0, 0, 460, 440, "stretched");
    const kit::ClientRect client = kit::GETCLIENTRECT(dialog);
    // The target size is the client rectangle, 442 x 462. The source is 40 x 30, so the width and
    // the height are scaled by different factors.
    const kit::Bitmap copy = kit::RESIZEBMP(loaded->hBitmap(), client.right, client.bottom, true);
    EXPECT_EQ(copy.Width(), 442);
    EXPECT_EQ(copy.Height(), 462);
    EXPECT_EQ(loaded->hBitmap().Width(), 40) << "the source is left untouched";
    dialog.SetBrush(kit::TBrush::FromBitmap(copy));
    loaded->End();  // the brush owns the copy
    testsupport::ShowWithoutLoop(dialog);
    const QImage shot = Painted(dialog);
    // Each quadrant fills its quarter: width and height scaled independently, once.
    struct Probe {
        int x, y;
        QColor expected;
    };
    // The four corners each fall in their own quadrant. (200, 210) lies just above and left of the
    // middle, at (221, 231), and (240, 250) lies just below and right of it.
    for (const Probe p : {Probe{2, 2, quad[0][0]}, Probe{439, 2, quad[0][1]}, Probe{2, 459, quad[1][0]},
                          Probe{439, 459, quad[1][1]}, Probe{200, 210, quad[0][0]}, Probe{240, 250, quad[1][1]}}) {
        EXPECT_EQ(shot.pixelColor(p.x, p.y), p.expected) << p.x << "," << p.y;
    }
    // Smoothing: the seam between two quadrants is blended, not a hard step.
    bool blended = false;
    // The range x = 210 to 231 crosses the seam at x = 221 on row 100, between the red and green
    // top quadrants. Any red value strictly between 0 and 255 in that range counts as blended.
    for (int x = 210; x < 232; ++x) {
        const QColor c = shot.pixelColor(x, 100);
        if (c.red() > 0 && c.red() < 255) blended = true;
    }
    EXPECT_TRUE(blended);
    // Both an empty source and a zero width give a null bitmap.
    EXPECT_TRUE(kit::RESIZEBMP(kit::Bitmap(), 10, 10, true).IsNull());
    EXPECT_TRUE(kit::RESIZEBMP(copy, 0, 10, true).IsNull());
}

}  // namespace
