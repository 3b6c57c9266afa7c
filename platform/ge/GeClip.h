// Clipping: homogeneous near-plane clipping plus a guard band, then the
// projection to pixels (viewport, screen offset, depth mapping).
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/ge/GeRegs.h"
#include "platform/ge/GeTransform.h"

namespace ge {

// A vertex in pixels: x, y relative to the drawing area, z 0..65535.
// Attributes are divided by w (perspective), inv_w is 1/w (1 in through mode).
struct ScreenVertex {
  float x, y, z, invW;
  float u, v, r, g, b, a, sr, sg, sb, fog;
};

struct ClipState {
  bool through = false;
  float scale[3], pos[3];    // viewport: screen = scale * ndc + pos (4096 virtual screen)
  float offX = 0, offY = 0;  // screen offset in pixels
  // Clip planes (a, b, c, d) . (x, y, z, w) >= 0: near, w > 0, guard band
  // left, right, top, bottom.
  float plane[6][4] = {};
  // The planes across: component i of plane p at [i][p], two unused planes
  // of zeros; and what each distance is compared against beyond zero.
  alignas(32) float across[4][8] = {};
  alignas(32) float bias[8] = {};
};

void BuildClipState(const Regs& r, bool through, ClipState& s);

// Polygons gain at most one vertex per plane.
inline constexpr int kMaxClipVerts = 3 + 8;

// Clips the convex polygon in[0..n) against the near plane, w > 0 and the
// guard band; returns the vertex count written to out (0 when culled).
int ClipPolygon(const ClipState& s, const ClipVertex* in, int n, ClipVertex* out);

// Clips a segment in place; false when nothing is left.
bool ClipLine(const ClipState& s, ClipVertex& a, ClipVertex& b);

// True when the vertex needs no clipping.
bool Inside(const ClipState& s, const ClipVertex& v);

// The bounding-box test: true when all n vertices lie on the outer side of
// one plane of the view (near, w > 0, or an edge of the drawable rectangle
// x0..x1, y0..y1 in pixels, inclusive), so nothing inside their hull can be
// drawn. Through-mode vertices and an empty set always pass.
bool BoxOutside(const ClipState& s, int x0, int y0, int x1, int y1, const ClipVertex* v, uint32_t n);

void ToScreen(const ClipState& s, const ClipVertex& in, ScreenVertex& out);

// A screen position in the rasteriser's 12.4 fixed point: v * 16 rounded
// half away from zero, lround() without the library call (in double,
// |f| + 0.5 is exact here and truncating it rounds).
inline int64_t ToFixed(float v) {
  float f = v * 16.0f;
  if (!(std::fabs(f) < 1073741824.0f)) return static_cast<int64_t>(std::lround(f));
  double d = f;
  return static_cast<int64_t>(d + std::copysign(0.5, d));
}

// A vertex's screen x and y as ToFixed() gives them.
struct FixedXY {
  int32_t x, y;
};

// True for the states most draws are made in: float positions (and texture
// coordinates, weights and normals), an 8888 colour or none, no morphing,
// texture coordinates as given, not through mode; skinned, lit or neither.
bool PlainVertices(const TransformState& t);
// For such a draw: FetchTransform(), Inside() and ToScreen() of the n
// vertices at v[0..n), four at a time, with the same operations; and, when
// fixed is given, each screen position's ToFixed(). The clip vertex is
// stored only where a list of triangles may read it: for every vertex
// within two places of one that is not inside; with anyOrder (triangles
// through indices), for every vertex once one is not inside.
void TransformPlain(const TransformState& t, const ClipState& s, const uint8_t* const* v, int n, ClipVertex* clip,
                    ScreenVertex* screen, uint8_t* inside, FixedXY* fixed = nullptr, bool anyOrder = false);

}  // namespace ge
