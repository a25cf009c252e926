/*
 * Paints two background pictures from seeded value noise. The marble tile is computed pixel by
 * pixel from a sine pattern bent by turbulence. The landscape is built in layers whose order
 * matters: sky rows are written directly, the sun is painted over them, mountain columns come from
 * two ridge profiles, the lake copies rows from above the shore, and the meadow and trees go last,
 * over the lake's bottom edge.
 */
#include "backgrounds.h"

#include "noise.h"
#include "raster.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace drawtool {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double Mix(double a, double b, double t) { return a + (b - a) * t; }

QRgb MixRgb(QRgb a, QRgb b, double t) {
  // Weights are clamped, so callers may pass weights below 0 or above 1: (r - 0.5) * 1.4 leaves
  // the colour unchanged whenever r is below 0.5.
  t = std::clamp(t, 0.0, 1.0);
  return qRgb(static_cast<int>(std::lround(Mix(qRed(a), qRed(b), t))),
              static_cast<int>(std::lround(Mix(qGreen(a), qGreen(b), t))),
              static_cast<int>(std::lround(Mix(qBlue(a), qBlue(b), t))));
}

// A ridge line across `width` pixels: fractal noise along x, between `top` and
// `bottom` (pixel rows), sharpened so it reads as peaks rather than hills.
std::vector<double> Ridge(int width, double top, double bottom, int cells, std::uint64_t seed, double sharp) {
  const ValueNoise noise(cells, seed);
  std::vector<double> rows(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    const double n = noise.Fractal(x / static_cast<double>(width), 0.37, 5);
    // Folds the noise about its midpoint: n = 0.5 gives peak 1 (row `top`), n = 0 or 1 gives 0
    // (row `bottom`), and n = 0.75 gives 0.5^1.7, about 0.31. A larger `sharp` narrows the peaks.
    const double peak = std::pow(1 - std::abs(2 * n - 1), sharp);
    rows[static_cast<std::size_t>(x)] = Mix(bottom, top, peak);
  }
  return rows;
}

}  // namespace

QImage DrawMarbleTile() {
  const ValueNoise turbulence(4, 0x4D41524231ULL);
  const ValueNoise grain(16, 0x4752414E31ULL);
  QImage image(kMarbleSize, kMarbleSize, QImage::Format_RGB32);
  const QRgb stone = qRgb(236, 232, 224);
  const QRgb cloud = qRgb(214, 210, 204);
  const QRgb vein = qRgb(128, 128, 140);
  for (int y = 0; y < kMarbleSize; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kMarbleSize; ++x) {
      const double u = x / static_cast<double>(kMarbleSize);
      const double v = y / static_cast<double>(kMarbleSize);
      // Whole periods of u and v keep the veins continuous across the tile's edges.
      const double phase = kTwoPi * (u + 2 * v) + 7.0 * turbulence.Fractal(u, v, 4);
      // The ninth power keeps veins thin: the weight is 1 where the sine crosses zero, but |sin| =
      // 0.5 already gives about 0.002.
      const double veinWeight = std::pow(1 - std::abs(std::sin(phase)), 9);
      const double g = grain.Fractal(u, v, 2);
      // Grain at or below 0.35 leaves plain stone; the cloud colour is reached fully at about
      // 0.80.
      QRgb colour = MixRgb(stone, cloud, std::clamp((g - 0.35) * 2.2, 0.0, 1.0));
      colour = MixRgb(colour, vein, 0.65 * veinWeight);
      line[x] = colour;
    }
  }
  return image;
}

