#include <QFont>

#include "kit/widgets_qt.h"

namespace kit {

struct TFont::Impl {
    QFont font;
};

TFont TFont::New(const std::string& face, int /*width*/, int height, bool /*fromUser*/, bool bold) {
    auto impl = std::make_shared<Impl>();
    impl->font.setFamily(QString::fromStdString(face));
    // A negative height is the character height; a positive one the cell height, of
    // which the character takes about 7/8 in the fonts the kit ships with.
    if (height < 0) impl->font.setPixelSize(-height);
    if (height > 0) impl->font.setPixelSize(std::max(1, height * 7 / 8));
    impl->font.setBold(bold);
    impl->font.setStyleStrategy(QFont::PreferAntialias);
    TFont font;
    font.impl_ = std::move(impl);
    return font;
}

void TFont::End() { impl_.reset(); }

QFont FontOf(const TFont& font, const QFont& fallback) {
    return font.impl() ? font.impl()->font : fallback;
}

}  // namespace kit
