// The two background files of the image folder.
#pragma once

#include <QImage>

namespace drawtool {

inline constexpr int kMarbleSize = 128;
inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;

// A light marble tile whose right edge continues its left and its bottom its top,
// so the dialog's tiled background shows no seams.
QImage DrawMarbleTile();

// A photo-like landscape: sky, sun, mountains, a lake with their reflection, a meadow.
QImage DrawLandscape();

}  // namespace drawtool
