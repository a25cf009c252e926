/*
 * Builds a dialog brush from a colour, a gradient or a decoded picture, and paints a client
 * rectangle with it. Each factory stores its source in a variant, and PaintBrush picks its branch
 * by the variant's type. A gradient is rendered once into an off-screen image and then redrawn
 * from that image until the client size changes.
 */
#include "kit/brush.h"

#include <QPainter>
#include <variant>

#include "kit/widgets_qt.h"

namespace kit {

struct TBrush::Impl {
    std::variant<Colour, Gradient, QImage> source;
    QImage gradientCache;  // the gradient laid out at the last painted client size
};

TBrush::TBrush(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TBrush::~TBrush() = default;

std::unique_ptr<TBrush> TBrush::FromColour(Colour colour) {
    return std::unique_ptr<TBrush>(new TBrush(std::make_unique<Impl>(Impl{colour, {}})));
}

std::unique_ptr<TBrush> TBrush::FromGradient(const Gradient& gradient) {
    return std::unique_ptr<TBrush>(new TBrush(std::make_unique<Impl>(Impl{gradient, {}})));
}

std::unique_ptr<TBrush> TBrush::FromFile(const std::string& path) {
    QImage image = ReadPictureFile(path);
    if (image.isNull()) return nullptr;
    return std::unique_ptr<TBrush>(new TBrush(std::make_unique<Impl>(Impl{std::move(image), {}})));
}

std::unique_ptr<TBrush> TBrush::FromBitmap(Bitmap bitmap) {
    if (bitmap.IsNull()) return nullptr;
    return std::unique_ptr<TBrush>(new TBrush(std::make_unique<Impl>(Impl{ImageOf(bitmap), {}})));
}

void PaintBrush(QPainter& painter, const QRect& client, const TBrush& brush) {
    TBrush::Impl& impl = brush.impl();
    if (const auto* colour = std::get_if<Colour>(&impl.source)) {
        painter.fillRect(client, ToQColor(*colour));
    } else if (const auto* gradient = std::get_if<Gradient>(&impl.source)) {
        // The cache is changed through a const brush by way of impl(). Any size mismatch rebuilds
        // it, including the empty cache on the first paint.
        if (impl.gradientCache.size() != client.size()) {
            impl.gradientCache = QImage(client.size(), QImage::Format_RGB32);
            QPainter cache(&impl.gradientCache);
            PaintGradient(cache, QRect(QPoint(0, 0), client.size()), *gradient);
        }
        painter.drawImage(client.topLeft(), impl.gradientCache);
    } else {
        const QImage& pattern = std::get<QImage>(impl.source);
        painter.save();
        // Anchoring the brush origin at the client's corner makes the tiles start there. The save
        // and restore stop that origin from affecting later painting.
        painter.setBrushOrigin(client.topLeft());
        painter.fillRect(client, QBrush(pattern));
        painter.restore();
    }
}

}  // namespace kit
