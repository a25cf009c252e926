#include "kit/meter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "kit/runtime.h"
#include "kit/widgets_qt.h"

namespace kit {

struct TMeterEx::Impl {
    Settings settings;
    // The bar's right edge as last painted. Set compares against what the screen shows,
    // not against the bound value: callers may change that value behind the meter's
    // back (the index build adds its step before it calls Set).
    mutable int shownRight = -1;

    long Value() const { return settings.value.get ? settings.value.get() : 0; }

    int BarRight(int width) const {
        if (settings.nTotal <= 0) return 2;
        const long value = std::clamp(Value(), 0L, settings.nTotal);
        const long long right = static_cast<long long>(width - 3) * value / settings.nTotal;
        return static_cast<int>(std::max<long long>(2, right));
    }

    void Paint(QWidget& widget) const {
        QPainter p(&widget);
        const int w = widget.width();
        const int h = widget.height();
        PaintGradient(p, widget.rect(), settings.aGrad);
        const int right = BarRight(w);
        shownRight = right;
        if (right > 2 && h - 3 > 2) PaintGradient(p, QRect(2, 2, right - 2, h - 3 - 2), settings.aGradMet);
        // The outlines go over the bar's corners so the rounded frame stays whole.
        const qreal r = settings.lRound ? settings.nRound : 0;
        p.setRenderHint(QPainter::Antialiasing, settings.lRound);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(166, 166, 166), 1));
        p.drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), r, r);
        p.setPen(QPen(Qt::black, 1));
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), r, r);
    }
    // The control's window, which paints from the fields above: declared last, so that
    // it goes first.
    std::unique_ptr<QWidget> widget;
};

namespace {

QRegion RoundedWindow(int width, int height, int radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, height), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

}  // namespace

TMeterEx::TMeterEx(TDialog& dialog, const Settings& settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    impl_->widget = std::make_unique<PaintedBy<Impl>>(*impl_);
    QWidget* widget = impl_->widget.get();
    SetCore(MakeControlCore(dialog, widget, UnitsRule::Control, settings.at));
    if (settings.lRound) widget->setMask(RoundedWindow(widget->width(), widget->height(), settings.nRound));
    impl_->shownRight = impl_->BarRight(ScreenRect().width);
}

TMeterEx::~TMeterEx() = default;

TMeterEx* TMeterEx::New(TDialog& dialog, const Settings& settings) {
    return dialog.Adopt(std::unique_ptr<TMeterEx>(new TMeterEx(dialog, settings)));
}

void TMeterEx::Set(long n) {
    const int width = ScreenRect().width;
    const long clamped = std::clamp(n, 0L, std::max(0L, impl_->settings.nTotal));
    if (impl_->settings.value.set) impl_->settings.value.set(clamped);
    if (impl_->BarRight(width) != impl_->shownRight) {
        if (QWidget* widget = WidgetOf(*this)) widget->repaint();
        SYSREFRESH();
    }
}

long TMeterEx::Value() const { return impl_->Value(); }
long TMeterEx::nTotal() const { return impl_->settings.nTotal; }

void TMeterEx::SetTotal(long total) {
    impl_->settings.nTotal = total;
    Refresh();
}

int TMeterEx::BarRight() const { return impl_->BarRight(ScreenRect().width); }

}  // namespace kit
