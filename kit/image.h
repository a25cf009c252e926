// TImage: a picture control, or (from Define) a decoded picture without a window.
//
// The control has no border and draws its picture at its natural size from its
// top-left corner, clipped at its edges, over the dialog's background. With
// lTransparent, pixels of the colour of the picture's top-left pixel are left out.
#pragma once

#include <memory>
#include <string>

#include "kit/bitmap.h"
#include "kit/dialog.h"

namespace kit {

class TImage : public TControl {
public:
    struct Settings {
        Placement at{};          // top, left, width, height as given
        std::string resource{};  // bitmap resource shown first; empty or missing: none
        bool lTransparent = false;
    };

    static TImage* New(TDialog& dialog, const Settings& settings);

    // Loads the bitmap resource `name` from the current resource module, releases the
    // one shown before and repaints at the next message processing. A name the module
    // does not hold leaves the control empty; no message.
    void SetBMP(const std::string& name);
    void SetTransparent(bool lTransparent);

    // A picture file (BMP, JPEG, any format Qt reads) decoded without a window. Its
    // hBitmap is null when the file cannot be read or decoded.
    static std::unique_ptr<TImage> Define(const std::string& file);

    Bitmap hBitmap() const;
    // Releases the picture; the object stays usable and shows nothing.
    void End();

    struct Impl;
    ~TImage() override;

private:
    TImage(TDialog* dialog, const Settings& settings);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
