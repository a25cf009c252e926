#include "kit/say.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include "kit/widgets_qt.h"

namespace kit {

struct TSay::Impl {
    Settings settings;

    void Paint(QWidget& widget) const {
        QPainter p(&widget);
        if (!settings.lTransparent) p.fillRect(widget.rect(), ButtonFace());
        p.setFont(widget.font());
        p.setPen(ToQColor(settings.nClrText));
        p.drawText(widget.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                   QString::fromStdString(settings.text));
    }
};

namespace {

class SayWidget : public QWidget {
public:
    explicit SayWidget(const TSay::Impl& impl) : impl_(impl) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override { impl_.Paint(*this); }

private:
    const TSay::Impl& impl_;
};

QFont FontFor(const TFont& font) {
    return FontOf(font, QFont());
}

}  // namespace

int TSay::TextWidth(const TFont& font, const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.remove(QLatin1Char('&'));
    return QFontMetrics(FontFor(font)).horizontalAdvance(shown);
}

TSay::TSay(TDialog& dialog, const Settings& settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    auto* widget = new SayWidget(*impl_);
    widget->setFont(FontOf(settings.font, WindowOf(dialog)->font()));
    Placement at = settings.at;
    if (at.width < 0) at.width = TextWidth(settings.font, settings.text);
    if (at.height < 0) at.height = QFontInfo(widget->font()).pixelSize();
    SetCore(MakeControlCore(dialog, widget, UnitsRule::Control, at));
    dialog.core().mnemonics->Add(widget, QString::fromStdString(settings.text));  // moves the focus on
}

TSay::~TSay() { DestroyWidget(); }

TSay* TSay::New(TDialog& dialog, const Settings& settings) {
    return dialog.Adopt(std::unique_ptr<TSay>(new TSay(dialog, settings)));
}

void TSay::SetText(const std::string& text) {
    impl_->settings.text = text;
    Refresh();
}

const std::string& TSay::Text() const { return impl_->settings.text; }

void TSay::SetTransparent(bool lTransparent) {
    impl_->settings.lTransparent = lTransparent;
    Refresh();
}

void TSay::SetColor(Colour text) {
    impl_->settings.nClrText = text;
    Refresh();
}

}  // namespace kit
