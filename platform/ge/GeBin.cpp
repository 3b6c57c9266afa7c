// Primitive assembly (see GeBin.h).
#include "platform/ge/GeBin.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ge {
namespace {

// Twice the signed area, from the cross product of two edges. For (0,0), (10,0), (0,10) it gives
// 100; swapping any two vertices gives -100.
float Area(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

void Triangle(const RasterContext& rc, const ClipState& cs, const BinState& bs, const ClipVertex& a,
              const ClipVertex& b, const ClipVertex& c) {
  // Flat shading takes its values from the last vertex, c. It is converted before clipping because
  // the clipped polygon may no longer contain c.
  ScreenVertex flat;
  ToScreen(cs, c, flat);
  const ScreenVertex* pf = bs.flat ? &flat : nullptr;
  ScreenVertex s[kMaxClipVerts];
  int n;
  if (Inside(cs, a) && Inside(cs, b) && Inside(cs, c)) {
    ToScreen(cs, a, s[0]), ToScreen(cs, b, s[1]), s[2] = flat;
    n = 3;
  } else {
    ClipVertex in[3] = {a, b, c}, out[kMaxClipVerts];
    n = ClipPolygon(cs, in, 3, out);
    for (int i = 0; i < n; ++i) ToScreen(cs, out[i], s[i]);
  }
  if (n < 3) return;
  if (bs.cull) {
    // The fan's areas are summed so that the clipped polygon is kept or dropped as a whole,
    // instead of each piece being judged by itself. Zero area is dropped under either facing.
    float area = 0.0f;
    for (int i = 1; i + 1 < n; ++i) area += Area(s[0], s[i], s[i + 1]);
    // Positive area is clockwise on a y-down screen.
    if (area == 0.0f || (area > 0.0f) == bs.keepCcw) return;
  }
  // Splits the convex polygon into n - 2 triangles round s[0]: five vertices give (0,1,2), (0,2,3)
  // and (0,3,4).
  for (int i = 1; i + 1 < n; ++i) DrawTriangle(rc, s[0], s[i], s[i + 1], pf);
}

// The rest of KnownTriangle() for a triangle inside and not culled.
[[gnu::always_inline]] inline void InsideTriangle(const RasterContext& rc, const BinState& bs, const ScreenVertex* sv,
                                                  const FixedXY* fixed, uint32_t a, uint32_t b, uint32_t c) {
  const ScreenVertex* flat = bs.flat ? &sv[c] : nullptr;
  if (!fixed) {
    DrawTriangle(rc, sv[a], sv[b], sv[c], flat);
    return;
  }
  const FixedXY at[3] = {fixed[a], fixed[b], fixed[c]};
  DrawTriangle(rc, sv[a], sv[b], sv[c], flat, at);
}

// Triangle() with each vertex's screen position and inside test known,
// and with fixed, the fixed-point positions too. In the loop over a draw's
// triangles: most are culled, and a call for each cost more than the test.
[[gnu::always_inline]] inline void KnownTriangle(const RasterContext& rc, const ClipState& cs, const BinState& bs,
                                                 const ClipVertex* v, const ScreenVertex* sv, const uint8_t* inside,
                                                 const FixedXY* fixed, uint32_t a, uint32_t b, uint32_t c) {
  if (!(inside[a] && inside[b] && inside[c])) {
    Triangle(rc, cs, bs, v[a], v[b], v[c]);
    return;
  }
  if (bs.cull) {
    float area = 0.0f + Area(sv[a], sv[b], sv[c]);
    if (area == 0.0f || (area > 0.0f) == bs.keepCcw) return;
  }
  InsideTriangle(rc, bs, sv, fixed, a, b, c);
}

// KnownTriangle() of the draw's triangles, draw vertex i at index(i). Half
// a figure's triangles face away, in no order a branch could learn: with
// culling on, the culled ones are found first, 64 at a time and without a
// branch each, and only the others go on, in their order. A culled
// triangle changes no count, so the visit limit is looked at only before
// the others.
template <class Index, class Spent>
[[gnu::always_inline]] inline void KnownTriangles(const RasterContext& rc, const ClipState& cs, const BinState& bs,
                                                  const ClipVertex* v, const ScreenVertex* sv, const uint8_t* inside,
                                                  const FixedXY* fixed, uint32_t n, Index index, Spent spent) {
  if (!bs.cull) {
    for (uint32_t i = 0; i + 2 < n && !spent(); i += 3)
      KnownTriangle(rc, cs, bs, v, sv, inside, fixed, index(i), index(i + 1), index(i + 2));
    return;
  }
  const uint32_t tris = n / 3;
  for (uint32_t t0 = 0; t0 < tris; t0 += 64) {
    const uint32_t m = std::min<uint32_t>(64, tris - t0);
    // Drawn: not culled; clipped: a vertex not inside (culled after clipping).
    uint64_t drawn = 0, clipped = 0;
    // Culled: zero area, or (area > 0) == keepCcw; as one compare for each
    // winding kept (NaN is culled keeping clockwise only, as there).
    auto find = [&]<bool kCcw>() {
      uint32_t j = 0;
#if defined(__SSE2__)
      // Four triangles a step, each lane the area below: the corners'
      // positions are read in pairs and sorted into lanes.
      for (; j + 4 <= m; j += 4) {
        const size_t i = 3 * size_t{t0 + j};
        __m128 x[3], y[3];
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k) {
          __m128 xy[4];
#pragma GCC unroll 4
          for (int l = 0; l < 4; ++l) {
            const float* p = &sv[index(i + 3 * l + k)].x;
            xy[l] = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(p)));
          }
          const __m128 lo = _mm_movelh_ps(xy[0], xy[1]), hi = _mm_movelh_ps(xy[2], xy[3]);
          x[k] = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), y[k] = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        }
        const __m128 area = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(x[1], x[0]), _mm_sub_ps(y[2], y[0])),
                                       _mm_mul_ps(_mm_sub_ps(y[1], y[0]), _mm_sub_ps(x[2], x[0])));
        const __m128 zero = _mm_setzero_ps();
        const uint32_t front =
            static_cast<uint32_t>(_mm_movemask_ps(kCcw ? _mm_cmpnge_ps(area, zero) : _mm_cmpgt_ps(area, zero)));
        uint32_t out = 0;
