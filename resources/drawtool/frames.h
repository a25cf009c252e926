// The pictures held by the resource library: the animation frames, the still
// picture and the dialog icon. Frames and still are flattened onto kFrameKey.
#pragma once

#include <QImage>

namespace drawtool {

inline constexpr int kFrameSize = 150;

// One turning wheel, frame `index` (0-based) of `count`: a whole turn over `count`.
QImage DrawWheelFrame(int index, int count);

// The three progress bands share one motion (a moon circling a globe) in their own
// colour. `index` (0-based) of `count` frames makes one whole orbit.
enum class Band { kFirst, kMiddle, kLast };
QImage DrawOrbitFrame(Band band, int index, int count);

// A clock face whose hand points at `hour` (1 to 12).
QImage DrawClockFrame(int hour);

// The still picture shown when no build runs: a table store with a check mark.
QImage DrawStillPicture();

// The dialog icon "FAVORITE": a gold star on a transparent square of `size` pixels.
QImage DrawFavoriteIcon(int size);

}  // namespace drawtool
