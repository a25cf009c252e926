/*
 * Paints the small button pictures and list bitmaps by hand with QPainter on fixed coordinates.
 * Each Paint function draws one picture on the painter that DrawButtonPicture sets up;
 * DrawButtonPicture chooses the function by enum value, ends the painter and hands the canvas to
 * FlattenOnKey with kButtonKey. DrawListBitmap instead fills a whole opaque square with a vertical
 * gradient of one of five swatch colours.
 */
#include "buttons.h"

#include "raster.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace drawtool {

namespace {

const QColor kInk(40, 44, 60);

// A sheet with text lines and a lightning arrow: rebuild the index.
void PaintIndex(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(250, 250, 244));
  // The .5 offsets place outlines on pixel centres, so strokes are not split across two pixel
  // rows.
  p.drawRoundedRect(QRectF(3.5, 2.5, 16, 22), 2, 2);
  p.setPen(QPen(QColor(90, 120, 180), 1.4));
  for (int i = 0; i < 5; ++i) {
    // Lines are 3.6 apart, and every odd line ends 3 px short.
    p.drawLine(QPointF(6.5, 7 + 3.6 * i), QPointF(16.5 - (i % 2) * 3, 7 + 3.6 * i));
  }
  QPainterPath bolt;
  bolt.moveTo(20, 8);
  bolt.lineTo(14, 18);
  bolt.lineTo(19, 18);
  bolt.lineTo(16, 26.5);
  bolt.lineTo(25.5, 14);
  bolt.lineTo(20.5, 14);
  bolt.lineTo(24, 8);
  bolt.closeSubpath();
  p.setPen(QPen(QColor(150, 80, 0), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(255, 196, 30));
  p.drawPath(bolt);
}

// Three overlapping colour drops: a solid colour.
void PaintColor(QPainter& p) {
  // Alpha 220 lets each later drop show a little of the one beneath; drawing order puts blue on
  // top.
  const QColor colours[] = {QColor(230, 40, 40, 220), QColor(40, 190, 60, 220), QColor(40, 90, 235, 220)};
  const QPointF centres[] = {{14, 9.5}, {9.5, 17.5}, {18.5, 17.5}};
  p.setPen(QPen(kInk, 1.0));
  for (int i = 0; i < 3; ++i) {
    p.setBrush(colours[i]);
    p.drawEllipse(centres[i], 7.5, 7.5);
  }
}

// A rounded tile running blue, white, blue: the gradient background.
void PaintGradient(QPainter& p) {
  QLinearGradient g(0, 3, 0, 25);
  g.setColorAt(0.0, QColor(40, 110, 230));
  // The light stop at 0.25 of the span from y 3 to 25 puts the highlight at y 8.5, in the upper
  // part of the tile.
  g.setColorAt(0.25, QColor(236, 244, 254));
  g.setColorAt(1.0, QColor(40, 110, 230));
  p.setBrush(g);
  p.setPen(QPen(kInk, 1.2));
  p.drawRoundedRect(QRectF(3.5, 3.5, 21, 21), 4, 4);
}

// A paint brush: the tiled bitmap background.
void PaintBrush(QPainter& p) {
  // Save and restore keep the 45-degree turn to this picture; the brush is drawn about the origin,
  // which is moved to the centre (14, 14).
  p.save();
  p.translate(14, 14);
  p.rotate(45);
  p.setPen(QPen(QColor(80, 40, 10), 1.0));
  p.setBrush(QColor(176, 100, 40));
  p.drawRoundedRect(QRectF(-2.5, -13, 5, 13), 2, 2);
  p.setBrush(QColor(196, 200, 210));
  p.setPen(QPen(QColor(80, 84, 96), 1.0));
  p.drawRect(QRectF(-3.5, 0, 7, 4));
  QPainterPath bristles;
  bristles.moveTo(-3.5, 4);
  bristles.lineTo(3.5, 4);
  bristles.quadTo(4, 10, 0, 13.5);
  bristles.quadTo(-4, 10, -3.5, 4);
  p.setBrush(QColor(150, 40, 200));
  p.setPen(QPen(QColor(70, 10, 100), 1.0));
  p.drawPath(bristles);
  p.restore();
}

// A framed landscape: the picture background.
void PaintImage(QPainter& p) {
  const QRectF frame(2.5, 4.5, 23, 19);
  QLinearGradient sky(0, 5, 0, 22);
  sky.setColorAt(0.0, QColor(110, 170, 240));
  sky.setColorAt(1.0, QColor(200, 226, 250));
  // The 2 px frame pen is centred on the edges at 2.5 and 25.5; the hills stop at 3.5 and 24.5,
  // under its inner half.
  p.setPen(QPen(QColor(110, 70, 30), 2));
  p.setBrush(sky);
  p.drawRect(frame);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 210, 40));
  p.drawEllipse(QPointF(19, 9.5), 2.6, 2.6);
  QPainterPath hills;
  hills.moveTo(3.5, 22.5);
  hills.lineTo(3.5, 17);
  hills.lineTo(10, 10);
  hills.lineTo(14, 14.5);
  hills.lineTo(17, 12);
  hills.lineTo(24.5, 19);
  hills.lineTo(24.5, 22.5);
  hills.closeSubpath();
  p.setBrush(QColor(50, 140, 60));
  p.drawPath(hills);
}