QImage DrawLandscape() {
  constexpr int W = kPictureWidth;
  constexpr int H = kPictureHeight;
  constexpr int kShore = 318;  // first row of the lake
  constexpr int kMeadow = 402;
  QImage image(W, H, QImage::Format_RGB32);

  // Sky with a warm horizon and light clouds.
  const ValueNoise clouds(6, 0x434C4F5544ULL);
  for (int y = 0; y < kShore; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double t = y / static_cast<double>(kShore);
    // The power holds the blue longer: halfway down, t = 0.5 gives a weight of only about 0.33
    // toward the horizon colour.
    const QRgb sky = MixRgb(qRgb(52, 108, 196), qRgb(250, 222, 186), std::pow(t, 1.6));
    for (int x = 0; x < W; ++x) {
      const double c = clouds.Fractal(x / 900.0, y / 300.0, 5);
      const double cover = std::clamp((c - 0.52) * 3.2, 0.0, 1.0) * (1 - t);
      line[x] = MixRgb(sky, qRgb(252, 250, 246), cover);
    }
  }

  QPainter p(&image);
  PrepareSmooth(p);
  // Sun and its glow.
  QRadialGradient glow(QPointF(468, 196), 150);
  glow.setColorAt(0.0, QColor(255, 244, 214, 230));
  glow.setColorAt(0.12, QColor(255, 236, 190, 160));
  glow.setColorAt(1.0, QColor(255, 220, 170, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(QPointF(468, 196), 150, 150);
  p.setBrush(QColor(255, 250, 228));
  p.drawEllipse(QPointF(468, 196), 20, 20);
  p.end();

  // Two mountain ranges, the far one hazy with snow on its peaks. Slopes facing
  // the sun (on the right) are lit, the others shaded.
  const std::vector<double> far = Ridge(W, 120, 262, 5, 0x464152ULL, 1.7);
  const std::vector<double> near = Ridge(W, 222, 300, 7, 0x4E454152ULL, 1.3);
  const ValueNoise rock(24, 0x524F434BULL);
  auto slopeLight = [](const std::vector<double>& ridge, int x) {
    const int last = static_cast<int>(ridge.size()) - 1;
    const auto at = [&](int i) { return ridge[static_cast<std::size_t>(std::clamp(i, 0, last))]; };
    // Rows grow downward, so a ridge lower 7 px to the right gives a positive value, a slope
    // facing right: rows 150 and 158 give 8 / 16 = 0.5. Clamped indices reuse the end rows near
    // the edges.
    return std::clamp((at(x + 7) - at(x - 7)) / 16.0, -1.0, 1.0);
  };
  for (int x = 0; x < W; ++x) {
    const double farTop = far[static_cast<std::size_t>(x)];
    const double nearTop = near[static_cast<std::size_t>(x)];
    const double farLight = slopeLight(far, x);
    const double nearLight = slopeLight(near, x);
    for (int y = static_cast<int>(farTop); y < kShore; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      const double r = rock.Fractal(x / static_cast<double>(W), y / static_cast<double>(H), 3);
      if (y >= nearTop) {
        // Depth runs from 0 at the near ridge to just under 1 at the last row above the shore.
        const double depth = (y - nearTop) / (kShore - nearTop + 1.0);
        QRgb c = MixRgb(qRgb(66, 104, 74), qRgb(30, 58, 40), depth);
        c = MixRgb(c, qRgb(90, 120, 84), (r - 0.5) * 1.4);
        line[x] = nearLight > 0 ? MixRgb(c, qRgb(150, 170, 100), 0.35 * nearLight * (1 - depth))
                                : MixRgb(c, qRgb(20, 36, 30), -0.35 * nearLight * (1 - depth));
      } else {
        const double height = (y - 120.0) / (262.0 - 120.0);
        QRgb c = MixRgb(qRgb(104, 118, 160), qRgb(150, 164, 190), height);
        const double below = y - farTop;
        c = farLight > 0 ? MixRgb(c, qRgb(196, 196, 210), 0.45 * farLight * std::exp(-below / 40.0))
                         : MixRgb(c, qRgb(60, 66, 100), -0.35 * farLight * std::exp(-below / 40.0));
        // Snow lies near the peaks and above a ragged snow line.
        const double snowLine = 176 + 40 * (r - 0.5);
        // Full snow needs the row to be at least 8 rows above the snow line and within 24 rows of
        // the ridge; snow fades to none at the line and at 34 rows below the ridge.
        const double snow = std::clamp((snowLine - y) / 8.0, 0.0, 1.0) * std::clamp((34 - below) / 10.0, 0.0, 1.0);
        const QRgb snowColour = farLight > 0 ? qRgb(250, 250, 252) : qRgb(196, 206, 228);
        c = MixRgb(c, snowColour, snow);
        line[x] = MixRgb(c, qRgb(232, 222, 210), 0.18 * (1 - height));
      }
    }
  }

  // The lake mirrors what lies above the shore, with ripples and a darker tone.
  for (int y = kShore; y < kMeadow; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Row y copies the row as far above the shore as it lies below: lake row 318 copies 317, and
    // 401 copies 234. Those rows must already be painted.
    const int mirrored = std::max(0, 2 * kShore - y - 1);
    const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(mirrored));
    const double depth = (y - kShore) / static_cast<double>(kMeadow - kShore);
    for (int x = 0; x < W; ++x) {
      // Ripples shift the source column by up to 3 * (0.4 + depth) pixels, about 1.2 at the shore
      // and 4.2 at the far edge, clamped to the picture.
      const int shift = static_cast<int>(std::lround(3.0 * std::sin(y * 0.9 + x * 0.02) * (0.4 + depth)));
      const int sx = std::clamp(x + shift, 0, W - 1);
      line[x] = MixRgb(source[sx], qRgb(30, 70, 110), 0.30 + 0.35 * depth);
    }
  }

  // The meadow in front, with grass texture and a row of trees.
  const ValueNoise grass(40, 0x4752415353ULL);
  const ValueNoise swell(3, 0x5357454C4CULL);
  for (int x = 0; x < W; ++x) {
    // The meadow's top rises above kMeadow by 18 times the swell noise, so it covers the lake's
    // lowest rows.
    const int top = kMeadow - static_cast<int>(18 * swell.Fractal(x / static_cast<double>(W), 0.5, 3));
    for (int y = top; y < H; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      const double g = grass.Fractal(x / static_cast<double>(W), y / static_cast<double>(H) * 3, 3);
      const double depth = (y - top) / static_cast<double>(H - top);
      const QRgb base = MixRgb(qRgb(120, 170, 70), qRgb(58, 116, 40), depth);
      line[x] = MixRgb(base, qRgb(186, 200, 96), (g - 0.5) * 1.6);
    }
  }

  QPainter trees(&image);
  PrepareSmooth(trees);
  Random random(0x5452454553ULL);
  for (int i = 0; i < 9; ++i) {
    // Trees stand 70 px apart plus a random offset scaled by 40, with base and height varied the
    // same way.
    const double x = 30 + i * 70 + random.Unit() * 40;
    const double base = kMeadow + 6 + random.Unit() * 20;
    const double height = 46 + random.Unit() * 34;
    trees.setPen(Qt::NoPen);
    trees.setBrush(QColor(80, 52, 30));
    trees.drawRect(QRectF(x - 2.5, base - 12, 5, 14));
    QLinearGradient leaf(x - 14, 0, x + 14, 0);
    leaf.setColorAt(0.0, QColor(26, 86, 40));
    leaf.setColorAt(1.0, QColor(14, 54, 26));
    trees.setBrush(leaf);
    QPainterPath crown;
    // The crown's base edge lies 8 above the tree base, and the trunk, drawn first, reaches 12
    // above it, so the crown hides the trunk's top 4 px.
    crown.moveTo(x, base - 10 - height);
    crown.lineTo(x + height * 0.32, base - 8);
    crown.lineTo(x - height * 0.32, base - 8);
    crown.closeSubpath();
    trees.drawPath(crown);
  }
  trees.end();
  return image;
}

}  // namespace drawtool
