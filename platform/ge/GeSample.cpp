// Texture state building and filtered sampling (see GeSample.h).
#include "platform/ge/GeSample.h"

#include <algorithm>
#include <cstring>

#include "platform/GuestMemory.h"

namespace ge {
namespace {

const uint32_t kBitsPerTexel[8] = {16, 16, 16, 32, 4, 8, 16, 32};

// Keeps float-to-int conversions defined for any coordinate a list produces.
float Bound(float c) { return c > 16777216.0f ? 16777216.0f : (c < -16777216.0f ? -16777216.0f : (c == c ? c : 0.0f)); }

// floor() of a bounded coordinate: truncation is exact there and cheaper.
int Floor(float c) {
  int t = static_cast<int>(c);
  return t - (static_cast<float>(t) > c);
}

// Byte offset of byte column xb, row y in a level.
template <bool kSwizzled>
uint32_t TexelOffset(const TexLevel& l, uint32_t xb, uint32_t y) {
  if (!kSwizzled) return y * l.pitch + xb;
  return ((y >> 3) * (l.pitch >> 4) + (xb >> 4)) * 128 + (y & 7) * 16 + (xb & 15);
}

// The engine reads a texture at its declared power-of-two size, as the
// hardware does: a picture narrower or shorter than its texture, sampled with
// wrap or filtered at an edge, reads past its own pixels into whatever follows
// in memory. That is not the game using freed memory, so in the sanitizer
// build these reads are left out of the game heap's free-block poisoning.
#ifdef VOSK_SANITIZE
#define GE_HARDWARE_READ __attribute__((no_sanitize("address")))
#else
#define GE_HARDWARE_READ
#endif

template <uint8_t kFormat, bool kSwizzled>
GE_HARDWARE_READ uint32_t FetchTexel(const SampleState& s, const TexLevel& l, uint32_t x, uint32_t y) {
  const uint8_t* d = l.data;
  switch (kFormat) {
    case 3: {
      uint32_t c;
      std::memcpy(&c, d + TexelOffset<kSwizzled>(l, x * 4, y), 4);
      return c;
    }
    case 4: {
      uint8_t b = d[TexelOffset<kSwizzled>(l, x >> 1, y)];
      return s.palette[(x & 1) ? b >> 4 : b & 15];
    }
    case 5: return s.palette[d[TexelOffset<kSwizzled>(l, x, y)]];
    case 6: {
      uint16_t h;
      std::memcpy(&h, d + TexelOffset<kSwizzled>(l, x * 2, y), 2);
      return ClutLookup(s, h);
    }
    case 7: {
      uint32_t i;
      std::memcpy(&i, d + TexelOffset<kSwizzled>(l, x * 4, y), 4);
      return ClutLookup(s, i);
    }
    default: {
      uint16_t h;
      std::memcpy(&h, d + TexelOffset<kSwizzled>(l, x * 2, y), 2);
      return Expand16(h, kFormat);
    }
  }
}

// u, v are already bounded.
template <uint8_t kFormat, bool kSwizzled>
uint32_t Bilinear(const SampleState& s, const TexLevel& l, float u, float v) {
  u -= 0.5f, v -= 0.5f;
  int x0 = Floor(u), y0 = Floor(v);
  float fu = static_cast<float>(x0), fv = static_cast<float>(y0);
  int au = static_cast<int>((u - fu) * 256.0f), av = static_cast<int>((v - fv) * 256.0f);
  uint32_t xa = WrapCoord(x0, l.w, s.clampU), xb = WrapCoord(x0 + 1, l.w, s.clampU);
  uint32_t ya = WrapCoord(y0, l.h, s.clampV), yb = WrapCoord(y0 + 1, l.h, s.clampV);
  uint32_t t00 = FetchTexel<kFormat, kSwizzled>(s, l, xa, ya), t10 = FetchTexel<kFormat, kSwizzled>(s, l, xb, ya);
  uint32_t t01 = FetchTexel<kFormat, kSwizzled>(s, l, xa, yb), t11 = FetchTexel<kFormat, kSwizzled>(s, l, xb, yb);
  // Red and blue, then green and alpha, share one 64-bit word: each 32-bit
  // lane holds at most 255 * 256 * 256, so the lanes never carry into each other.
  auto lanes = [](uint32_t t) { return (t & 0xFFu) | static_cast<uint64_t>(t & 0xFF0000u) << 16; };
  auto lerp = [&](uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    uint64_t top = a * static_cast<uint64_t>(256 - au) + b * static_cast<uint64_t>(au);
    uint64_t bot = c * static_cast<uint64_t>(256 - au) + d * static_cast<uint64_t>(au);
    uint64_t r = top * static_cast<uint64_t>(256 - av) + bot * static_cast<uint64_t>(av);
    return static_cast<uint32_t>((r >> 16) & 0xFF) | static_cast<uint32_t>((r >> 48) & 0xFF) << 16;
  };
  uint32_t rb = lerp(lanes(t00), lanes(t10), lanes(t01), lanes(t11));
  uint32_t ga = lerp(lanes(t00 >> 8), lanes(t10 >> 8), lanes(t01 >> 8), lanes(t11 >> 8));
  return rb | ga << 8;
}

template <uint8_t kFormat, bool kSwizzled, bool kLinear>
void SampleLevel(const SampleState& s, const TexLevel& l, int n, const float* u, const float* v, uint32_t* out) {
  for (int i = 0; i < n; ++i) {
    float lu = Bound(u[i] * l.scaleU), lv = Bound(v[i] * l.scaleV);
    if (kLinear) {
      out[i] = Bilinear<kFormat, kSwizzled>(s, l, lu, lv);
    } else {
      uint32_t x = WrapCoord(Floor(lu), l.w, s.clampU);
      uint32_t y = WrapCoord(Floor(lv), l.h, s.clampV);
      out[i] = FetchTexel<kFormat, kSwizzled>(s, l, x, y);
    }
  }
}

// The bilinear weights of a sample as Bilinear computes them: with both at
// zero the result is the texel at (x0, y0) alone.
template <bool kLinear>
bool CentreTexel(float c, int& t) {
  if (!kLinear) {
    t = Floor(c);
    return true;
  }
  c -= 0.5f;
  t = Floor(c);
  return static_cast<int>((c - static_cast<float>(t)) * 256.0f) == 0;
}

template <uint8_t kFormat, bool kSwizzled>
void FetchRowOf(const SampleState& s, const TexLevel& l, int n, const uint32_t* xs, uint32_t y, uint32_t* out) {
  for (int i = 0; i < n; ++i) out[i] = FetchTexel<kFormat, kSwizzled>(s, l, xs[i], y);
}

// x / 255 for 0 <= x < 65535, without a division.
inline int Div255(int x) { return (x + 1 + (x >> 8)) >> 8; }

template <uint8_t kFunc>
void TexFunc(const SampleState& s, int n, const uint32_t* t, int (*cs)[4]) {
  for (int j = 0; j < n; ++j) {
    int* c = cs[j];
    int tc[4] = {static_cast<int>(t[j] & 255), static_cast<int>((t[j] >> 8) & 255),
                 static_cast<int>((t[j] >> 16) & 255), static_cast<int>(t[j] >> 24)};
    int ta = s.useAlpha ? tc[3] : 255;
    switch (kFunc) {
      case 0:
        for (int i = 0; i < 3; ++i) c[i] = Div255(c[i] * tc[i] + 127);
        c[3] = Div255(c[3] * ta + 127);
        break;
      case 1:
        for (int i = 0; i < 3; ++i) c[i] = Div255(c[i] * (255 - ta) + tc[i] * ta + 127);
        break;
      case 2:
        for (int i = 0; i < 3; ++i) c[i] = Div255(c[i] * (255 - tc[i]) + s.env[i] * tc[i] + 127);
        c[3] = Div255(c[3] * ta + 127);
        break;
      case 3:
        for (int i = 0; i < 3; ++i) c[i] = tc[i];
        if (s.useAlpha) c[3] = tc[3];
        break;
      default:
        for (int i = 0; i < 3; ++i) c[i] += tc[i];
        c[3] = Div255(c[3] * ta + 127);
        break;
    }
    if (s.doubleColor)
      for (int i = 0; i < 3; ++i) c[i] *= 2;
    for (int i = 0; i < 3; ++i) c[i] = c[i] > 255 ? 255 : c[i];
  }
}

using LevelSampler = void (*)(const SampleState&, const TexLevel&, int, const float*, const float*, uint32_t*);

template <bool kSwizzled, bool kLinear>
constexpr LevelSampler kByFormat[8] = {
    SampleLevel<0, kSwizzled, kLinear>, SampleLevel<1, kSwizzled, kLinear>, SampleLevel<2, kSwizzled, kLinear>,
    SampleLevel<3, kSwizzled, kLinear>, SampleLevel<4, kSwizzled, kLinear>, SampleLevel<5, kSwizzled, kLinear>,
    SampleLevel<6, kSwizzled, kLinear>, SampleLevel<7, kSwizzled, kLinear>};

using RowFetcher = void (*)(const SampleState&, const TexLevel&, int, const uint32_t*, uint32_t, uint32_t*);

template <bool kSwizzled>
constexpr RowFetcher kRowByFormat[8] = {FetchRowOf<0, kSwizzled>, FetchRowOf<1, kSwizzled>, FetchRowOf<2, kSwizzled>,
                                        FetchRowOf<3, kSwizzled>, FetchRowOf<4, kSwizzled>, FetchRowOf<5, kSwizzled>,
                                        FetchRowOf<6, kSwizzled>, FetchRowOf<7, kSwizzled>};

// A palette load or mode change marks the sampler dirty, often with the same
// palette again: it is decoded only when what it decodes from differs.
void DecodePalette(SampleState& s) {
  const uint8_t mode[4] = {s.clutFmt, s.clutShift, s.clutMask, s.clutStart};
  if (s.paletteValid && std::memcmp(mode, s.paletteMode, sizeof mode) == 0 &&
      std::memcmp(s.clut, s.paletteSource, sizeof s.paletteSource) == 0)
    return;
  for (uint32_t i = 0; i < 256; ++i) s.palette[i] = ClutLookup(s, i);
  std::memcpy(s.paletteMode, mode, sizeof mode);
  std::memcpy(s.paletteSource, s.clut, sizeof s.paletteSource);
  s.paletteValid = true;
}

}  // namespace

bool BuildSampleState(const Regs& r, SampleState& s) {
  s.on = r.cmd[kTextureOn] & 1;
  uint32_t mode = r.cmd[kTexMode];
  s.swizzled = mode & 1;
  s.levels = static_cast<uint8_t>(((mode >> 16) & 7) + 1);
  s.format = r.cmd[kTexFormat] & 7;
  s.clut = r.clut;
  uint32_t cm = r.cmd[kClutMode];
  s.clutFmt = cm & 3, s.clutShift = (cm >> 2) & 31, s.clutMask = (cm >> 8) & 255, s.clutStart = (cm >> 16) & 31;
  uint32_t filter = r.cmd[kTexFilter];
  s.minFilter = filter & 7;
  s.magLinear = (filter >> 8) & 1;
  s.clampU = r.cmd[kTexWrap] & 1;
  s.clampV = (r.cmd[kTexWrap] >> 8) & 1;
  s.levelMode = r.cmd[kTexLevel] & 3;
  s.bias = static_cast<int8_t>((r.cmd[kTexLevel] >> 16) & 255) / 16.0f;
  s.slope = ArgFloat(r.cmd[kTexSlope]);
  uint32_t tf = r.cmd[kTexFunc];
  s.func = tf & 7;
  if (s.func > 4) s.func = 0;
  s.useAlpha = (tf >> 8) & 1;
  s.doubleColor = (tf >> 16) & 1;
  for (int i = 0; i < 3; ++i) s.env[i] = (r.cmd[kTexEnv] >> (8 * i)) & 255;
  if (!s.on) return true;
  if (s.format == 4 || s.format == 5) DecodePalette(s);
  uint32_t bits = kBitsPerTexel[s.format];
  float w0 = 1, h0 = 1;
  for (int l = 0; l < s.levels; ++l) {
    TexLevel& lv = s.level[l];
    uint32_t tsize = r.cmd[kTsize0 + l];
    lv.w = 1u << std::min(tsize & 15u, 9u);
    lv.h = 1u << std::min((tsize >> 8) & 15u, 9u);
    if (l == 0) w0 = static_cast<float>(lv.w), h0 = static_cast<float>(lv.h);
    lv.scaleU = static_cast<float>(lv.w) / w0;
    lv.scaleV = static_cast<float>(lv.h) / h0;
    uint32_t tbw = r.cmd[kTbw0 + l];
    uint32_t stride = tbw & 0xFFFF;
    if (stride == 0) stride = lv.w;
    // Rows are addressed by the buffer width alone: a 480-texel-wide picture
    // in a 512-texel texture keeps its 480-texel rows.
    lv.pitch = stride * bits / 8;
    if (lv.pitch == 0) lv.pitch = 1;
    if (s.swizzled) lv.pitch = (lv.pitch + 15) & ~15u;
    uint32_t addr = (r.cmd[kTbp0 + l] & 0xFFFFFF) | (tbw & 0x0F0000) << 8;
    uint32_t rows = s.swizzled ? (lv.h + 7) & ~7u : lv.h;
    uint32_t bytes = lv.pitch * rows;
    if (!guest::IsValid(addr, bytes)) {
      s.on = false;
      return false;
    }
    lv.data = static_cast<const uint8_t*>(guest::FromGuestRaw(addr, bytes));
    lv.addr = addr, lv.bytes = bytes;
  }
  return true;
}

LevelChoice ChooseLevel(const SampleState& s, float lod) {
  LevelChoice c;
  c.linear = s.magLinear;
  if (lod > 0.0f) {
    c.linear = s.minFilter & 1;
    // Compared as a float first: a huge or infinite lod has no int value.
    if (s.minFilter >= 4) c.level = lod + 0.5f >= s.levels - 1 ? s.levels - 1 : static_cast<int>(lod + 0.5f);
  }
  return c;
}

void SampleSpan(const SampleState& s, LevelChoice lc, int n, const float* u, const float* v, uint32_t* out) {
  const LevelSampler* fns = s.swizzled ? (lc.linear ? kByFormat<true, true> : kByFormat<true, false>)
                                       : (lc.linear ? kByFormat<false, true> : kByFormat<false, false>);
  fns[s.format & 7](s, s.level[lc.level], n, u, v, out);
}

bool CentreColumns(const SampleState& s, LevelChoice lc, int n, const float* u, uint32_t* xs) {
  const TexLevel& l = s.level[lc.level];
  for (int i = 0; i < n; ++i) {
    int t;
    if (!(lc.linear ? CentreTexel<true>(Bound(u[i] * l.scaleU), t) : CentreTexel<false>(Bound(u[i] * l.scaleU), t)))
      return false;
    xs[i] = WrapCoord(t, l.w, s.clampU);
  }
  return true;
}

bool CentreRow(const SampleState& s, LevelChoice lc, float v, uint32_t* y) {
  const TexLevel& l = s.level[lc.level];
  int t;
  if (!(lc.linear ? CentreTexel<true>(Bound(v * l.scaleV), t) : CentreTexel<false>(Bound(v * l.scaleV), t)))
    return false;
  *y = WrapCoord(t, l.h, s.clampV);
  return true;
}

void FetchRow(const SampleState& s, LevelChoice lc, int n, const uint32_t* xs, uint32_t y, uint32_t* out) {
  (s.swizzled ? kRowByFormat<true> : kRowByFormat<false>)[s.format & 7](s, s.level[lc.level], n, xs, y, out);
}

void ApplyTexFunc(const SampleState& s, int n, const uint32_t* t, int (*c)[4]) {
  switch (s.func) {
    case 0: TexFunc<0>(s, n, t, c); break;
    case 1: TexFunc<1>(s, n, t, c); break;
    case 2: TexFunc<2>(s, n, t, c); break;
    case 3: TexFunc<3>(s, n, t, c); break;
    default: TexFunc<4>(s, n, t, c); break;
  }
}

}  // namespace ge
