// Primitive assembly: turns a draw's transformed vertices into triangles,
// lines, points and sprites (strip and fan winding, culling, clipping) and
// hands each one to the rasteriser. Execution is synchronous, so a
// primitive is drawn as soon as it is assembled, under the draw's states.
#pragma once

#include <cstdint>

#include "platform/ge/GeClip.h"
#include "platform/ge/GeRaster.h"

namespace ge {

enum Prim : uint8_t {
  kPoints = 0,
  kLines = 1,
  kLineStrip = 2,
  kTriangles = 3,
  kTriangleStrip = 4,
  kTriangleFan = 5,
  kSprites = 6
};

struct BinState {
  bool cull = false;
  bool keepCcw = false;  // front face bit: 0 keeps triangles clockwise on screen, 1 counter-clockwise
  bool flat = false;     // colour of each primitive's last vertex
};

void BuildBinState(const Regs& r, bool through, BinState& s);

// False when the context's visit limit stopped the draw before its end.
// screen and inside, when given, are each vertex's ToScreen() and Inside();
// fixed, when given with them, each screen position's ToFixed(). order,
// when given with screen for triangles, holds where in those arrays the
// draw's vertex i is (an indexed mesh's shared vertices are there once).
bool DrawPrimitives(const RasterContext& rc, const ClipState& cs, const BinState& bs, uint8_t prim, const ClipVertex* v,
                    uint32_t count, const ScreenVertex* screen = nullptr, const uint8_t* inside = nullptr,
                    const FixedXY* fixed = nullptr, const uint32_t* order = nullptr);

}  // namespace ge
