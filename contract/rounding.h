// Rounding to the nearest integer with halves to the even neighbour, as the platform's
// numeric conversions do (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
#pragma once

#include <cmath>

namespace dmx::contract {

inline double RoundHalfEven(double value) {
  double whole = std::floor(value);
  double fraction = value - whole;
  if (fraction > 0.5) return whole + 1.0;
  if (fraction < 0.5) return whole;
  return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
}

}  // namespace dmx::contract
