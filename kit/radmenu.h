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

class TRadMenu {
public:
    struct Settings {
        Placement at;  // the first item's place; the others follow at.height apart
        std::vector<std::string> items;
        Bound<int> value;
        std::vector<int> helpIds;  // one per item, or empty
        std::function<void()> bChange;
        bool l3D = true;
    };

    // The group and its radios belong to the dialog.
    static TRadMenu* New(TDialog& dialog, const Settings& settings);

    // `aItems`: the radio buttons, in order.
    const std::vector<TRadio*>& aItems() const { return items_; }
    int Checked() const;  // 1-based; 0 when none
    // Checks item `position` as the user would.
    void Select(int position);

    struct Impl;
    ~TRadMenu();

private:
    TRadMenu() = default;
    std::vector<TRadio*> items_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace kit