#pragma GCC unroll 4
        for (int l = 0; l < 4; ++l) {
          const uint32_t a = index(i + 3 * l), b = index(i + 3 * l + 1), c = index(i + 3 * l + 2);
          out |= static_cast<uint32_t>(!(inside[a] & inside[b] & inside[c])) << l;
        }
        drawn |= static_cast<uint64_t>(out | front) << j;
        clipped |= static_cast<uint64_t>(out) << j;
      }
#endif
      for (; j < m; ++j) {
        const size_t i = 3 * size_t{t0 + j};
        const uint32_t a = index(i), b = index(i + 1), c = index(i + 2);
        const bool all = inside[a] & inside[b] & inside[c];
        const float area = Area(sv[a], sv[b], sv[c]);
        const bool front = kCcw ? !(area >= 0.0f) : area > 0.0f;
        drawn |= static_cast<uint64_t>(!all | front) << j;
        clipped |= static_cast<uint64_t>(!all) << j;
      }
    };
    if (bs.keepCcw)
      find.template operator()<true>();
    else
      find.template operator()<false>();
    for (; drawn; drawn &= drawn - 1) {
      if (spent()) return;
      const uint32_t j = static_cast<uint32_t>(__builtin_ctzll(drawn)), i = 3 * (t0 + j);
      const uint32_t a = index(i), b = index(i + 1), c = index(i + 2);
      if ((clipped >> j) & 1)
        Triangle(rc, cs, bs, v[a], v[b], v[c]);
      else
        InsideTriangle(rc, bs, sv, fixed, a, b, c);
    }
  }
}

void Line(const RasterContext& rc, const ClipState& cs, const BinState& bs, ClipVertex a, ClipVertex b) {
  ScreenVertex flat;
  if (bs.flat) ToScreen(cs, b, flat);
  if (!ClipLine(cs, a, b)) return;
  ScreenVertex sa, sb;
  ToScreen(cs, a, sa), ToScreen(cs, b, sb);
  DrawLine(rc, sa, sb, bs.flat ? &flat : nullptr);
}

}  // namespace

// Through mode switches culling off whatever the register says. Flat shading is chosen when the
// low bit of the shade register is clear.
void BuildBinState(const Regs& r, bool through, BinState& s) {
  s.cull = (r.cmd[kCullOn] & 1) && !through;
  s.keepCcw = r.cmd[kFrontFace] & 1;
  s.flat = !(r.cmd[kShade] & 1);
}

bool DrawPrimitives(const RasterContext& rc, const ClipState& cs, const BinState& bs, uint8_t prim, const ClipVertex* v,
                    uint32_t n, const ScreenVertex* screen, const uint8_t* inside, const FixedXY* fixed,
                    const uint32_t* order) {
  auto spent = [&rc] { return rc.stats->visited >= rc.visitLimit; };
  switch (prim) {
    case kPoints:
      for (uint32_t i = 0; i < n && !spent(); ++i) {
        if (!Inside(cs, v[i])) continue;
        ScreenVertex s;
        ToScreen(cs, v[i], s);
        DrawPoint(rc, s);
      }
      break;
    case kLines:
      for (uint32_t i = 0; i + 1 < n && !spent(); i += 2) Line(rc, cs, bs, v[i], v[i + 1]);
      break;
    case kLineStrip:
      for (uint32_t i = 0; i + 1 < n && !spent(); ++i) Line(rc, cs, bs, v[i], v[i + 1]);
      break;
    case kTriangles:
      if (screen && order) {
        KnownTriangles(rc, cs, bs, v, screen, inside, fixed, n, [order](size_t i) { return order[i]; }, spent);
        break;
      }
      if (screen) {
        KnownTriangles(rc, cs, bs, v, screen, inside, fixed, n, [](size_t i) { return static_cast<uint32_t>(i); }, spent);
        break;
      }
      for (uint32_t i = 0; i + 2 < n && !spent(); i += 3) Triangle(rc, cs, bs, v[i], v[i + 1], v[i + 2]);
      break;
    case kTriangleStrip:
      for (uint32_t i = 0; i + 2 < n && !spent(); ++i) {
        if (i & 1)
          Triangle(rc, cs, bs, v[i + 1], v[i], v[i + 2]);
        else
          Triangle(rc, cs, bs, v[i], v[i + 1], v[i + 2]);
      }
      break;
    case kTriangleFan:
      for (uint32_t i = 1; i + 1 < n && !spent(); ++i) Triangle(rc, cs, bs, v[0], v[i], v[i + 1]);
      break;
    case kSprites:
      for (uint32_t i = 0; i + 1 < n && !spent(); i += 2) {
        if (!Inside(cs, v[i]) || !Inside(cs, v[i + 1])) continue;
        ScreenVertex a, b;
        ToScreen(cs, v[i], a), ToScreen(cs, v[i + 1], b);
        DrawSprite(rc, a, b);
      }
      break;
    default:
      break;
  }
  return !spent();
}

}  // namespace ge
