#include "tests/support/widgets_env.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit/rt_application.h"
#include "kit/widgets_qt.h"

namespace testsupport {

void EnsureWidgetsApp() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::rt::EnsureApplication();
}

void PumpFor(int ms) {
    QDeadlineTimer deadline(ms);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!deadline.hasExpired());
}

void ShowWithoutLoop(kit::TDialog& dialog) {
    QWidget* window = kit::WindowOf(dialog);
    window->show();
    PumpFor(20);
}

QImage GrabDialog(kit::TDialog& dialog) {
    return kit::WindowOf(dialog)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage GrabControl(kit::TControl& control) {
    const kit::PixelRect r = control.ScreenRect();
    return GrabDialog(control.Dialog()).copy(r.x, r.y, r.width, r.height);
}

kit::Colour PixelAt(const QImage& image, int x, int y) { return kit::FromQColor(image.pixelColor(x, y)); }

WidgetsTempDir::WidgetsTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorpex-widgets-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

WidgetsTempDir::~WidgetsTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string WidgetsTempDir::Save(const std::string& name, const QImage& image) const {
    const std::string full = path_ + "/" + name;
    if (!image.save(QString::fromStdString(full))) throw std::runtime_error("cannot save " + full);
    return full;
}

QImage SolidPicture(int width, int height, kit::Colour colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kit::ToQColor(colour));
    return image;
}

kit::Gradient HoverGradient(kit::Colour face, bool hot) {
    const kit::Colour edge = hot ? 16768185 : face;
    return {{0.5, edge, 16777215}, {0.5, 16777215, edge}};
}

SampleDialog::SampleDialog(const std::string& imageDir, long total) {
    EnsureWidgetsApp();
    font14 = kit::TFont::New("Arial", 0, -14);
    font18 = kit::TFont::New("Arial", 0, -18, false, true);
    dialog = std::make_unique<kit::TDialog>(0, 0, 460, 440, "Merquel Release 3.1", "FAVORITE", true);
    kit::TDialog& dlg = *dialog;
    auto picture = [&](const std::string& name) { return imageDir.empty() ? std::string() : imageDir + "/" + name; };

    kit::TImage::Settings img{10, 60, 80, 80, "C_30", true};
    image = kit::TImage::New(dlg, img);
    image->SetToolTip("Image");

    kit::TBtnBmp::Settings b;
    b.at = {90, 50, 80, 25};
    b.pictureFile = picture("Index.bmp");
    b.caption = "&Build Index";
    b.font = font18;
    b.bAction = [] {};
    b.l2007 = true, b.lRound = true;
    build = kit::TBtnBmp::New(dlg, b);
    build->SetTransparent(true);
    build->SetToolTip(kit::Tooltip{"Run\r\nImage-animation", "RUN", 1, 0, 14089979});

    auto label = [&](int top, int left, const std::string& text) {
        kit::TSay::Settings s;
        s.at = {top, left, -1, 14}, s.text = text, s.font = font14;
        s.lTransparent = true;
        return kit::TSay::New(dlg, s);
    };
    auto list = [&](int top, std::vector<std::string> items, std::string& value) {
        kit::TListBox::Settings s;
        s.at = {top, 160, 40, 40};
        s.items = std::move(items);
        s.value = kit::Bind(value);
        s.font = font18;
        for (int i = 1; i <= 5; ++i) s.bitmapFiles.push_back(picture("Col_" + std::to_string(i) + ".bmp"));
        return kit::TListBox::New(dlg, s);
    };
    delayLabel = label(10, 140, "Delay");
    delayList = list(10, {"1", "50", "100", "150", "200"}, delay);
    stepLabel = label(60, 140, "Steps");
    stepList = list(60, {"1", "10", "20", "30", "40"}, step);

    kit::TRadMenu::Settings r;
    r.at = {110, 155, 50, 10};
    r.items = {"Typ &1", "Typ &2", "Typ &3"};
    r.value = kit::Bind(aniSet);
    r.helpIds = {100, 101, 102};
    radio = kit::TRadMenu::New(dlg, r);
    for (kit::TRadio* item : radio->aItems()) {
        item->SetTransparent(true);
        item->SetFont(font18);
        item->SetColor(0);
    }

    meterLabel = label(140, 10, "Building Index ....");
    kit::TMeterEx::Settings m;
    m.at = {150, 10, 200, 12};
    m.value = kit::Bind(meterValue);
    m.nTotal = total;
    m.aGrad = {{0.5, 16443068, 15775859}, {0.5, 15775859, 16443068}};
    m.aGradMet = {{0.5, 16443068, 255}, {0.5, 255, 16443068}};
    meter = kit::TMeterEx::New(dlg, m);

    struct Small {
        int top, left;
        const char *file, *caption;
        kit::Colour face;
    };
    const Small smalls[] = {{170, 10, "Color.bmp", "&Color", 16765863},   {170, 80, "Gradient.bmp", "&Gradient", 16765863},
                            {170, 150, "Brush1.bmp", "&Brush", 16765863}, {200, 10, "Image.bmp", "&Image", 16765863},
                            {200, 80, "Stop.bmp", "&STOP ani.", 16765863}, {200, 150, "Exit.bmp", "&Exit", 10526975}};
    for (const Small& s : smalls) {
        kit::TBtnBmp::Settings sb;
        sb.at = {s.top, s.left, 60, 20};
        sb.pictureFile = picture(s.file);
        sb.caption = s.caption;
        sb.font = font14;
        sb.bAction = [] {};
        sb.l2007 = true, sb.lRound = true;
        kit::TBtnBmp* btn = kit::TBtnBmp::New(dlg, sb);
        const kit::Colour face = s.face;
        btn->SetClrGrad([face](bool hot) { return HoverGradient(face, hot); });
        btn->SetLayout(2);
        btn->SetColor(128);
        btn->SetToolTip(kit::Tooltip{"use it\r\nBackground", s.caption + 1, 1, 0, 14089979});
        smallButtons.push_back(btn);
    }
}

}  // namespace testsupport
