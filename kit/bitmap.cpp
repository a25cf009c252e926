/*
 * Backs the Bitmap handle with a shared, immutable QImage. BitmapFromImage wraps a non-null image,
 * ImageOf unwraps it for painting, and RESIZEBMP scales by passing through both.
 */
#include <QImage>

#include "kit/widgets_qt.h"

namespace kit {

struct Bitmap::Data {
    QImage image;
};

// A default-constructed handle has no Data, so these never dereference a null pointer, and Width
// and Height are 0 for it.
bool Bitmap::IsNull() const { return !data_ || data_->image.isNull(); }
int Bitmap::Width() const { return IsNull() ? 0 : data_->image.width(); }
int Bitmap::Height() const { return IsNull() ? 0 : data_->image.height(); }

QImage ImageOf(const Bitmap& bitmap) { return bitmap.data() ? bitmap.data()->image : QImage(); }

Bitmap BitmapFromImage(QImage image) {
    if (image.isNull()) return {};
    return Bitmap(std::make_shared<const Bitmap::Data>(Bitmap::Data{std::move(image)}));
}

Bitmap RESIZEBMP(const Bitmap& source, int width, int height, bool smooth) {
    if (source.IsNull() || width < 1 || height < 1) return {};
    return BitmapFromImage(ImageOf(source).scaled(width, height, Qt::IgnoreAspectRatio,
                                                  smooth ? Qt::SmoothTransformation : Qt::FastTransformation));
}

}  // namespace kit
