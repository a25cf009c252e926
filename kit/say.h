// TSay: a static text, left-aligned, without border, drawn at its natural size from
// its top-left corner.
#pragma once

#include <string>

#include "kit/colour.h"
#include "kit/dialog.h"
#include "kit/font.h"

namespace kit {

class TSay : public TControl {
public:
    struct Settings {
        // Width below 0: the width of the text in the font; height below 0: the font's height.
        Placement at{0, 0, -1, -1};
        std::string text{};
        TFont font{};               // none: the dialog's font
        Colour nClrText = 0;
        bool lTransparent = false;  // text on the dialog's background; else button face
    };

    static TSay* New(TDialog& dialog, const Settings& settings);

    void SetText(const std::string& text);  // repaints at the next message processing
    const std::string& Text() const;
    void SetTransparent(bool lTransparent);
    void SetColor(Colour text);

    // Width in pixels of `text` in `font`, as a label's given width.
    static int TextWidth(const TFont& font, const std::string& text);

    struct Impl;
    ~TSay() override;

private:
    TSay(TDialog& dialog, const Settings& settings);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
