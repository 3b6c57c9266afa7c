// Clipping and projection (see GeClip.h). Clipping happens in clip space so
// attributes interpolate linearly; the guard band keeps the rasteriser's
// 12.4 fixed-point coordinates small whatever the geometry does.
#include "platform/ge/GeClip.h"

#include "platform/ge/GeSpan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ge {
namespace {

// Pixels allowed around the drawing area before a primitive is cut.
constexpr float kGuardLo = -2048.0f, kGuardHi = 2048.0f + 1024.0f;
constexpr float kMinW = 1e-5f;
constexpr int kPlanes = 6;

// Plane p as (a, b, c, d) . (x, y, z, w) >= 0.
void Plane(const ClipState& s, int p, float* k) {
  k[0] = k[1] = k[2] = k[3] = 0.0f;
  switch (p) {
    case 0:
      k[2] = 1.0f, k[3] = 1.0f;
      break;  // near: z >= -w
    case 1:
      k[3] = 1.0f;
      break;  // w >= kMinW (applied with the bias below)
    case 2:
      k[0] = s.scale[0], k[3] = s.pos[0] - s.offX - kGuardLo;
      break;
    case 3:
      k[0] = -s.scale[0], k[3] = kGuardHi - s.pos[0] + s.offX;
      break;
    case 4:
      k[1] = s.scale[1], k[3] = s.pos[1] - s.offY - kGuardLo;
      break;
    default:
      k[1] = -s.scale[1], k[3] = kGuardHi - s.pos[1] + s.offY;
      break;
  }
}

float Dist(const float* k, const ClipVertex& v, int p) {
  float d = k[0] * v.x + k[1] * v.y + k[2] * v.z + k[3] * v.w;
  return p == 1 ? d - kMinW : d;
}

void Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) {
  const float* pa = &a.x;
  const float* pb = &b.x;
  float* po = &out.x;
  for (size_t i = 0; i < sizeof(ClipVertex) / sizeof(float); ++i) po[i] = pa[i] + (pb[i] - pa[i]) * t;
}

}  // namespace

bool BoxOutside(const ClipState& s, int x0, int y0, int x1, int y1, const ClipVertex* v, uint32_t n) {
  if (s.through || n == 0) return false;
  // Homogeneous half-spaces, so a hull reaching behind the eye is judged
  // as a whole: screen x >= x0 is scale x + (pos - off - x0) w >= 0.
  const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1) + 1.0f;
  const float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1) + 1.0f;
  const float k[6][4] = {
      {0, 0, 1, 1},
      {0, 0, 0, 1},
      {s.scale[0], 0, 0, s.pos[0] - s.offX - fx0},
      {-s.scale[0], 0, 0, fx1 - s.pos[0] + s.offX},
      {0, s.scale[1], 0, s.pos[1] - s.offY - fy0},
      {0, -s.scale[1], 0, fy1 - s.pos[1] + s.offY},
  };
  for (int p = 0; p < 6; ++p) {
    const float* q = k[p];
    const float least = p == 1 ? kMinW : 0.0f;
    uint32_t i = 0;
    while (i < n && q[0] * v[i].x + q[1] * v[i].y + q[2] * v[i].z + q[3] * v[i].w < least) ++i;
    if (i == n) return true;
  }
  return false;
}

void BuildClipState(const Regs& r, bool through, ClipState& s) {
  s.through = through;
  for (int i = 0; i < 3; ++i) {
    s.scale[i] = ArgFloat(r.cmd[kViewportSx + i]);
    s.pos[i] = ArgFloat(r.cmd[kViewportPx + i]);
  }
  s.offX = static_cast<float>(r.cmd[kOffsetX] & 0xFFFF) / 16.0f;
  s.offY = static_cast<float>(r.cmd[kOffsetY] & 0xFFFF) / 16.0f;
  for (int p = 0; p < kPlanes; ++p) Plane(s, p, s.plane[p]);
  for (int p = 0; p < 8; ++p) {
    for (int i = 0; i < 4; ++i) s.across[i][p] = p < kPlanes ? s.plane[p][i] : 0.0f;
    s.bias[p] = p == 1 ? kMinW : 0.0f;
  }
}

bool Inside(const ClipState& s, const ClipVertex& v) {
  if (s.through) return true;
  // Every plane's Dist() at once: the same products and sums in the same
  // order, less kMinW for plane 1 and less zero, which changes nothing, for
  // the others.
  typedef float F4 __attribute__((vector_size(16), may_alias));
  typedef int32_t I4 __attribute__((vector_size(16)));
  auto at = [&](const float* p) { return *reinterpret_cast<const F4*>(p); };
  I4 out = {0, 0, 0, 0};
  for (int h = 0; h < 8; h += 4) {
    F4 d = at(s.across[0] + h) * v.x + at(s.across[1] + h) * v.y + at(s.across[2] + h) * v.z +
           at(s.across[3] + h) * v.w - at(s.bias + h);
    out |= d < 0.0f;
  }
  return (out[0] | out[1] | out[2] | out[3]) == 0;
}

