// Tooltips of the kit's controls: the balloon drawn by the kit, or the platform's
// plain tooltip when the balloon style is off.
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include "kit/rt_state.h"
#include "kit/tooltip.h"
#include "kit/widgets_qt.h"

namespace kit {
namespace {

// One process-wide switch, off at start, shared by SETBALLOON, BalloonStyle and the reset.
bool& balloonSetting() {
    static bool on = false;
    return on;
}

constexpr int kMaxWidth = 300;
constexpr int kPadding = 8;
constexpr int kPointer = 10;  // height of the pointer toward the control
constexpr int kRadius = 8;
constexpr int kIconSize = 16;
constexpr int kShowDelayMs = 400;

// Turns CRLF into LF so that each line break is a single newline in both the balloon and the plain
// tooltip.
QString LinesOf(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// The balloon window: a rounded body with a pointer on top toward the control.
class Balloon : public QWidget {
public:
    // A frameless tooltip window that does not take focus when shown; it sizes itself once, on
    // construction.
    explicit Balloon(const Tooltip& tip)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), tip_(tip) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        titleFont_ = font();
        titleFont_.setBold(true);
        Layout();
    }

    void ShowFor(QWidget* control) {
        // The anchor is the bottom centre of the control in screen coordinates. The balloon is
        // first placed so the pointer tip lands there. It is then clamped to the screen's free
        // width, and pointerX_ is recomputed from the new left edge, staying clear of the corners.
        // Width 200, anchor x 10, screen left 0: left becomes 0 and pointerX_ is clamp(10, 18,
        // 182) = 18.
        const QPoint anchor = control->mapToGlobal(QPoint(control->width() / 2, control->height()));
        QPoint topLeft(anchor.x() - pointerX_, anchor.y());
        if (const QScreen* screen = control->screen()) {
            const QRect area = screen->availableGeometry();
            // The max keeps the clamp bounds ordered when the balloon is wider than the screen.
            topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
        }
        pointerX_ = std::clamp(anchor.x() - topLeft.x(), kRadius + kPointer, width() - kRadius - kPointer);
        // The mask follows the same outline as the painting and must be set after pointerX_
        // changes.
        setMask(QRegion(Shape().toFillPolygon().toPolygon()));
        move(topLeft);
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shape(), ToQColor(tip_.backColour));
        p.setPen(QColor(100, 100, 100));
        p.drawPath(Shape());
        p.setPen(ToQColor(tip_.textColour));
        // Content starts below the pointer band.
        int y = kPointer + kPadding;
        if (!tip_.title.empty()) {
            int x = kPadding;
            if (tip_.icon != 0) {
                style()->standardIcon(QStyle::SP_MessageBoxInformation).paint(&p, QRect(x, y, kIconSize, kIconSize));
                x += kIconSize + 6;
            }
            p.setFont(titleFont_);
            p.drawText(QRect(x, y, width() - x - kPadding, titleHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(tip_.title));
            y += titleHeight_ + 4;
        }
        p.setFont(font());
        p.drawText(QRect(kPadding, y, width() - 2 * kPadding, textSize_.height()),
                   Qt::AlignLeft | Qt::TextWordWrap, LinesOf(tip_.text));
    }

private:
    void Layout() {
        const int inner = kMaxWidth - 2 * kPadding;
        // Text wraps at the inner width, 300 - 2 * 8 = 284.
        textSize_ = QFontMetrics(font()).boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, LinesOf(tip_.text)).size();
        int width = textSize_.width();
        int height = textSize_.height();
        if (!tip_.title.empty()) {
            const QFontMetrics titleMetrics(titleFont_);
            const int iconWidth = tip_.icon != 0 ? kIconSize + 6 : 0;
            titleHeight_ = std::max(titleMetrics.height(), tip_.icon != 0 ? kIconSize : 0);
            width = std::max(width, std::min(inner, iconWidth + titleMetrics.horizontalAdvance(QString::fromStdString(tip_.title))));
            height += titleHeight_ + 4;
        }
        // The minimum width, 2 * (8 + 10) + 1 = 37, leaves room for the pointer between the
        // rounded corners; 100-pixel-wide text gives 116.
        const int w = std::max(width + 2 * kPadding, 2 * (kRadius + kPointer) + 1);
        resize(std::min(w, kMaxWidth), height + 2 * kPadding + kPointer);
        // The pointer starts at its leftmost allowed place; ShowFor moves it.
        pointerX_ = kRadius + kPointer;
    }

