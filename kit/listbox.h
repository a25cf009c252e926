// TListBox: single selection, unsorted, with a border and a vertical scroll bar.
//
// When the dialog starts the list selects the item whose text equals the bound value
// (blanks trimmed, case ignored), else the first item, leaving the bound value as it
// is; neither calls bChange. When the user selects an item (a click, also on the item
// already selected, or keys that move the selection) the kit stores the item's text
// through the binding, then calls bChange.
//
// The list shows whole rows only: its height is rounded down to whole rows (its width
// stays the given one), and it scrolls a row at a time, so the selected row is always
// shown whole. A letter typed while the list has the focus finds an item; the
// dialog's access keys then need Alt.
//
// With item bitmaps the kit draws the rows: every row as high as the first bitmap (or
// the font's line when that one is missing), bitmap i at the left edge, the text from
// 3 pixels right of the first bitmap's width, vertically centred, the selected row in
// the platform's highlight colours.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/binding.h"
#include "kit/dialog.h"
#include "kit/font.h"

namespace kit {

class TListBox : public TControl {
public:
    struct Settings {
        Placement at{};                          // top, left, width, height as given
        std::vector<std::string> items{};
        Bound<std::string> value{};
        std::function<void()> bChange{};
        TFont font{};
        std::vector<std::string> bitmapFiles{};  // one per item; missing files: no bitmap
    };

    static TListBox* New(TDialog& dialog, const Settings& settings);

    int SelectedIndex() const;  // 0-based; -1 before the dialog starts
    // Selects as the user would: stores through the binding, then calls bChange
    // (nothing when that item is already selected).
    void Select(int index);
    int RowHeight() const;

    struct Impl;
    ~TListBox() override;

protected:
    void OnDialogInit() override;

private:
    TListBox(TDialog& dialog, const Settings& settings);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
