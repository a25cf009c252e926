// DRAW_BACK on a running dialog: what the client area shows, the caption colour of the
// Build Index button, and the warnings for missing files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/draw_back.h"
#include "app/module_state.h"
#include "kit/btnbmp.h"
#include "kit/dialog.h"
#include "tests/support/app_harness.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"
#include "tests/support/widgets_env.h"

namespace {

using testsupport::BoxAnswerer;

const char* const kTitle = "Merquel Release 3.1";

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(const QImage& img, int x, int y, Rgb want, int tolerance = 3) {
    const QColor c = img.pixelColor(x, y);
    if (std::abs(c.red() - want.r) <= tolerance && std::abs(c.green() - want.g) <= tolerance &&
        std::abs(c.blue() - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << c.red() << ", "
                                         << c.green() << ", " << c.blue() << "), expected ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

// A marble stand-in whose every pixel differs from its neighbours, so that the tiling's
// anchor shows.
QImage Marble() {
    return testsupport::DistinctPixels(37, 23);
}

// A picture of four solid quarters, so that the stretch shows at the quarter lines.
QImage Picture() {
    QImage img(200, 100, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 100, 50, QColor(255, 0, 0));
    p.fillRect(100, 0, 100, 50, QColor(0, 255, 0));
    p.fillRect(0, 50, 100, 50, QColor(0, 0, 255));
    p.fillRect(100, 50, 100, 50, QColor(255, 255, 0));
    return img;
}

// A dialog of the main dialog's size holding only the Build Index button (at the
// corner of the client area that samples avoid), run modally while `body` runs.
class PainterHarness {
public:
    PainterHarness(bool withMarble, bool withPicture) {
        const std::string images = dir_.file("IMAGES/");
        std::filesystem::create_directories(images);
        if (withMarble) {
            Marble().save(QString::fromStdString(images + "Marble.bmp"), "BMP");
        }
        if (withPicture) {
            Picture().save(QString::fromStdString(images + "Picture.jpg"), "JPG", 100);
        }
        m_.cImgPath = images;
        kit::TBtnBmp::Settings s;
        s.at = {200, 170, 40, 20};
        s.caption = "&Build Index";
        oBtnBuild_ = kit::TBtnBmp::New(dialog_, s);
    }

    // DRAW_BACK on this dialog and button, with the values of `m()`.
    void Draw(int nType, kit::Colour nClr1 = 0, kit::Colour nClr2 = 0, double nMove = 0,
              const std::string& cBrushFile = "", const std::string& cImageFile = "") {
        app::DRAW_BACK(m_, dialog_, *oBtnBuild_, nType, nClr1, nClr2, nMove, cBrushFile, cImageFile);
    }

    void Run(const std::function<void()>& body) {
        QTimer::singleShot(0, [&] {
            body();
            dialog_.End();
        });
        dialog_.Activate();
    }

    // The client area as shown now.
    QImage Grab() {
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == kTitle) {
                return w->grab().toImage();
            }
        }
        ADD_FAILURE() << "no dialog to grab";
        return {};
    }

    app::ModuleState& m() { return m_; }
    kit::TBtnBmp& button() { return *oBtnBuild_; }
    kit::Colour Caption() const { return oBtnBuild_->TextColour(); }

private:
    bool application_ = (app_test::EnsureApplication(), true);  // before any widget
    engine_test::TempDir dir_;
    app::ModuleState m_;
    kit::TDialog dialog_{0, 0, 460, 440, kTitle};
    kit::TBtnBmp* oBtnBuild_ = nullptr;  // owned by the dialog
};

const Rgb kSky{143, 199, 255};
const Rgb kVeryPale{224, 239, 255};

// Each type paints its own background from its arguments and the image folder, and
// the caption takes the type's colour. How each brush lays itself out (the gradient's
// turn, the tile's anchor, the single stretch) is the kit's brush tests' business;
// here one or two probes show that the right brush was made from the right arguments.
TEST(DrawBack, EachTypePaintsItsBackgroundAndColoursTheCaption) {
    struct Probe {
        int x, y;
        Rgb colour;
        int tolerance;
    };
    struct Case {
        const char* name;
        int nType;
        kit::Colour nClr1, nClr2;
        double nMove;
        const char* brushFile;
        const char* imageFile;
        std::vector<Probe> probes;
        kit::Colour caption;
    };
    const QImage marble = Marble();
    const auto marbleAt = [&](int x, int y) {
        const QColor c = marble.pixelColor(x % 37, y % 23);
        return Probe{x, y, {c.red(), c.green(), c.blue()}, 0};
    };
    const std::vector<Case> cases = {
        {"colour: red caption", 1, 16762767, 0, 0, "", "", {{0, 0, kSky, 0}, {441, 461, kSky, 0}}, 255},
        {"gradient, palest at a fifth: black caption", 2, 16762767, 16773088, 0.2, "", "",
         {{10, 0, kSky, 3}, {10, 462 / 5, kVeryPale, 4}}, 0},
        {"tiled bitmap from the corner: red caption", 3, 0, 0, 0, "Marble.bmp", "",
         {marbleAt(0, 0), marbleAt(37, 23)}, 255},
        {"picture over the whole client area: yellow caption", 4, 0, 0, 0, "", "Picture.jpg",
         {{2, 2, {255, 0, 0}, 12}, {439, 459, {255, 255, 0}, 12}}, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PainterHarness h(true, true);
        h.Run([&] {
            h.m().nBackType = c.nType;
            h.Draw(c.nType, c.nClr1, c.nClr2, c.nMove, c.brushFile, c.imageFile);
            const QImage img = h.Grab();
            ASSERT_EQ(img.size(), QSize(442, 462));
            for (const Probe& p : c.probes) {
                EXPECT_TRUE(Near(img, p.x, p.y, p.colour, p.tolerance));
            }
            EXPECT_EQ(h.Caption(), c.caption);
        });
    }
}

TEST(DrawBack, CaptionFollowsTheBackgroundTypeNotTheCallsType) {
    PainterHarness h(true, true);
    h.Run([&] {
        h.m().nBackType = 3;
        h.Draw(4, 0, 0, 0, "", "Picture.jpg");
        EXPECT_TRUE(Near(h.Grab(), 439, 459, {255, 255, 0}, 12));
        EXPECT_EQ(h.Caption(), 255);

        // A type outside 1 to 4: no new background; a background type outside them
        // leaves the caption alone.
        h.button().SetColor(4242);
        h.m().nBackType = 9;
        h.Draw(7, 255);
        EXPECT_TRUE(Near(h.Grab(), 439, 459, {255, 255, 0}, 12));
        EXPECT_EQ(h.Caption(), 4242);
    });
}

TEST(DrawBack, MissingOrUnnamedFilesKeepTheBackground) {
    struct Case {
        const char* name;
        int nBackType;
        int nType;
        std::string brushFile;
        std::string imageFile;
        std::string warning;  // empty: no box
        kit::Colour caption;
    };
    const std::vector<Case> cases = {
        {"missing bitmap", 3, 3, "Marble.bmp", "Picture.jpg",
         "File : Marble.bmp\r\ndoes not exist\r\nto create Background !", 255},
        {"missing picture", 4, 4, "", "Picture.jpg",
         "File  : Picture.jpg\r\ndoes not exist\r\nto create Background !", 65535},
        {"empty bitmap name", 3, 3, "", "", "", 255},
        {"blank picture name", 4, 4, "", "  \t", "", 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PainterHarness h(false, false);
        h.Run([&] {
            h.Draw(1, 16762767);  // a known background first
            BoxAnswerer answerer(c.warning.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"OK"},
                                 {kTitle});
            h.m().nBackType = c.nBackType;
            h.Draw(c.nType, 0, 0, 0, c.brushFile, c.imageFile);
            if (c.warning.empty()) {
                EXPECT_TRUE(answerer.seen().empty());
            } else {
                ASSERT_EQ(answerer.seen().size(), 1u);
                EXPECT_EQ(answerer.seen()[0].title, "ATTENTION");
                EXPECT_EQ(answerer.seen()[0].text, c.warning);
                EXPECT_EQ(answerer.seen()[0].icon, "warning");
            }
            EXPECT_TRUE(Near(h.Grab(), 300, 100, kSky, 0));
            EXPECT_EQ(h.Caption(), c.caption);
        });
    }
}

TEST(DrawBack, OnInitWithMarblePresentAndPictureMissingWarnsNothing) {
    PainterHarness h(true, false);
    BoxAnswerer answerer({}, {kTitle});
    h.Run([&] {
        h.Draw(3, 0, 0, 0, "Marble.bmp", "Picture.jpg");
        const QColor m = Marble().pixelColor(100 % 37, 50 % 23);
        EXPECT_TRUE(Near(h.Grab(), 100, 50, {m.red(), m.green(), m.blue()}, 0));
        EXPECT_EQ(h.Caption(), 255);
    });
    EXPECT_TRUE(answerer.seen().empty());
}

}  // namespace