    QPainterPath Shape() const {
        QPainterPath body;
        // Half-pixel offsets keep the 1-pixel outline on pixel centres. The pointer's base lies
        // one pixel into the body, so the union leaves no gap.
        body.addRoundedRect(QRectF(0.5, kPointer + 0.5, width() - 1, height() - kPointer - 1), kRadius, kRadius);
        QPainterPath pointer;
        pointer.moveTo(pointerX_ - kPointer / 2.0, kPointer + 1.0);
        pointer.lineTo(pointerX_, 0.5);
        pointer.lineTo(pointerX_ + kPointer / 2.0, kPointer + 1.0);
        pointer.closeSubpath();
        return body.united(pointer);
    }

    Tooltip tip_;
    QFont titleFont_;
    QSize textSize_;
    int titleHeight_ = 0;
    int pointerX_ = 0;
};

// Watches one control: shows its balloon after the pointer has rested on it, hides it
// when the pointer leaves or a button is pressed.
class BalloonWatcher : public QObject {
public:
    // The watcher is a child of the control, so it is deleted with it; control_ still guards
    // against the control going away first.
    BalloonWatcher(QWidget* control, const Tooltip& tip) : QObject(control), control_(control), tip_(tip) {
        timer_.setSingleShot(true);
        timer_.setInterval(kShowDelayMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Show(); });
        control->installEventFilter(this);
    }
    // The balloon has no parent, so the watcher deletes it; data() is null when it is already
    // gone, and deleting null does nothing.
    ~BalloonWatcher() override { delete balloon_.data(); }

    void Show() {
        // The timer can fire after the control was hidden or deleted.
        if (!control_ || !control_->isVisible()) return;
        if (!balloon_) balloon_ = new Balloon(tip_);
        balloon_->ShowFor(control_);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter: timer_.start(); break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            timer_.stop();
            if (balloon_) balloon_->hide();
            break;
        default: break;
        }
        // Returning false lets the control still receive every event.
        return false;
    }

private:
    QPointer<QWidget> control_;
    Tooltip tip_;
    QTimer timer_;
    QPointer<Balloon> balloon_;
};

}  // namespace

// Returns the previous value; only tooltips attached after the change use the new style.
bool SETBALLOON(bool on) {
    const bool previous = balloonSetting();
    balloonSetting() = on;
    return previous;
}

bool BalloonStyle() { return balloonSetting(); }

void rt::ResetBalloonSetting() { balloonSetting() = false; }

void AttachToolTip(QWidget* widget, const Tooltip& tooltip) {
    if (!widget) return;
    // Old watchers are removed so that a control has at most one, and the plain tooltip is cleared
    // in both styles.
    for (auto* old : widget->findChildren<BalloonWatcher*>(Qt::FindDirectChildrenOnly)) delete old;
    widget->setToolTip(QString());
    if (BalloonStyle()) {
        new BalloonWatcher(widget, tooltip);
    } else {
        widget->setToolTip(LinesOf(tooltip.text));
    }
}

// For tests: the balloon shown for `widget` now, if any.
QWidget* ShownBalloonOf(QWidget* widget) {
    // Show is forced on each watcher, skipping the delay; the first visible balloon among all
    // top-level windows is then returned.
    for (auto* watcher : widget->findChildren<BalloonWatcher*>(Qt::FindDirectChildrenOnly)) {
        watcher->Show();
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (dynamic_cast<Balloon*>(top) && top->isVisible()) return top;
    }
    return nullptr;
}

}  // namespace kit
