// Small raster helpers shared by the picture makers.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

namespace drawtool {

// Key colour of the animation frames and the still picture: the picture control
// leaves out every pixel of the colour of the top-left pixel, so the figure is
// drawn on this plain colour and never uses it itself.
inline constexpr QRgb kFrameKey = qRgb(255, 0, 255);

// Background of the button pictures: white, which a kit keying the top-left pixel
// removes and which otherwise blends into the buttons' white-centred faces.
inline constexpr QRgb kButtonKey = qRgb(255, 255, 255);

// A fully transparent ARGB canvas to draw a figure on.
QImage TransparentCanvas(int width, int height);

// A painter with antialiasing and smooth pixmap transforms switched on.
void PrepareSmooth(QPainter& painter);

// Puts a figure drawn on a transparent canvas onto the plain colour `key` with a
// hard silhouette: pixels at least half covered become the figure's own opaque
// colour, the others exactly `key`. The figure's inside keeps its antialiasing,
// while no blended fringe of the key colour is left around it, so keying out
// `key` gives a clean edge on any background. A figure pixel that would equal
// `key` is nudged by one step so it survives the keying.
QImage FlattenOnKey(const QImage& figure, QRgb key);

}  // namespace drawtool
