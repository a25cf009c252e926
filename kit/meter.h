// TMeterEx: a progress meter in a window with rounded corners.
//
// Drawing, with W x H the meter's size on screen: the box Gradient (`aGrad`) over the
// whole control; the bar Gradient (`aGradMet`) over the rectangle from x 2 to
// max(2, (W - 3) * value / nTotal) (whole part, right edge excluded) and from y 2 to
// H - 3 (bottom edge excluded), empty when nTotal is 0; then a grey (166, 166, 166)
// inner and a black outer outline, both rounded with radius `nRound`.
#pragma once

#include "kit/binding.h"
#include "kit/colour.h"
#include "kit/dialog.h"

namespace kit {

class TMeterEx : public TControl {
public:
    struct Settings {
        Placement at{};       // top, left, width, height as given
        Bound<long> value{};  // the meter reads and stores its value here
        long nTotal = 0;
        bool lRound = true;
        int nRound = 6;
        Gradient aGrad{{0.5, RGB(250, 250, 250), RGB(220, 220, 220)}, {0.5, RGB(220, 220, 220), RGB(250, 250, 250)}};
        Gradient aGradMet{{1.0, RGB(0, 120, 215), RGB(0, 120, 215)}};
    };

    static TMeterEx* New(TDialog& dialog, const Settings& settings);

    // Clamps n into 0 ... nTotal and stores it through the binding; when the bar's
    // length in pixels changes it repaints now and runs the message pump (SYSREFRESH).
    void Set(long n);
    long Value() const;  // read through the binding
    long nTotal() const;
    void SetTotal(long total);  // repaints at the next message processing

    // The bar's right edge (excluded) for the current value, in pixels.
    int BarRight() const;

    struct Impl;
    ~TMeterEx() override;

private:
    TMeterEx(TDialog& dialog, const Settings& settings);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
