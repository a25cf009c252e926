// Deterministic value noise for the textured pictures. The lattice wraps at its
// period, so a texture sampled over exactly one period tiles without seams.
#pragma once

#include <cstdint>

namespace drawtool {

// A small reproducible random source (splitmix64): the same seed gives the same
// pictures on every machine and library, unlike std distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  double Unit();  // uniform in [0, 1)

 private:
  std::uint64_t state_;
};

class ValueNoise {
 public:
  // `cells` lattice cells across one period, in both directions.
  ValueNoise(int cells, std::uint64_t seed);

  // Smooth noise in [0, 1] at (u, v), one period being u, v in [0, 1).
  double At(double u, double v) const;

  // Sum of `octaves` layers, each with twice the detail and half the weight; the
  // result is normalised to [0, 1]. Every layer keeps the period of one.
  double Fractal(double u, double v, int octaves) const;

 private:
  double Lattice(int x, int y, int cells) const;
  double Layer(double u, double v, int cells) const;

  int cells_;
  std::uint64_t seed_;
};

}  // namespace drawtool
