/*
 * Implements the bitmap button. Impl holds the settings, picture and press state, ButtonWidget
 * turns Qt mouse, key, hover and focus events into that state, and Impl::Paint draws from it. A
 * press starts from the mouse (mouseDown) or a key (keyDown); both set pressed, and releasing the
 * one that started it runs RunAction. The widget keeps a reference to Impl, so the destructor
 * removes the widget while Impl still exists.
 */
#include "kit/btnbmp.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/widgets_qt.h"

namespace kit {
namespace {

constexpr int kRoundEllipse = 6;  // the window region's corners: 6 x 6 ellipses
constexpr int kPictureMargin = 4;
constexpr int kCaptionMargin = 6;

Gradient DefaultFace(bool hot) {
    const Colour edge = hot ? RGB(255, 231, 162) : RGB(221, 231, 245);
    // Two halves meet at mid-height: the top runs from the edge colour to white, and the bottom
    // runs from white back to the edge. The hot face uses the warmer edge.
    return {{0.5, edge, RGB(255, 255, 255)}, {0.5, RGB(255, 255, 255), edge}};
}

QRegion RoundedRegion(int width, int height) {
    QPainterPath path;
    // addRoundedRect takes radii, so half of the 6-pixel ellipse gives 3-pixel corners. The path
    // is flattened to a polygon because QRegion is built from one.
    path.addRoundedRect(QRectF(0, 0, width, height), kRoundEllipse / 2.0, kRoundEllipse / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace

struct TBtnBmp::Impl {
    TBtnBmp* owner = nullptr;
    Settings settings;
    QImage picture;
    std::function<Gradient(bool)> clrGrad;
    int layout = 0;
    Colour textColour = 0;
    bool hover = false;
    bool pressed = false;     // left button down inside, or a key down
    // These record which input started the press, so each release ends only the press it began.
    bool mouseDown = false;
    bool keyDown = false;
    bool processing = false;  // lProcessing

    bool Hot() const { return hover || pressed; }
    void RunAction();
    void Paint(QWidget& widget);
};

namespace {

class ButtonWidget : public QWidget {
public:
    explicit ButtonWidget(TBtnBmp::Impl& impl) : impl_(impl) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override { impl_.Paint(*this); }

    void enterEvent(QEnterEvent*) override {
        impl_.hover = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        impl_.hover = false;
        update();
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Taking focus on a click lets the focus rectangle and keyboard presses follow the mouse.
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        setFocus(Qt::MouseFocusReason);
        impl_.mouseDown = true;
        impl_.pressed = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!impl_.mouseDown) return;
        // While the button is held, dragging out lifts the face and dragging back presses it
        // again. The widget repaints only when this changes.
        const bool inside = rect().contains(event->position().toPoint());
        if (inside != impl_.pressed) {
            impl_.pressed = inside;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !impl_.mouseDown) return QWidget::mouseReleaseEvent(event);
        impl_.mouseDown = false;
        impl_.pressed = false;
        update();
        // A release outside the widget cancels the press without running the action.
        if (rect().contains(event->position().toPoint())) impl_.RunAction();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!IsPressKey(event->key())) return QWidget::keyPressEvent(event);
        // Auto-repeat is ignored, so holding Enter or Space gives one press and one action on
        // release.
        if (!event->isAutoRepeat()) {
            impl_.keyDown = true;
            impl_.pressed = true;
            update();
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!IsPressKey(event->key())) return QWidget::keyReleaseEvent(event);
        if (event->isAutoRepeat() || !impl_.keyDown) return;
        impl_.keyDown = false;
        impl_.pressed = false;
        update();
        impl_.RunAction();
    }
    void focusOutEvent(QFocusEvent* event) override {
        impl_.keyDown = false;
        // Losing focus cancels a key press, but a mouse press still held keeps its look until
        // release.
        if (!impl_.mouseDown) impl_.pressed = false;
        update();
        QWidget::focusOutEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        update();
        QWidget::focusInEvent(event);
    }
    void resizeEvent(QResizeEvent*) override {
        if (impl_.settings.lRound) setMask(RoundedRegion(width(), height()));
    }

private:
    static bool IsPressKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }
    TBtnBmp::Impl& impl_;
};

}  // namespace

void TBtnBmp::Impl::RunAction() {
    if (processing) return;  // a click during its own action is dropped, not queued
    if (!settings.bAction) return;
    TDialog::Core& dialog = owner->Dialog().core();
    processing = true;
    dialog.BeginAction();
    // The guard's destructor clears processing and calls EndAction even if the action throws. This
    // keeps the dialog's action depth balanced and lets a deferred End run.
    struct Done {
        Impl& impl;
        TDialog::Core& dialog;
        ~Done() {
            impl.processing = false;
            dialog.EndAction();
        }
    } done{*this, dialog};
    settings.bAction();
}

void TBtnBmp::Impl::Paint(QWidget& widget) {
    QPainter p(&widget);
    const QRect area = widget.rect();
    if (!settings.lTransparent) {
        if (settings.l2007) {
            // When set, clrGrad is asked for the gradient at every paint. A transparent face is
            // left unpainted.
            PaintGradient(p, area, clrGrad ? clrGrad(Hot()) : DefaultFace(Hot()));
        } else {
            p.fillRect(area, ButtonFace());
        }
    }
    const int shift = pressed ? 1 : 0;
    const QString caption = QString::fromStdString(settings.caption);
    p.setFont(widget.font());
    p.setPen(ToQColor(textColour));
    const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine;
    if (layout == kLayoutLeft) {
        int captionLeft = kPictureMargin;
        if (!picture.isNull()) {
            // Example with a picture 16 pixels wide: it is drawn at x 4, and the caption box
            // starts at 4 + 16 + 4 = 24. The caption is right-aligned in the width minus 24 minus
            // 6.
            const int y = (area.height() - picture.height()) / 2;
            p.drawImage(QPoint(kPictureMargin + shift, y + shift), picture);
            captionLeft += picture.width() + kPictureMargin;
        }
        const QRect text(captionLeft + shift, shift, area.width() - captionLeft - kCaptionMargin, area.height());
        p.drawText(text, flags | Qt::AlignRight | Qt::AlignVCenter, caption);
    } else {
        const int textHeight = caption.isEmpty() ? 0 : p.fontMetrics().height();
        const int pictureHeight = picture.isNull() ? 0 : picture.height();
        // The picture and one text line are stacked and centred as a pair. With a 40-pixel area, a
        // 16-pixel picture and a 14-pixel font, top is (40 - 16 - 14) / 2 = 5 and the caption row
        // starts at 21.
        const int top = (area.height() - pictureHeight - textHeight) / 2;
        if (!picture.isNull()) p.drawImage(QPoint((area.width() - picture.width()) / 2 + shift, top + shift), picture);
        p.drawText(QRect(shift, top + pictureHeight + shift, area.width(), textHeight), flags | Qt::AlignHCenter, caption);
    }
    if (settings.lBorder) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Hot() ? QColor(70, 100, 160) : QColor(120, 130, 150), 1));
        p.setBrush(Qt::NoBrush);
        const qreal r = settings.lRound ? kRoundEllipse / 2.0 : 0.0;
        // The half-pixel inset puts the 1-pixel antialiased outline inside the widget. The corner
        // radius is 3 only for round buttons.
        p.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
    if (widget.hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen dots(QColor(60, 60, 60), 1, Qt::DotLine);
        p.setPen(dots);
        p.drawRect(area.adjusted(3, 3, -4, -4));
    }
}

