// The 2D draw of the particle manager's sprites: one sprite's shape as
// immediate screen-space primitives, shared by the manager's own 2D list and
// the screen sprites of the menus, the HUD and the facilities; and one layer
// of those screen sprites.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"
#include "vtg/VtgMath.h"

struct VtgPacket;

// A 2D sprite as the shape draw reads it. flags holds the kSprite* bits
// (the particles' flags have the same values).
struct CMSpriteShape {
  float x = 0.0f, y = 0.0f, depth = 0.0f;  // the top-left corner
  float width = 0.0f, height = 0.0f;       // pixels
  float rotation = 0.0f, scale = 1.0f;     // triangles: scale is the fill fraction
  VtgColor colour = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t flags = 0;
  // Textured triangle: its three texel points (x0, y0, x1, y1, x2, y2).
  // Untextured triangle: the indices of three of the corners (0, 0), (w, 0),
  // (w, h), (0, h) in the first three. Textured rectangle with kSpriteUvRect:
  // the inclusive texel rectangle in the first four.
  uint16_t points[6] = {};
};

// Writes the filter word and the primitives of one sprite at w (the caller
// has selected its texture and blend) and returns the end. Untextured shapes
// are drawn at half their colour.
uint32_t* DrawSpriteShape(uint32_t* w, const CMSpriteShape& s);

// The registry slot of a texture set's picture, or -1 when it has none (its
// sprites are skipped).
using CMSpriteSlotOf = int32_t (*)(uint16_t textureSet, const void* user);

// The most pictures one layer draw binds; sprites of further pictures are
// skipped and counted.
inline constexpr int32_t kSpriteLayerPictures = 16;

// Draws the sprites of layer that are alive and visible, larger depth first
// and in list order between equal depths; returns the sprites drawn. A
// textured triangle takes its six points from uv's four words, then width
// and height.
int32_t DrawSpriteLayer(VtgPacket* packet, const CMSprite2D* const* sprites, int32_t count, int32_t layer,
                        CMSpriteSlotOf slotOf, const void* user);
// Sprites skipped since start for want of a picture binding.
uint32_t GetSpriteLayerSkips();
