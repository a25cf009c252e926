/*
 * Implements TDialog and the TControl base on top of a QDialog. Core holds the window, brush,
 * mnemonics and run state, and DialogWindow reads it to paint and sends Esc and the close box to
 * TDialog::End. End closes at once unless a button action is running; in that case EndAction
 * closes when the outermost action returns. Activate prepares the controls and the window and then
 * runs exec.
 */
#include "kit/dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <stdexcept>

#include "kit/rt_application.h"
#include "kit/resource_lookup.h"
#include "kit/widgets_qt.h"
#include "kit/window_centring.h"

namespace kit {
namespace {

// The dialog's window: paints the client area with the brush, routes Esc and the
// close box to End, and opens centred on the screen when asked.
class DialogWindow : public QDialog {
public:
    explicit DialogWindow(TDialog::Core& core)
        : QDialog(nullptr), core_(core), centring_(*this, [this] { return ScreenAreaOf(*this); }) {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Esc arrives here; sending it to End instead of QDialog's reject gives result 2 and respects
    // a running action.
    void reject() override { core_.owner->End(); }

    void Centre() { centring_.Start(); }

protected:
    bool event(QEvent* event) override {
        const bool result = QDialog::event(event);
        // The centring helper sees every event after Qt has handled it.
        centring_.After(*event);
        return result;
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setClipRegion(event->region());
        const QRect client(0, 0, width(), height());
        if (core_.brush) {
            PaintBrush(painter, client, *core_.brush);
        } else {
            painter.fillRect(client, ButtonFace());
        }
    }

    void closeEvent(QCloseEvent* event) override {
        // The close is refused here, because End decides when the window really closes, possibly
        // only after a running action.
        event->ignore();
        core_.owner->End();
    }

private:
    TDialog::Core& core_;
    WindowCentring centring_;
};

QIcon DialogIcon(const std::string& name) {
    if (name.empty()) return {};
    // A file of that name in the current folder comes first.
    const QImage file = ReadPictureFile(name);
    if (!file.isNull()) return QIcon(QPixmap::fromImage(file));
    const QImage resource = FindResourceIcon(name);
    if (!resource.isNull()) return QIcon(QPixmap::fromImage(resource));
    return {};
}

}  // namespace

void TDialog::Core::BeginAction() { ++actionDepth; }

void TDialog::Core::EndAction() {
    // Actions may nest, so a deferred End closes the dialog only when the depth returns to zero.
    if (--actionDepth == 0 && endPending) {
        endPending = false;
        CloseNow();
    }
}

void TDialog::Core::CloseNow() {
    ended = true;
    // Before exec starts, only ended is set; Activate checks it after onInit and returns 2 without
    // showing the window.
    if (running) window->done(2);
}

TDialog::TDialog(int top, int left, int bottom, int right, const std::string& title, const std::string& iconName,
                 bool pixel)
    : core_(std::make_unique<Core>()) {
    if (!pixel) throw std::invalid_argument("TDialog: only pixel coordinates are supported");
    core_->owner = this;
    core_->title = title;
    core_->iconName = iconName;
    core_->client = DialogUnitsToPixels(UnitsRule::Dialog, top, left, bottom, right);
    core_->window = std::make_unique<DialogWindow>(*core_);
    core_->window->setFixedSize(core_->client.width, core_->client.height);
    core_->mnemonics = std::make_unique<MnemonicKeys>(core_->window.get());
}

TDialog::~TDialog() {
    controls_.clear();  // the controls' windows go before the dialog's
    core_->window.reset();
}

void TDialog::AdoptControl(std::unique_ptr<TControl> control) { controls_.push_back(std::move(control)); }

int TDialog::Activate(const std::function<void(TDialog&)>& onInit, bool centred) {
    rt::KitDialogScope modal;
    QDialog& window = *core_->window;
    // Controls are prepared before onInit, so the callback sees their state already set and can
    // change it.
    for (auto& control : controls_) control->OnDialogInit();
    if (centred) static_cast<DialogWindow&>(window).Centre();
    window.setWindowTitle(QString::fromStdString(core_->title));
    window.setWindowIcon(DialogIcon(core_->iconName));
    window.setModal(true);
    if (onInit) onInit(*this);
    // An End called from onInit means the dialog is never shown.
    if (core_->ended) return 2;
    core_->running = true;
    // running brackets exec so that CloseNow calls done only while the loop is live. ended stays
    // true afterwards, so IsEnding reports it.
    const int result = window.exec();
    core_->running = false;
    core_->ended = true;
    return result;
}

void TDialog::End() {
    if (core_->actionDepth > 0) {
        core_->endPending = true;
        return;
    }
    core_->CloseNow();
}

bool TDialog::IsEnding() const { return core_->endPending || core_->ended; }

void TDialog::SetBrush(std::unique_ptr<TBrush> brush) {
    // A null brush, such as from a failed FromFile, leaves the current background.
    if (!brush) return;
    core_->brush = std::move(brush);
    core_->window->update();
}

const TBrush* TDialog::Brush() const { return core_->brush.get(); }

ClientRect TDialog::GetClientRect() const {
    return ClientRect{0, 0, core_->window->height(), core_->window->width()};
}

const std::string& TDialog::Title() const { return core_->title; }

ClientRect GETCLIENTRECT(const TDialog& dialog) { return dialog.GetClientRect(); }

QWidget* WindowOf(const TDialog& dialog) { return dialog.core().window.get(); }

// Controls ----------------------------------------------------------------------------

TControl::TControl() = default;
TControl::~TControl() = default;
void TControl::SetCore(std::unique_ptr<Core> core) { core_ = std::move(core); }

void TControl::SetToolTip(const Tooltip& tooltip) { AttachToolTip(core_->widget, tooltip); }

void TControl::SetToolTip(const std::string& text) {
    Tooltip plain;
    plain.text = text;
    AttachToolTip(core_->widget, plain);
}

void TControl::Refresh() {
    // A core without a widget makes this do nothing.
    if (core_->widget) core_->widget->update();
}

PixelRect TControl::ScreenRect() const { return core_->rect; }

TDialog& TControl::Dialog() const { return *core_->dialog; }

}  // namespace kit
