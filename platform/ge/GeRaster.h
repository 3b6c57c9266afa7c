// Rasterising: triangles with a top-left fill rule on 12.4 fixed-point
// positions sampled at pixel centres, sprites, lines and points, with
// perspective-correct attributes and Gouraud or flat colour.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/ge/GeClip.h"
#include "platform/ge/GePixel.h"
#include "platform/ge/GeSample.h"
#include "platform/ge/GeSpan.h"

namespace ge {

struct RasterStats {
  uint64_t triangles = 0, sprites = 0, lines = 0, points = 0, pixels = 0;
  // Pixel positions visited, drawn or not (bounding boxes, line steps): the
  // cost of a draw, which the work budget bounds.
  uint64_t visited = 0;
  // Of the pixels, those the fused span loop drew.
  uint64_t fusedPixels = 0;
};

// What shading a primitive works out from the states and its texture
// level alone, kept for the next primitives of the same draw: the states do
// not change within one.
struct ShadeCache {
  bool valid = false;
  LevelChoice lc;
  bool feedback = false, fused = false;
  FusedSpan fs;
};

struct RasterContext {
  const PixelState* pixel;
  const SampleState* sample;
  RasterStats* stats;
  // Primitive assembly stops once stats->visited reaches this, so one
  // damaged draw cannot keep the engine busy without end.
  uint64_t visitLimit = UINT64_MAX;
  // Null: every primitive works it out again.
  ShadeCache* shade = nullptr;
};

// v0, v1, v2 in any winding; flat gives the colour for flat shading or null.
// Positions are within +-16384 pixels, as ToScreen() leaves them.
void DrawTriangle(const RasterContext& rc, const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                  const ScreenVertex* flat);
// The same with the vertices' ToFixed() positions, at[0..2], known.
void DrawTriangle(const RasterContext& rc, const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                  const ScreenVertex* flat, const FixedXY* at);

// Covers [x0, x1) x [y0, y1); colour and depth from the second vertex.
void DrawSprite(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b);
void DrawLine(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex* flat);
void DrawPoint(const RasterContext& rc, const ScreenVertex& v);

}  // namespace ge