int ClipPolygon(const ClipState& s, const ClipVertex* in, int n, ClipVertex* out) {
  ClipVertex bufA[kMaxClipVerts], bufB[kMaxClipVerts];
  const ClipVertex* src = in;
  ClipVertex* dst = bufA;
  for (int p = 0; p < kPlanes && n > 0; ++p) {
    const float* k = s.plane[p];
    float d[kMaxClipVerts];
    bool any = false;
    for (int i = 0; i < n; ++i) {
      d[i] = Dist(k, src[i], p);
      any |= d[i] < 0.0f;
    }
    if (!any) continue;
    int m = 0;
    for (int i = 0; i < n && m < kMaxClipVerts - 1; ++i) {
      // The next vertex round the polygon, without a division.
      int j = i + 1 == n ? 0 : i + 1;
      if (d[i] >= 0.0f) dst[m++] = src[i];
      if ((d[i] >= 0.0f) != (d[j] >= 0.0f)) Lerp(src[i], src[j], d[i] / (d[i] - d[j]), dst[m++]);
    }
    n = m;
    src = dst;
    dst = dst == bufA ? bufB : bufA;
  }
  std::copy(src, src + n, out);
  return n;
}

bool ClipLine(const ClipState& s, ClipVertex& a, ClipVertex& b) {
  if (s.through) return true;
  float t0 = 0.0f, t1 = 1.0f;
  for (int p = 0; p < kPlanes; ++p) {
    const float* k = s.plane[p];
    float da = Dist(k, a, p), db = Dist(k, b, p);
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) t0 = std::max(t0, da / (da - db));
    if (db < 0.0f) t1 = std::min(t1, da / (da - db));
  }
  if (t0 > t1) return false;
  ClipVertex na = a, nb = b;
  if (t0 > 0.0f) Lerp(a, b, t0, na);
  if (t1 < 1.0f) Lerp(a, b, t1, nb);
  a = na, b = nb;
  return true;
}

namespace {
// Through-mode positions come straight from memory: keep them finite and
// small enough for 12.4 fixed point.
float Sane(float f) { return f == f ? std::clamp(f, -16384.0f, 16384.0f) : 0.0f; }
float Depth(float z) { return z == z ? std::clamp(z, 0.0f, 65535.0f) : 0.0f; }
}  // namespace

void ToScreen(const ClipState& s, const ClipVertex& v, ScreenVertex& o) {
  if (s.through) {
    o.x = Sane(v.x), o.y = Sane(v.y), o.z = Depth(v.z), o.invW = 1.0f;
    o.u = v.u, o.v = v.v, o.r = v.r, o.g = v.g, o.b = v.b, o.a = v.a;
    o.sr = v.sr, o.sg = v.sg, o.sb = v.sb, o.fog = v.fog;
    return;
  }
  float iw = 1.0f / v.w;
  o.x = Sane(s.scale[0] * v.x * iw + s.pos[0] - s.offX);
  o.y = Sane(s.scale[1] * v.y * iw + s.pos[1] - s.offY);
  o.z = Depth(s.scale[2] * v.z * iw + s.pos[2]);
  o.invW = iw;
  o.u = v.u * iw, o.v = v.v * iw, o.r = v.r * iw, o.g = v.g * iw, o.b = v.b * iw, o.a = v.a * iw;
  o.sr = v.sr * iw, o.sg = v.sg * iw, o.sb = v.sb * iw, o.fog = v.fog * iw;
}

bool PlainVertices(const TransformState& t) {
  const VertexLayout& l = t.layout;
  bool normalRead = t.skinned || t.light.on;
  return l.morphs == 1 && (l.wtFmt == 0 || l.wtFmt == 3) && (l.tcFmt == 0 || l.tcFmt == 3) &&
         (l.colFmt == 0 || l.colFmt == 7) && (l.nrmFmt == 0 || l.nrmFmt == 3 || !normalRead) && l.posFmt == 3 &&
         !l.through && t.mapMode == 0;
}

namespace {

// Byte i as a colour channel, i / 255.
const float* UnitTable() {
  static const struct Unit {
    float of[256];
    Unit() {
      for (int i = 0; i < 256; ++i) of[i] = static_cast<float>(i) / 255.0f;
    }
  } kUnit;
  return kUnit.of;
}

namespace four {
constexpr int kLanes = 4;
#define GE_PLAIN_LANES 4
#include "platform/ge/GeTransformPlain.inc"
#undef GE_PLAIN_LANES
}  // namespace four

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GE_PLAIN_EIGHT 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace eight {
constexpr int kLanes = 8;
#define GE_PLAIN_LANES 8
#include "platform/ge/GeTransformPlain.inc"
#undef GE_PLAIN_LANES
}  // namespace eight
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

}  // namespace

void TransformPlain(const TransformState& t, const ClipState& s, const uint8_t* const* v, int n, ClipVertex* clip,
                    ScreenVertex* screen, uint8_t* inside, FixedXY* fixed, bool anyOrder) {
#if defined(GE_PLAIN_EIGHT)
  // The span path's choice of instruction set holds for the vertices too.
  // Rows of eight or sixteen words hold every plain layout: at most
  // seventeen words.
  SpanPath p = ActiveSpanPath();
  if ((p == SpanPath::kAvx2 || p == SpanPath::kAvx512) && t.layout.stride <= 17 * 4) {
    eight::TransformPlainLanes(t, s, v, n, clip, screen, inside, fixed, anyOrder);
    return;
  }
#endif
  four::TransformPlainLanes(t, s, v, n, clip, screen, inside, fixed, anyOrder);
}

}  // namespace ge
