/*
 * Paints the resource library's pictures with QPainter. Each Draw function makes a transparent
 * canvas, switches on smoothing and draws its figure back to front in fixed pixel coordinates
 * around the centre (75, 75) of the frame, then flattens it onto kFrameKey. Angles go through
 * OnCircle, so 0 degrees is straight up and angles grow clockwise. The favourite icon draws in a
 * 48-unit space scaled to `size` instead, and keeps a real alpha channel. Each picture depends
 * only on its arguments.
 */
#include "frames.h"

#include "raster.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace drawtool {

namespace {

constexpr double kPi = std::numbers::pi;

// A point at `radius` from `centre`, `degrees` clockwise from twelve o'clock.
QPointF OnCircle(QPointF centre, double radius, double degrees) {
  const double a = degrees * kPi / 180.0;
  // Sine for x and minus cosine for y because screen y grows downward: 0 degrees gives (cx, cy -
  // r), 90 degrees gives (cx + r, cy).
  return {centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)};
}

QRectF Around(QPointF centre, double rx, double ry) {
  return {centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry};
}

QColor Shade(const QColor& c, int factor) {
  // Factors below 100 are turned into QColor::darker's inverse scale, e.g. 45 becomes darker(222),
  // which keeps about 45 percent of the brightness.
  return factor >= 100 ? c.lighter(factor) : c.darker(100 * 100 / factor);
}

}  // namespace

QImage DrawWheelFrame(int index, int count) {
  QImage canvas = TransparentCanvas(kFrameSize, kFrameSize);
  QPainter p(&canvas);
  PrepareSmooth(p);
  const QPointF c(75, 75);
  // Index 5 of 20 gives 90 degrees; every moving part is offset by this angle, so index `count`
  // would equal index 0 and the loop closes.
  const double turn = 360.0 * index / count;

  // Tyre with tread blocks that turn with the wheel.
  p.setPen(QPen(QColor(20, 20, 24), 2));
  p.setBrush(QColor(48, 48, 54));
  p.drawEllipse(Around(c, 66, 66));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(28, 28, 32));
  for (int i = 0; i < 24; ++i) {
    const double a = turn + i * 15.0;
    QPainterPath tread;
    tread.moveTo(OnCircle(c, 66, a - 3));
    tread.lineTo(OnCircle(c, 66, a + 3));
    tread.lineTo(OnCircle(c, 59, a + 2));
    tread.lineTo(OnCircle(c, 59, a - 2));
    tread.closeSubpath();
    p.drawPath(tread);
  }

  // Rim: a silver ring.
  QRadialGradient rim(c, 56);
  // The stops begin at 0.80 of the 56-pixel radius, so only the band from about 45 to 56 pixels
  // shows metal; the pale disc next covers everything inside 46.
  rim.setColorAt(0.80, QColor(120, 128, 140));
  rim.setColorAt(0.90, QColor(232, 236, 242));
  rim.setColorAt(1.00, QColor(140, 146, 156));
  p.setBrush(rim);
  p.setPen(QPen(QColor(70, 74, 82), 1.5));
  p.drawEllipse(Around(c, 56, 56));
  p.setBrush(QColor(210, 226, 244));
  p.drawEllipse(Around(c, 46, 46));

  // Spokes, crossing in pairs like a laced wheel.
  p.setPen(QPen(QColor(90, 96, 108), 2.2, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 12; ++i) {
    const double a = turn + i * 30.0;
    // Each spoke starts 25 degrees behind its rim end, so all lean the same way; the hub drawn
    // last hides their inner ends.
    p.drawLine(OnCircle(c, 9, a - 25), OnCircle(c, 46, a));
  }

  // Red reflector on one spoke and a valve on the rim: they show the turn.
  p.setPen(QPen(QColor(110, 10, 10), 1.5));
  p.setBrush(QColor(225, 35, 35));
  QPainterPath reflector;
  reflector.moveTo(OnCircle(c, 22, turn - 10));
  reflector.lineTo(OnCircle(c, 40, turn - 6));
  reflector.lineTo(OnCircle(c, 40, turn + 6));
  reflector.lineTo(OnCircle(c, 22, turn + 10));
  reflector.closeSubpath();
  p.drawPath(reflector);
  p.setBrush(QColor(250, 200, 40));
  p.setPen(QPen(QColor(120, 80, 0), 1.2));
  p.drawEllipse(Around(OnCircle(c, 51, turn + 180), 4.5, 4.5));

  // Hub.
  QRadialGradient hub(c - QPointF(3, 3), 14);
  hub.setColorAt(0.0, QColor(250, 250, 252));
  hub.setColorAt(1.0, QColor(100, 106, 118));
  p.setBrush(hub);
  p.setPen(QPen(QColor(50, 54, 62), 1.5));
  p.drawEllipse(Around(c, 11, 11));
  p.end();
  return FlattenOnKey(canvas, kFrameKey);
}

