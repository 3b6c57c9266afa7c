// Angles the field's objects turn without bound, brought back into (-pi, pi].
#pragma once

namespace field {

// Any number of turns.
inline float UnwindAngle(float a) {
  constexpr float kPi = 3.14159265f;
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

}  // namespace field
