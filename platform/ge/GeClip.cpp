// Clipping and projection (see GeClip.h). Clipping happens in clip space so
// attributes interpolate linearly; the guard band keeps the rasteriser's
// 12.4 fixed-point coordinates small whatever the geometry does.
#include "platform/ge/GeClip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
      int j = (i + 1) % n;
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
  return l.morphs == 1 && !l.wtFmt && (l.tcFmt == 0 || l.tcFmt == 3) && (l.colFmt == 0 || l.colFmt == 7) &&
         l.posFmt == 3 && !l.through && !t.skinned && !t.light.on && t.mapMode == 0;
}

namespace {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

F4 Splat(float f) { return F4{f, f, f, f}; }
F4 Sel(I4 m, F4 a, F4 b) {
  return reinterpret_cast<F4>((m & reinterpret_cast<I4>(a)) | (~m & reinterpret_cast<I4>(b)));
}
// std::clamp(): min(max(v, lo), hi).
F4 Clamp(F4 v, float lo, float hi) {
  F4 t = Sel(v < Splat(lo), Splat(lo), v);
  return Sel(Splat(hi) < t, Splat(hi), t);
}

}  // namespace

void TransformPlain(const TransformState& state, const ClipState& clipState, const uint8_t* const* v, int n,
                    ClipVertex* clip, ScreenVertex* screen, uint8_t* inside) {
  // Copies the stores below cannot alias, so their values stay in registers.
  const TransformState t = state;
  const ClipState s = clipState;
  const VertexLayout& l = t.layout;
  static const struct Unit {
    float of[256];
    Unit() {
      for (int i = 0; i < 256; ++i) of[i] = static_cast<float>(i) / 255.0f;
    }
  } kUnit;
  const float* unit = kUnit.of;
  float plain[4];
  for (int i = 0; i < 4; ++i) plain[i] = unit[(t.defaultColor >> (8 * i)) & 0xFF];
  const float* m = t.wvp;
  const float* vw = t.viewWorld;
  for (int at = 0; at < n; at += 4) {
    int k = std::min(4, n - at);
    // Lanes past the end repeat the last vertex. The lanes are put
    // together in registers: stored one by one and loaded as a vector, they
    // would wait for the stores.
    const uint8_t* p[4];
    for (int j = 0; j < 4; ++j) p[j] = v[at + std::min(j, k - 1)];
    auto word = [&](int j, uint32_t off) {
      float f;
      std::memcpy(&f, p[j] + off, 4);
      return 0.0f + f;
    };
    auto lanes = [&](uint32_t off) { return F4{word(0, off), word(1, off), word(2, off), word(3, off)}; };
    F4 pos[3] = {lanes(l.posOff), lanes(l.posOff + 4), lanes(l.posOff + 8)};
    F4 uv[2] = {};
    if (l.tcFmt) uv[0] = lanes(l.tcOff), uv[1] = lanes(l.tcOff + 4);
    F4 col[4];
    for (int i = 0; i < 4; ++i) {
      if (l.colFmt) {
        uint32_t o = l.colOff + static_cast<uint32_t>(i);
        col[i] = F4{unit[p[0][o]], unit[p[1][o]], unit[p[2][o]], unit[p[3][o]]};
      } else {
        col[i] = Splat(plain[i]);
      }
    }
    F4 x = Splat(m[0]) * pos[0] + Splat(m[4]) * pos[1] + Splat(m[8]) * pos[2] + Splat(m[12]);
    F4 y = Splat(m[1]) * pos[0] + Splat(m[5]) * pos[1] + Splat(m[9]) * pos[2] + Splat(m[13]);
    F4 z = Splat(m[2]) * pos[0] + Splat(m[6]) * pos[1] + Splat(m[10]) * pos[2] + Splat(m[14]);
    F4 w = Splat(m[3]) * pos[0] + Splat(m[7]) * pos[1] + Splat(m[11]) * pos[2] + Splat(m[15]);
    F4 u = (uv[0] * Splat(t.uvScale[0]) + Splat(t.uvOff[0])) * Splat(t.texW);
    F4 tv = (uv[1] * Splat(t.uvScale[1]) + Splat(t.uvOff[1])) * Splat(t.texH);
    F4 c[4];
    for (int i = 0; i < 4; ++i) c[i] = Clamp(col[i], 0.0f, 1.0f) * Splat(255.0f);
    F4 sec = Clamp(Splat(0.0f), 0.0f, 1.0f) * Splat(255.0f);
    F4 fog = Splat(1.0f);
    if (t.fog) {
      F4 d = -(Splat(vw[2]) * pos[0] + Splat(vw[5]) * pos[1] + Splat(vw[8]) * pos[2] + Splat(vw[11]));
      fog = Clamp((Splat(t.fogEnd) - d) * Splat(t.fogScale), 0.0f, 1.0f);
    }
    // Inside(): every plane's distance, less kMinW for plane 1.
    I4 out = {0, 0, 0, 0};
    for (int p = 0; p < kPlanes; ++p) {
      const float* q = s.plane[p];
      F4 dist = Splat(q[0]) * x + Splat(q[1]) * y + Splat(q[2]) * z + Splat(q[3]) * w;
      if (p == 1) dist = dist - Splat(kMinW);
      out |= dist < Splat(0.0f);
    }
    // ToScreen().
    F4 iw = Splat(1.0f) / w;
    auto sane = [](F4 f) { return Sel(f == f, Clamp(f, -16384.0f, 16384.0f), Splat(0.0f)); };
    F4 sx = sane(Splat(s.scale[0]) * x * iw + Splat(s.pos[0]) - Splat(s.offX));
    F4 sy = sane(Splat(s.scale[1]) * y * iw + Splat(s.pos[1]) - Splat(s.offY));
    F4 sz = Splat(s.scale[2]) * z * iw + Splat(s.pos[2]);
    sz = Sel(sz == sz, Clamp(sz, 0.0f, 65535.0f), Splat(0.0f));
    F4 su = u * iw, sv = tv * iw, ssec = sec * iw, sfog = fog * iw, sc[4];
    for (int i = 0; i < 4; ++i) sc[i] = c[i] * iw;
    // Across again, four fields at a time: a clip vertex, then a screen
    // vertex, then the test.
    // Each vertex kind padded to sixteen fields, so each is read back from
    // whole stores.
    const F4 fields[2][16] = {{x, y, z, w, u, tv, c[0], c[1], c[2], c[3], sec, sec, sec, fog, fog, fog},
                              {sx, sy, sz, iw, su, sv, sc[0], sc[1], sc[2], sc[3], ssec, ssec, ssec, sfog, sfog, sfog}};
    F4 rows[2][4][4];
    for (int kind = 0; kind < 2; ++kind)
      for (int g = 0; g < 4; ++g) {
        const F4* q = fields[kind] + 4 * g;
        F4 t0 = __builtin_shufflevector(q[0], q[1], 0, 4, 1, 5), t1 = __builtin_shufflevector(q[0], q[1], 2, 6, 3, 7);
        F4 t2 = __builtin_shufflevector(q[2], q[3], 0, 4, 1, 5), t3 = __builtin_shufflevector(q[2], q[3], 2, 6, 3, 7);
        rows[kind][0][g] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        rows[kind][1][g] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        rows[kind][2][g] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        rows[kind][3][g] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
      }
    static_assert(sizeof(ClipVertex) == 14 * sizeof(float) && sizeof(ScreenVertex) == 14 * sizeof(float));
    for (int j = 0; j < k; ++j) {
      std::memcpy(&clip[at + j], rows[0][j], sizeof(ClipVertex));
      std::memcpy(&screen[at + j], rows[1][j], sizeof(ScreenVertex));
      inside[at + j] = out[j] == 0;
    }
  }
}

}  // namespace ge
