// The blend preset a particle's blend bits (PF_BLEND_MASK) draw with: one
// table for the 2D and the 3D draws.
#pragma once

#include <cstdint>

inline uint32_t ParticleBlendPreset(uint32_t bits) {
  switch (bits) {
    case 0x20:
      return 17;
    case 0x40:
      return 18;
    case 0x60:
      return 2;
    default:
      return 16;
  }
}
