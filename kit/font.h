// TFont: a font shared by the controls that use it.
//
// A TFont is a handle; copies share one font. `End` releases this handle's hold, and
// the font goes away when no handle (the program's or a control's) holds it any more.
#pragma once

#include <memory>
#include <string>

namespace kit {

class TFont {
public:
    TFont() = default;  // no font: controls then use the dialog's font

    // `height` below 0: the character height in pixels; above 0: the cell height in
    // pixels; 0: the default size. `width` 0 lets the font mapper choose (the only
    // value the program passes; other widths are ignored). `fromUser` is accepted for
    // the call's shape and has no effect.
    static TFont New(const std::string& face, int width, int height, bool fromUser = false,
                     bool bold = false);

    void End();
    bool IsValid() const { return impl_ != nullptr; }
    long UseCount() const { return impl_ ? impl_.use_count() : 0; }

    struct Impl;
    const Impl* impl() const { return impl_.get(); }

private:
    std::shared_ptr<const Impl> impl_;
};

}  // namespace kit
