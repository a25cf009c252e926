/*
 * Keeps a picture control's settings and bitmap in Impl, together with a prepared image that its
 * widget paints. Every change to the bitmap or the transparency flag goes through Prepare, which
 * rebuilds that image, and then Refresh, so the window repaints from the current state. Define
 * builds an instance with no dialog and no widget and decodes a file straight into its bitmap.
 */
#include "kit/image.h"

#include <QPainter>

#include "kit/resource_lookup.h"
#include "kit/widgets_qt.h"

namespace kit {

struct TImage::Impl {
    Settings settings;
    Bitmap bitmap;
    QImage shown;  // what paints: the bitmap, keyed out when transparent

    // Must run after any change to bitmap or settings.lTransparent, because Paint reads only
    // shown.
    void Prepare() {
        const QImage image = ImageOf(bitmap);
        shown = settings.lTransparent ? KeyedOut(image) : image;
    }
    void Paint(QWidget& widget) const {
        if (shown.isNull()) return;
        QPainter p(&widget);
        p.setClipRect(widget.rect());
        p.drawImage(QPoint(0, 0), shown);
    }
    // The control's window, which paints from the fields above: declared last, so that
    // it goes first. Null for a picture without a window.
    std::unique_ptr<QWidget> widget;
};

TImage::TImage(TDialog* dialog, const Settings& settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    // An empty resource name skips the lookup and keeps the empty Bitmap the member starts with.
    if (!settings.resource.empty()) impl_->bitmap = BitmapFromImage(FindResourceBitmap(settings.resource));
    impl_->Prepare();
    if (dialog) {
        impl_->widget = std::make_unique<PaintedBy<Impl>>(*impl_);
        SetCore(MakeControlCore(*dialog, impl_->widget.get(), UnitsRule::Control, settings.at));
    } else {
        // Without a dialog there is no window, so the control gets a bare core with no widget.
        SetCore(std::make_unique<TControl::Core>());
    }
}

TImage::~TImage() = default;

TImage* TImage::New(TDialog& dialog, const Settings& settings) {
    return dialog.Adopt(std::unique_ptr<TImage>(new TImage(&dialog, settings)));
}

std::unique_ptr<TImage> TImage::Define(const std::string& file) {
    std::unique_ptr<TImage> picture(new TImage(nullptr, Settings{}));
    picture->impl_->bitmap = BitmapFromImage(ReadPictureFile(file));
    picture->impl_->Prepare();
    return picture;
}

void TImage::SetBMP(const std::string& name) {
    impl_->bitmap = BitmapFromImage(FindResourceBitmap(name));
    impl_->Prepare();
    Refresh();
}

void TImage::SetTransparent(bool lTransparent) {
    impl_->settings.lTransparent = lTransparent;
    impl_->Prepare();
    Refresh();
}

Bitmap TImage::hBitmap() const { return impl_->bitmap; }

void TImage::End() {
    impl_->bitmap = Bitmap();
    impl_->Prepare();
    Refresh();
}

}  // namespace kit