QImage DrawOrbitFrame(Band band, int index, int count) {
  QColor base;
  switch (band) {
    case Band::kFirst: base = QColor(214, 48, 40); break;
    case Band::kMiddle: base = QColor(238, 164, 18); break;
    case Band::kLast: base = QColor(36, 164, 72); break;
  }
  QImage canvas = TransparentCanvas(kFrameSize, kFrameSize);
  QPainter p(&canvas);
  PrepareSmooth(p);
  const QPointF c(75, 75);
  constexpr double kRx = 62;
  constexpr double kRy = 26;
  constexpr double kTilt = -18;  // degrees

  // Position on the tilted orbit; `depth` > 0 is in front of the globe.
  auto orbit = [&](double degrees, double* depth) {
    // A point of the ellipse with radii kRx and kRy, rotated by kTilt the same way
    // QPainter::rotate turns the arcs below, so the moon stays on the drawn line. depth is the
    // sine of the angle: positive on the lower half, taken as the near side.
    const double a = degrees * kPi / 180.0;
    const double x = kRx * std::cos(a);
    const double y = kRy * std::sin(a);
    *depth = std::sin(a);
    const double t = kTilt * kPi / 180.0;
    return QPointF(c.x() + x * std::cos(t) - y * std::sin(t), c.y() + x * std::sin(t) + y * std::cos(t));
  };

  const double moonAngle = 360.0 * index / count;
  auto drawMoonAndTrail = [&](bool front) {
    // Oldest trail dot first (k = 5, 80 degrees behind), so newer dots and finally the moon at k =
    // 0 paint over it. The `front` test lets the back dots go under the globe.
    for (int k = 5; k >= 0; --k) {
      double depth = 0;
      const QPointF at = orbit(moonAngle - k * 16.0, &depth);
      if ((depth >= 0) != front) {
        continue;
      }
      // Moon radius 11, trail dots 7 down to 3, all scaled from 0.7 at the far point to 1.0 at the
      // near one: the moon at depth -1 is 7.7 pixels.
      const double r = (k == 0 ? 11.0 : 8.0 - k) * (0.85 + 0.15 * depth);
      if (k == 0) {
        QRadialGradient moon(at - QPointF(3, 3), r * 1.6);
        moon.setColorAt(0.0, QColor(236, 240, 250));
        moon.setColorAt(1.0, QColor(70, 82, 110));
        p.setBrush(moon);
        p.setPen(QPen(QColor(34, 40, 58), 1.5));
      } else {
        p.setBrush(Shade(base, 100 + 14 * k));
        p.setPen(Qt::NoPen);
      }
      p.drawEllipse(Around(at, r, r));
    }
  };

  // Orbit line, back half first; the globe then hides what lies behind it.
  p.save();
  p.translate(c);
  p.rotate(kTilt);
  p.setPen(QPen(Shade(base, 160), 2.0));
  p.setBrush(Qt::NoBrush);
  // Qt arc angles are sixteenths of a degree, counter-clockwise from three o'clock, so 0 to 180
  // degrees is the upper, far half where depth is negative.
  p.drawArc(QRectF(-kRx, -kRy, 2 * kRx, 2 * kRy), 0, 180 * 16);
  p.restore();
  drawMoonAndTrail(false);

  QRadialGradient globe(c - QPointF(10, 12), 46);
  globe.setColorAt(0.0, Shade(base, 175));
  globe.setColorAt(0.45, base);
  globe.setColorAt(1.0, Shade(base, 45));
  p.setBrush(globe);
  p.setPen(QPen(Shade(base, 40), 2));
  p.drawEllipse(Around(c, 32, 32));
  p.setBrush(QColor(255, 255, 250, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(Around(c - QPointF(12, 13), 7, 5));

  p.save();
  p.translate(c);
  p.rotate(kTilt);
  p.setPen(QPen(Shade(base, 160), 2.0));
  p.drawArc(QRectF(-kRx, -kRy, 2 * kRx, 2 * kRy), 180 * 16, 180 * 16);
  p.restore();
  drawMoonAndTrail(true);
  p.end();
  return FlattenOnKey(canvas, kFrameKey);
}

QImage DrawClockFrame(int hour) {
  QImage canvas = TransparentCanvas(kFrameSize, kFrameSize);
  QPainter p(&canvas);
  PrepareSmooth(p);
  const QPointF c(75, 75);

  QLinearGradient face(0, 10, 0, 140);
  face.setColorAt(0.0, QColor(252, 252, 246));
  face.setColorAt(1.0, QColor(214, 220, 228));
  p.setBrush(face);
  p.setPen(QPen(QColor(28, 44, 86), 7));
  p.drawEllipse(Around(c, 64, 64));

  for (int minute = 0; minute < 60; ++minute) {
    const double a = minute * 6.0;
    if (minute % 5 == 0) {
      const bool quarter = minute % 15 == 0;
      p.setPen(QPen(QColor(28, 44, 86), quarter ? 5 : 3, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(OnCircle(c, quarter ? 44 : 48, a), OnCircle(c, 57, a));
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(110, 118, 136));
      p.drawEllipse(Around(OnCircle(c, 55, a), 1.3, 1.3));
    }
  }

  // hour % 12 puts 12 at 0 degrees, straight up, and 3 at 90, pointing right; the hand's tail
  // reaches 14 pixels past the centre on the opposite side.
  const double a = (hour % 12) * 30.0;
  p.setPen(QPen(QColor(200, 24, 24), 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(OnCircle(c, 14, a + 180), OnCircle(c, 46, a));
  p.setPen(QPen(QColor(28, 44, 86), 1.5));
  p.setBrush(QColor(200, 24, 24));
  p.drawEllipse(Around(c, 7, 7));
  p.setBrush(QColor(240, 200, 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(Around(c, 2.5, 2.5));
  p.end();
  return FlattenOnKey(canvas, kFrameKey);
}

QImage DrawStillPicture() {
  QImage canvas = TransparentCanvas(kFrameSize, kFrameSize);
  QPainter p(&canvas);
  PrepareSmooth(p);

  // Three stacked discs of a table store, drawn bottom up.
  constexpr double cx = 66;
  constexpr double rx = 48;
  constexpr double ry = 13;
  // Tops 30 pixels apart, drawn from the lowest up, so each upper disc's side covers most of the
  // lid below it.
  const double tops[] = {92, 62, 32};
  for (double top : tops) {
    QLinearGradient side(cx - rx, 0, cx + rx, 0);
    side.setColorAt(0.0, QColor(24, 70, 150));
    side.setColorAt(0.35, QColor(90, 150, 230));
    side.setColorAt(1.0, QColor(20, 52, 120));
    QPainterPath body;
    body.moveTo(cx - rx, top);
    body.lineTo(cx - rx, top + 24);
    // From the left end, a sweep of 180 degrees through 270 traces the lower half of the ellipse,
    // the rounded bottom; the path then climbs the right side and closes along the top.
    body.arcTo(QRectF(cx - rx, top + 24 - ry, 2 * rx, 2 * ry), 180, 180);
    body.lineTo(cx + rx, top);
    body.closeSubpath();
    p.setPen(QPen(QColor(14, 34, 80), 2));
    p.setBrush(side);
    p.drawPath(body);
    QLinearGradient lid(0, top - ry, 0, top + ry);
    lid.setColorAt(0.0, QColor(196, 222, 252));
    lid.setColorAt(1.0, QColor(120, 170, 236));
    p.setBrush(lid);
    p.drawEllipse(QRectF(cx - rx, top - ry, 2 * rx, 2 * ry));
  }

  // Green badge with a check mark.
  const QPointF badge(108, 110);
  QRadialGradient green(badge - QPointF(6, 6), 30);
  green.setColorAt(0.0, QColor(130, 220, 120));
  green.setColorAt(1.0, QColor(20, 120, 40));
  p.setBrush(green);
  p.setPen(QPen(QColor(250, 250, 250), 3));
  p.drawEllipse(Around(badge, 24, 24));
  p.setPen(QPen(QColor(255, 255, 255), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath tick;
  tick.moveTo(badge + QPointF(-11, 1));
  tick.lineTo(badge + QPointF(-3, 9));
  tick.lineTo(badge + QPointF(12, -8));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
  p.end();
  return FlattenOnKey(canvas, kFrameKey);
}

QImage DrawFavoriteIcon(int size) {
  QImage canvas = TransparentCanvas(size, size);
  QPainter p(&canvas);
  PrepareSmooth(p);
  p.scale(size / 48.0, size / 48.0);
  // The centre sits below the middle so the star looks centred: its top point lands at y 3.5, its
  // lower points near y 43.3.
  const QPointF c(24, 25.5);
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    const QPointF at = OnCircle(c, i % 2 == 0 ? 22.0 : 9.5, i * 36.0);
    if (i == 0) {
      star.moveTo(at);
    } else {
      star.lineTo(at);
    }
  }
  star.closeSubpath();
  QRadialGradient gold(c - QPointF(5, 7), 26);
  gold.setColorAt(0.0, QColor(255, 246, 170));
  gold.setColorAt(0.5, QColor(252, 196, 30));
  gold.setColorAt(1.0, QColor(214, 120, 0));
  p.setBrush(gold);
  p.setPen(QPen(QColor(140, 70, 0), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(star);
  p.end();
  // Not flattened: the antialiased alpha stays, converted from premultiplied to straight ARGB.
  return canvas.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace drawtool
