// Kit-internal: where the widgets' data (colours, gradients, fonts, bitmaps, brushes)
// become Qt objects, and the Qt side of the dialog and its controls. Never included by
// code outside kit/ except the kit's own tests.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>

#include "kit/bitmap.h"
#include "kit/brush.h"
#include "kit/colour.h"
#include "kit/dialog.h"
#include "kit/font.h"
#include "kit/mnemonics.h"

class QPainter;
class QDialog;

namespace kit {

QColor ToQColor(Colour colour);
Colour FromQColor(const QColor& colour);

// Paints `gradient` over `rect`, row by row.
void PaintGradient(QPainter& painter, const QRect& rect, const Gradient& gradient);

QFont FontOf(const TFont& font, const QFont& fallback);

QImage ImageOf(const Bitmap& bitmap);
Bitmap BitmapFromImage(QImage image);
// Reads a picture file (names matched ignoring case); a null image when unreadable.
QImage ReadPictureFile(const std::string& path);

// The image with every pixel of its top-left pixel's colour made transparent.
QImage KeyedOut(const QImage& image);

// Builds a control's core: the widget becomes a child of the dialog's window at the
// rectangle in pixels, and the dialog's access keys work while it has the focus.
std::unique_ptr<TControl::Core> MakeControlCore(TDialog& dialog, QWidget* widget, const PixelRect& rect);
// The same at the placement as the program gave it, converted by `rule`.
std::unique_ptr<TControl::Core> MakeControlCore(TDialog& dialog, QWidget* widget, UnitsRule rule,
                                                const Placement& at);

// A control's window that paints from its control's Impl (`impl.Paint(window)`). The
// Impl holds the window as its last member, so it outlives the window.
template <class Impl>
class PaintedBy : public QWidget {
public:
    explicit PaintedBy(const Impl& impl) : impl_(impl) {}

protected:
    void paintEvent(QPaintEvent*) override { impl_.Paint(*this); }

private:
    const Impl& impl_;
};

// Fills `client` (the dialog's client area, top-left at 0, 0) with the brush, the
// pattern anchored at the client area's top-left corner.
void PaintBrush(QPainter& painter, const QRect& client, const TBrush& brush);

// The platform's button-face colour, the default dialog background.
QColor ButtonFace();

struct TControl::Core {
    TDialog* dialog = nullptr;
    // The control's window, owned by the control (its Impl), placed as a child of the
    // dialog's window for geometry only: the dialog destroys its controls before its
    // window, so Qt never deletes it. Null for a control without a window of its own.
    QWidget* widget = nullptr;
    PixelRect rect{};
};

// Shows the tooltip for `widget` when the pointer rests on it: a balloon drawn by the
// kit after SETBALLOON(true), else the platform's plain tooltip.
void AttachToolTip(QWidget* widget, const Tooltip& tooltip);
bool BalloonStyle();
// Shows the balloon of `widget` at once (as after the pointer has rested on it) and
// returns its window; null when the widget has no balloon.
QWidget* ShownBalloonOf(QWidget* widget);

struct TDialog::Core {
    TDialog* owner = nullptr;
    std::unique_ptr<QDialog> window;
    std::unique_ptr<TBrush> brush;
    std::string title;
    std::string iconName;
    PixelRect client{};
    std::unique_ptr<MnemonicKeys> mnemonics;  // the access keys of its controls
    int actionDepth = 0;     // button actions of this dialog now running
    bool endPending = false;  // End asked for while an action ran
    bool ended = false;
    bool running = false;

    void BeginAction();
    void EndAction();
    void CloseNow();
};

// The QWidget of a control, for placing and grabbing; the dialog's window.
inline QWidget* WidgetOf(const TControl& control) { return control.core().widget; }
QWidget* WindowOf(const TDialog& dialog);

}  // namespace kit
