// The screen-grab draws: a grid of the captured frame drawn back over it,
// pulled toward a centre (the warp) or brightened there (the glow).
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

struct ScreenGrabVertex {
  float u, v;
  uint32_t colour;  // A8B8G8R8
  float x, y, z;
};
static_assert(sizeof(ScreenGrabVertex) == 24);

// Held by the kind that draws it, zeroed when made. The command area has
// room of its own: the grid arrays after it are never overwritten by the
// commands, whatever N is. The commands are copied into the display list,
// so the ordinary 16-byte alignment of a particle's byte buffer will do.
struct ScreenGrabBuffer {
  static constexpr int32_t kMaxN = 24;
  enum : uint32_t { kIndexBuilt = 0x1, kRebuildWeights = 0x2 };
  alignas(16) uint32_t commands[256];
  uint32_t flags;
  uint8_t index[2 * kMaxN];
  uint8_t alpha[kMaxN * kMaxN];
  float weight[kMaxN * kMaxN];
  ScreenGrabVertex vertices[2][kMaxN * kMaxN];
};

struct ScreenGrabAt {
  int32_t x, y, depth;
};

// The grid of the frame of this parity: the index list on first use, the
// weights when asked, then the vertices. warp picks the warp's constants
// (N 12) over the glow's (N 24); lines is the scratch picture's height.
void BuildScreenGrabGrid(ScreenGrabBuffer* b, bool warp, const ScreenGrabAt& at, const VtgVector& colour, float width,
                         float height, int32_t lines, uint32_t parity);

// Write the grid's draw at *cursor (a guest address) and advance it, then ask
// the field for a capture. Nothing without a scratch area.
void DrawScreenWarp(uint32_t* cursor, ScreenGrabBuffer* b, const ScreenGrabAt& at, const VtgVector& colour,
                    float width, float height);
void DrawScreenGlow(uint32_t* cursor, ScreenGrabBuffer* b, const ScreenGrabAt& at, const VtgVector& colour,
                    float width, float height);
