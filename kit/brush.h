// TBrush: what a dialog paints its whole client area with.
//
// Patterns (a bitmap file, a bitmap handle) are anchored at the client area's top-left
// corner and repeated across and down at the bitmap's own size. A gradient brush is
// laid out top to bottom over the client size when the dialog first paints with it,
// and laid out again whenever that size has changed.
#pragma once

#include <memory>
#include <string>

#include "kit/bitmap.h"
#include "kit/colour.h"

namespace kit {

class TBrush {
public:
    static std::unique_ptr<TBrush> FromColour(Colour colour);
    static std::unique_ptr<TBrush> FromGradient(const Gradient& gradient);
    // A BMP (or any picture Qt reads) at its own size. Null when the file cannot be
    // read or decoded: the caller then keeps its current brush.
    static std::unique_ptr<TBrush> FromFile(const std::string& path);
    // The brush owns the bitmap from now on. Null for a null bitmap.
    static std::unique_ptr<TBrush> FromBitmap(Bitmap bitmap);

    ~TBrush();
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    explicit TBrush(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
