// TRadMenu: a group of radio buttons (TRadio) bound to a position 1 ... n.
//
// Item i sits at at.top + (i - 1) * at.height; its geometry follows the radio rule of
// kit/dialog_units.h. When the dialog starts, the item at the bound position is checked
// (item 1 when the position is out of range). When the user checks another item (a
// click, or an arrow key inside the group) the kit stores the new position through the
// binding and then calls bChange; a click on the checked item calls nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/binding.h"
#include "kit/colour.h"
#include "kit/dialog.h"
#include "kit/font.h"

namespace kit {

class TRadMenu;

// A radio button of a TRadMenu; owned by its group.
class TRadio : public TControl {
public:
    void SetTransparent(bool lTransparent);
    void SetFont(const TFont& font);
    void SetColor(Colour nClrText);
    bool IsChecked() const;
    int HelpId() const;
    const std::string& Text() const;

    struct Impl;
    ~TRadio() override;

private:
    friend class TRadMenu;
    TRadio(TDialog& dialog, std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The group: a control of the dialog without a window of its own; its place on screen
// is the union of its items'.
class TRadMenu : public TControl {
public:
    struct Settings {
        Placement at{};              // the first item's place; the others follow at.height apart
        std::vector<std::string> items{};
        Bound<int> value{};
        std::vector<int> helpIds{};  // one per item, or empty
        std::function<void()> bChange{};
        bool l3D = true;
    };

    // The group belongs to the dialog, its radios to the group.
    static TRadMenu* New(TDialog& dialog, const Settings& settings);

    // `aItems`: the radio buttons, in order.
    const std::vector<TRadio*>& aItems() const;
    int Checked() const;  // 1-based; 0 when none
    // Checks item `position` as the user would.
    void Select(int position);

    struct Impl;
    ~TRadMenu() override;

protected:
    void OnDialogInit() override;  // checks the item at the bound position

private:
    TRadMenu(TDialog& dialog, const Settings& settings);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
