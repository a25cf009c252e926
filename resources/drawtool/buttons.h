// The image folder's small pictures: button pictures (on kButtonKey) and the
// list boxes' item bitmaps (opaque colour swatches).
#pragma once

#include <QImage>

namespace drawtool {

inline constexpr int kButtonPictureSize = 28;
inline constexpr int kListBitmapSize = 16;

enum class ButtonPicture { kIndex, kColor, kGradient, kBrush, kImage, kStop, kExit };
QImage DrawButtonPicture(ButtonPicture which);

// Item bitmap `number` (1 to 5) of the lists: one colour each.
QImage DrawListBitmap(int number);

}  // namespace drawtool
