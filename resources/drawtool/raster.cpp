/*
 * Canvas setup and the flattening that turns a painted figure into an opaque picture on a key
 * colour.
 */
#include "raster.h"

namespace drawtool {

QImage TransparentCanvas(int width, int height) {
  QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  return canvas;
}

void PrepareSmooth(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QImage FlattenOnKey(const QImage& figure, QRgb key) {
  // Straight ARGB undoes premultiplication, so a half-covered edge pixel keeps the figure's colour
  // instead of a darkened one.
  const QImage straight = figure.convertToFormat(QImage::Format_ARGB32);
  QImage out(straight.size(), QImage::Format_RGB32);
  for (int y = 0; y < straight.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < straight.width(); ++x) {
      if (qAlpha(src[x]) < 128) {
        dst[x] = key;
        continue;
      }
      QRgb colour = qRgb(qRed(src[x]), qGreen(src[x]), qBlue(src[x]));
      if (colour == key) {
        const int green = qGreen(colour);
        // For kFrameKey, green 0 becomes 1; any other green drops by one.
        colour = qRgb(qRed(colour), green > 0 ? green - 1 : 1, qBlue(colour));
      }
      dst[x] = colour;
    }
  }
  return out;
}

}  // namespace drawtool