// A red octagon with a white bar.
void PaintStop(QPainter& p) {
  QPainterPath octagon;
  for (int i = 0; i < 8; ++i) {
    // Starting at 22.5 degrees and stepping 45 makes the top, bottom and side edges lie flat; the
    // first vertex is about (25.1, 18.6).
    const double a = (22.5 + 45.0 * i) * std::numbers::pi / 180.0;
    const QPointF at(14 + 12 * std::cos(a), 14 + 12 * std::sin(a));
    if (i == 0) {
      octagon.moveTo(at);
    } else {
      octagon.lineTo(at);
    }
  }
  octagon.closeSubpath();
  // The gradient centre, above and left of the octagon's centre, lightens the upper left.
  QRadialGradient red(QPointF(11, 10), 16);
  red.setColorAt(0.0, QColor(250, 110, 100));
  red.setColorAt(1.0, QColor(190, 16, 16));
  p.setBrush(red);
  p.setPen(QPen(QColor(110, 0, 0), 1.2));
  p.drawPath(octagon);
  p.setBrush(QColor(250, 250, 250));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(6.5, 12, 15, 4.5), 1.5, 1.5);
}

// An open door with an arrow leaving it.
void PaintExit(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(120, 80, 44));
  p.drawRect(QRectF(3.5, 3.5, 13, 21));
  QPainterPath door;
  door.moveTo(3.5, 3.5);
  door.lineTo(10.5, 6);
  door.lineTo(10.5, 26.5);
  door.lineTo(3.5, 24.5);
  door.closeSubpath();
  p.setBrush(QColor(196, 140, 80));
  p.drawPath(door);
  p.setBrush(QColor(250, 210, 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(9, 15.5), 1.1, 1.1);
  // Drawn last, the arrow lies over the door and reaches past the doorway to x 26.
  QPainterPath arrow;
  arrow.moveTo(12, 12);
  arrow.lineTo(19, 12);
  arrow.lineTo(19, 8);
  arrow.lineTo(26, 14.5);
  arrow.lineTo(19, 21);
  arrow.lineTo(19, 17);
  arrow.lineTo(12, 17);
  arrow.closeSubpath();
  p.setBrush(QColor(40, 170, 60));
  p.setPen(QPen(QColor(10, 80, 20), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(arrow);
}

}  // namespace

QImage DrawButtonPicture(ButtonPicture which) {
  QImage canvas = TransparentCanvas(kButtonPictureSize, kButtonPictureSize);
  QPainter p(&canvas);
  PrepareSmooth(p);
  // A value outside the listed enumerators paints nothing on the canvas.
  switch (which) {
    case ButtonPicture::kIndex: PaintIndex(p); break;
    case ButtonPicture::kColor: PaintColor(p); break;
    case ButtonPicture::kGradient: PaintGradient(p); break;
    case ButtonPicture::kBrush: PaintBrush(p); break;
    case ButtonPicture::kImage: PaintImage(p); break;
    case ButtonPicture::kStop: PaintStop(p); break;
    case ButtonPicture::kExit: PaintExit(p); break;
  }
  p.end();
  return FlattenOnKey(canvas, kButtonKey);
}

QImage DrawListBitmap(int number) {
  static const QColor kSwatches[] = {QColor(220, 40, 40), QColor(245, 200, 20), QColor(40, 170, 60),
                                     QColor(40, 100, 220), QColor(150, 60, 190)};
  // Numbers are 1-based into the five swatches; any other number throws std::out_of_range.
  if (number < 1 || number > 5) {
    throw std::out_of_range("DrawListBitmap: number must be 1 to 5");
  }
  const QColor base = kSwatches[number - 1];
  QImage image(kListBitmapSize, kListBitmapSize, QImage::Format_RGB32);
  // Full-bleed square: no margin that would show against a highlighted row.
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, kListBitmapSize);
  g.setColorAt(0.0, base.lighter(150));
  g.setColorAt(1.0, base.darker(125));
  p.setBrush(g);
  p.setPen(QPen(base.darker(230), 1.0));
  // A 1 px pen on a rectangle inset by half a pixel, one pixel smaller, lands on the outermost
  // pixels, so border and fill together cover the whole square.
  p.drawRect(QRectF(0.5, 0.5, kListBitmapSize - 1, kListBitmapSize - 1));
  p.end();
  return image;
}

}  // namespace drawtool
