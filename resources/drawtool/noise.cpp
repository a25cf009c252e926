/*
 * Builds tileable value noise: Lattice seeds a fresh Random for each lattice point from its
 * wrapped coordinates and the cell count, Layer blends four such values smoothly, and At or
 * Fractal sample one or several layers. Nothing is cached, so every sample recomputes its lattice
 * values.
 */
#include "noise.h"

#include <cmath>

namespace drawtool {

std::uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double Random::Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

ValueNoise::ValueNoise(int cells, std::uint64_t seed) : cells_(cells), seed_(seed) {}

double ValueNoise::Lattice(int x, int y, int cells) const {
  // Wraps negative indices too: with 4 cells, -1 becomes 3 and 4 becomes 0, so u = 1 repeats u =
  // 0.
  const auto wrap = [cells](int i) { return static_cast<std::uint64_t>(((i % cells) + cells) % cells); };
  Random r(seed_ ^ (wrap(x) * 0x100000001B3ULL) ^ (wrap(y) << 32) ^ (static_cast<std::uint64_t>(cells) << 52));
  return r.Unit();
}

double ValueNoise::Layer(double u, double v, int cells) const {
  const double x = u * cells;
  const double y = v * cells;
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0;
  const double fy = y - y0;
  // Smoothstep weights: fx 0.2 gives 0.104, easing the blend near lattice points.
  const double sx = fx * fx * (3 - 2 * fx);
  const double sy = fy * fy * (3 - 2 * fy);
  const double top = Lattice(x0, y0, cells) * (1 - sx) + Lattice(x0 + 1, y0, cells) * sx;
  const double bottom = Lattice(x0, y0 + 1, cells) * (1 - sx) + Lattice(x0 + 1, y0 + 1, cells) * sx;
  return top * (1 - sy) + bottom * sy;
}

double ValueNoise::At(double u, double v) const { return Layer(u, v, cells_); }

double ValueNoise::Fractal(double u, double v, int octaves) const {
  double sum = 0;
  double weight = 1;
  double total = 0;
  int cells = cells_;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * Layer(u, v, cells);
    total += weight;
    weight *= 0.5;
    cells *= 2;
  }
  return sum / total;
}

}  // namespace drawtool
