/*
 * Turns the kit's colours, gradients and pictures into Qt objects and builds each control's core.
 * A core parents the control's widget in the dialog's window, hooks the widget into the dialog's
 * access keys, then sets its pixel geometry and shows it. The overload taking a Placement first
 * converts dialog units to pixels by the given rule. Reading a picture file and colour keying both
 * return ARGB32 images or null ones.
 */
#include "kit/widgets_qt.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>

#include "os/path_mapping.h"

namespace kit {

QColor ToQColor(Colour colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

Colour FromQColor(const QColor& colour) { return RGB(colour.red(), colour.green(), colour.blue()); }

void PaintGradient(QPainter& painter, const QRect& rect, const Gradient& gradient) {
    // Each band covers bands[i].count rows starting bands[i].first rows below rect's top, and each
    // row is filled as a one-pixel-high line in its own colour.
    const auto bands = GradientBands(gradient, rect.height());
    for (size_t i = 0; i < bands.size(); ++i) {
        for (int row = 0; row < bands[i].count; ++row) {
            const QColor colour = ToQColor(GradientRowColour(gradient[i], row, bands[i].count));
            painter.fillRect(QRect(rect.left(), rect.top() + bands[i].first + row, rect.width(), 1), colour);
        }
    }
}

QImage ReadPictureFile(const std::string& path) {
    if (path.empty()) return {};
    QImageReader reader(QString::fromStdString(os::OnDisk(path)));
    // The format is taken from the file's bytes rather than its extension.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Every picture read is converted to ARGB32, so callers handle one pixel format.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QColor ButtonFace() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

TControl::Core::~Core() { delete widget.data(); }

std::unique_ptr<TControl::Core> MakeControlCore(TDialog& dialog, QWidget* widget, UnitsRule rule,
                                                const Placement& at) {
    return MakeControlCore(dialog, widget, DialogUnitsToPixels(rule, at));
}

}  // namespace kit

namespace kit {

QImage KeyedOut(const QImage& image) {
    if (image.isNull()) return image;
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    // The comparison is exact on the ARGB32 value: if the top-left pixel is opaque white, every
    // opaque white pixel becomes fully transparent, and near-white pixels stay.
    const QRgb key = keyed.pixel(0, 0);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return keyed;
}

std::unique_ptr<TControl::Core> MakeControlCore(TDialog& dialog, QWidget* widget, const PixelRect& rect) {
    auto core = std::make_unique<TControl::Core>();
    core->dialog = &dialog;
    core->widget = widget;
    core->rect = rect;
    // The widget is parented first, since its geometry is relative to the dialog's window, and it
    // is shown explicitly because a child added to a visible parent stays hidden otherwise.
    widget->setParent(WindowOf(dialog));
    dialog.core().mnemonics->Watch(widget);
    widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
    widget->setVisible(true);
    return core;
}

}  // namespace kit
