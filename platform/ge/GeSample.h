// Texture sampling: texels are decoded when sampled, straight from guest
// memory, so CPU writes to pixels and render-to-texture are always seen; the
// palette is the snapshot the last CLUT load took.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/ge/GeRegs.h"

namespace ge {

struct TexLevel {
  const uint8_t* data = nullptr;  // host pointer to validated guest memory
  uint32_t addr = 0, bytes = 0;   // the guest range behind it
  uint32_t pitch = 0;             // bytes per row (rounded up to 16 when swizzled)
  uint32_t w = 1, h = 1;          // power-of-two size
  float scaleU = 1, scaleV = 1;   // level texels per level-0 texel
};

struct SampleState {
  bool on = false;
  uint8_t format = 0;  // 0 565, 1 5551, 2 4444, 3 8888, 4 T4, 5 T8, 6 T16, 7 T32
  bool swizzled = false;
  uint8_t levels = 1;
  TexLevel level[8];
  const uint8_t* clut = nullptr;  // 1 KB palette snapshot
  uint8_t clutFmt = 0, clutShift = 0, clutMask = 0, clutStart = 0;
  bool clampU = false, clampV = false;
  uint8_t minFilter = 0;
  bool magLinear = false;
  uint8_t levelMode = 0;  // 0 automatic, 1 constant, 2 slope
  float bias = 0, slope = 0;
  uint8_t func = 0;  // 0 modulate, 1 decal, 2 blend, 3 replace, 4 add
  bool useAlpha = false, doubleColor = false;
  int env[3] = {0, 0, 0};
  // The 4- and 8-bit formats' colours by texel value, decoded once per
  // palette and mode rather than four times per filtered sample.
  uint32_t palette[256] = {};
  bool paletteValid = false;
  uint8_t paletteMode[4] = {};
  uint8_t paletteSource[1024] = {};
};

// Fills the sampler from the registers; false (with texturing off) when a
// level's memory is not guest memory.
bool BuildSampleState(const Regs& r, SampleState& s);

// Packed ABGR (red in the low byte) from a 16-bit colour.
inline uint32_t Expand16(uint16_t c, uint8_t fmt) {
  uint32_t r, g, b, a;
  switch (fmt) {
    case 0:
      r = c & 31, g = (c >> 5) & 63, b = c >> 11;
      r = r << 3 | r >> 2, g = g << 2 | g >> 4, b = b << 3 | b >> 2, a = 255;
      break;
    case 1:
      r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
      r = r << 3 | r >> 2, g = g << 3 | g >> 2, b = b << 3 | b >> 2, a = (c >> 15) ? 255 : 0;
      break;
    default:
      r = c & 15, g = (c >> 4) & 15, b = (c >> 8) & 15, a = c >> 12;
      r |= r << 4, g |= g << 4, b |= b << 4, a |= a << 4;
      break;
  }
  return r | g << 8 | b << 16 | a << 24;
}

inline uint32_t ClutLookup(const SampleState& s, uint32_t i) {
  uint32_t idx = ((i >> s.clutShift) & s.clutMask) | (static_cast<uint32_t>(s.clutStart) << 4);
  if (s.clutFmt == 3) {
    uint32_t c;
    std::memcpy(&c, s.clut + (idx & 255) * 4, 4);
    return c;
  }
  uint16_t h;
  std::memcpy(&h, s.clut + (idx & 511) * 2, 2);
  return Expand16(h, s.clutFmt);
}

inline uint32_t WrapCoord(int c, uint32_t size, bool clamp) {
  if (clamp) return c < 0 ? 0u : (static_cast<uint32_t>(c) >= size ? size - 1 : static_cast<uint32_t>(c));
  return static_cast<uint32_t>(c) & (size - 1);
}

// Level and filter follow from a primitive's level of detail, so they are
// chosen once per primitive rather than per pixel.
struct LevelChoice {
  int level = 0;
  bool linear = false;
};
LevelChoice ChooseLevel(const SampleState& s, float lod);
// False when every level of detail gives the same choice.
inline bool LevelDependsOnLod(const SampleState& s) {
  return s.magLinear != static_cast<bool>(s.minFilter & 1) || (s.minFilter >= 4 && s.levels > 1);
}

// Samples n texels at (u[i], v[i]) in level-0 texels into out[i] (ABGR).
void SampleSpan(const SampleState& s, LevelChoice lc, int n, const float* u, const float* v, uint32_t* out);

// Sprites drawn at their size sample every texel at its centre (for bilinear
// filtering, within 1/256 texel of one), so each sample is one texel, the
// same SampleSpan would give. The texel columns of samples u[0..n) and the
// texel row of sample v; false when a sample is off centre.
bool CentreColumns(const SampleState& s, LevelChoice lc, int n, const float* u, uint32_t* xs);
bool CentreRow(const SampleState& s, LevelChoice lc, float v, uint32_t* y);
// The texels at columns xs[0..n) of row y.
void FetchRow(const SampleState& s, LevelChoice lc, int n, const uint32_t* xs, uint32_t y, uint32_t* out);

// Combines texture colours t[i] (ABGR) with fragment colours c[i][0..3]
// (0..255) by the texture function, in place.
void ApplyTexFunc(const SampleState& s, int n, const uint32_t* t, int (*c)[4]);

}  // namespace ge