TBtnBmp::TBtnBmp(TDialog& dialog, const Settings& settings)
    : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->settings = settings;
    impl_->picture = KeyedOut(ReadPictureFile(settings.pictureFile));
    // Only the exact string "LEFT" selects kLayoutLeft; any other string gives 0, the centred
    // layout.
    impl_->layout = settings.layout == "LEFT" ? kLayoutLeft : 0;
    auto* widget = new ButtonWidget(*impl_);
    widget->setFont(FontOf(settings.font, WindowOf(dialog)->font()));
    impl_->textColour = FromQColor(WindowOf(dialog)->palette().color(QPalette::ButtonText));
    SetCore(MakeControlCore(dialog, widget, UnitsRule::Control, settings.at));
    // The mask is built here from the widget's size after the core is made. resizeEvent rebuilds
    // it whenever the size changes.
    if (settings.lRound) widget->setMask(RoundedRegion(widget->width(), widget->height()));
    Impl* impl = impl_.get();
    // The mnemonic captures the raw Impl and runs the same guarded RunAction as a click.
    dialog.core().mnemonics->Add(widget, QString::fromStdString(settings.caption), [impl] { impl->RunAction(); });
}

TBtnBmp::~TBtnBmp() { DestroyWidget(); }

// The constructor is private, so New is the only way to build a button, and the dialog takes
// ownership of it.
TBtnBmp* TBtnBmp::New(TDialog& dialog, const Settings& settings) {
    return dialog.Adopt(std::unique_ptr<TBtnBmp>(new TBtnBmp(dialog, settings)));
}

void TBtnBmp::SetClrGrad(std::function<Gradient(bool hot)> bClrGrad) {
    impl_->clrGrad = std::move(bClrGrad);
    Refresh();
}

void TBtnBmp::SetLayout(int nLayout) {
    impl_->layout = nLayout;
    Refresh();
}

void TBtnBmp::SetTransparent(bool lTransparent) {
    impl_->settings.lTransparent = lTransparent;
    Refresh();
}

void TBtnBmp::SetColor(Colour text) {
    impl_->textColour = text;
    Refresh();
}

// Unlike the other setters, this one does not call Refresh, since nothing drawn depends on the
// action.
void TBtnBmp::SetAction(std::function<void()> bAction) { impl_->settings.bAction = std::move(bAction); }

Colour TBtnBmp::TextColour() const { return impl_->textColour; }
bool TBtnBmp::IsHot() const { return impl_->Hot(); }
bool TBtnBmp::IsProcessing() const { return impl_->processing; }
const std::string& TBtnBmp::Caption() const { return impl_->settings.caption; }
void TBtnBmp::Click() { impl_->RunAction(); }

}  // namespace kit
