// What the keyed animations (a model's nodes, the key quad) share: degrees
// to radians and the straight mix between two keys.
#pragma once

#include "vtg/VtgMath.h"

namespace keymath {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kTwoPi = 6.28318531f;

inline float Radians(float deg) { return deg / 360.0f * 2.0f * kPi; }

// a at t = 0, b at t = 1.
inline VtgVector Mix(const VtgVector& a, const VtgVector& b, float t) {
  const float s = 1.0f - t;
  return {a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t};
}

}  // namespace keymath
