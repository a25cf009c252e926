/*
 * A static text label whose Impl holds the settings and the PaintedBy widget that paints them. The
 * constructor first fills the Impl, then makes the widget over it. It sizes the widget from the
 * text and font where the placement is negative and places it through MakeControlCore. It also
 * registers the text's access key with the dialog. New is the only way to create one and hands
 * ownership to the dialog. The setters change the settings and call Refresh.
 */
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
        // A transparent label paints no background and leaves whatever lies beneath it showing.
        if (!settings.lTransparent) p.fillRect(widget.rect(), ButtonFace());
        p.setFont(widget.font());
        p.setPen(ToQColor(settings.nClrText));
        // With TextShowMnemonic, an '&' is not drawn but underlines the next character, which is
        // why TextWidth drops it before measuring.
        p.drawText(widget.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                   QString::fromStdString(settings.text));
    }
    // The control's window, which paints from the fields above: declared last, so that
    // it goes first.
    std::unique_ptr<QWidget> widget;
};

namespace {

QFont FontFor(const TFont& font) {
    return FontOf(font, QFont());
}

}  // namespace

int TSay::TextWidth(const TFont& font, const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Each '&' is removed so that the access-key marks, which the painter hides, do not add to the
    // width.
    shown.remove(QLatin1Char('&'));
    return QFontMetrics(FontFor(font)).horizontalAdvance(shown);
}

TSay::TSay(TDialog& dialog, const Settings& settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    // The Impl already exists with its settings before the widget is built, because PaintedBy
    // keeps a reference to it and paints from it.
    impl_->widget = std::make_unique<PaintedBy<Impl>>(*impl_);
    QWidget* widget = impl_->widget.get();
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks go to what lies under it
    widget->setFont(FontOf(settings.font, WindowOf(dialog)->font()));
    Placement at = settings.at;
    if (at.width < 0) at.width = TextWidth(settings.font, settings.text);
    // The pixel size of the resolved font becomes the height: a font of 13 pixels gives a label 13
    // pixels high.
    if (at.height < 0) at.height = QFontInfo(widget->font()).pixelSize();
    SetCore(MakeControlCore(dialog, widget, UnitsRule::Control, at));
    dialog.core().mnemonics->Add(widget, QString::fromStdString(settings.text));  // moves the focus on
}

TSay::~TSay() = default;

TSay* TSay::New(TDialog& dialog, const Settings& settings) {
    // The constructor is private, so the dialog's Adopt always takes ownership and only a plain
    // pointer comes back.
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
