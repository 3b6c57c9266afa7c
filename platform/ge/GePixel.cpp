// The pixel pipeline (see GePixel.h). Destination alpha holds the stencil:
// with the stencil test off a fragment writes its own alpha there.
#include "platform/ge/GePixel.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/GuestMemory.h"

namespace ge {

namespace {

// True when Compare(func, v & mask, ref & mask) holds for every v.
bool AlwaysPasses(uint8_t func, int ref, int mask) {
  int b = ref & mask;
  switch (func & 7) {
    case 1: return true;
    case 2: return mask == 0;   // 0 == 0
    case 5: return b == mask;   // v & mask never exceeds mask
    case 7: return b == 0;
    default: return false;
  }
}

void Simplify(PixelState& s) {
  if (s.clearMode) return;
  if (s.alphaTest && AlwaysPasses(s.atFunc, s.atRef, s.atMask)) s.alphaTest = false;
  if (s.colorTest && (s.ctFunc == 1 || (s.ctFunc == 2 && s.ctMask == 0))) s.colorTest = false;
  // Without a depth write the test is all the depth stage does.
  if (s.depthTest && s.zFunc == 1 && !s.depthWrite) s.depthTest = false;
  if (s.blend) {
    // Fixed factors white and black: (c * 255 + d * 0 + 127) / 255 is c,
    // and its mirror is d, which is the colour kept by a mask.
    auto white = [](const int f[3]) { return f[0] == 255 && f[1] == 255 && f[2] == 255; };
    auto black = [](const int f[3]) { return f[0] == 0 && f[1] == 0 && f[2] == 0; };
    bool fixS = s.srcFactor >= 10, fixD = s.dstFactor >= 10;
    bool adds = s.blendOp == 0 || s.blendOp >= 6;
    bool copy = fixS && fixD && white(s.fixA) && black(s.fixB) && (adds || s.blendOp == 1);
    bool keep = fixS && fixD && black(s.fixA) && white(s.fixB) && (adds || s.blendOp == 2);
    if (copy || keep) s.blend = false;
    if (keep) s.writeMask &= 0xFF000000u;
  }
  // Blending and fog change only the colour channels.
  if ((s.writeMask & 0xFFFFFF) == 0) s.blend = false, s.fog = false;
}

// No test can reject a fragment and nothing but the colour is written: the
// state of most full-screen layers and sprites.
bool Plain(const PixelState& s) {
  return !s.logicOp && (s.through || (s.zMin == 0 && s.zMax == 65535)) && !s.colorTest && !s.alphaTest && !s.stencilTest &&
         !s.depthTest;
}

PixelPath Path(const PixelState& s) {
  if (s.clearMode) return PixelPath::kClear;
  bool srcAlpha = SourceAlphaBlend(s);
  if (s.fbFormat == 3 && (srcAlpha || !s.blend) && Plain(s))
    return srcAlpha ? PixelPath::kPlainSrcAlpha : PixelPath::kPlain;
  return srcAlpha ? PixelPath::kSrcAlpha : PixelPath::kGeneral;
}

}  // namespace

bool BuildPixelState(const Regs& r, bool through, bool texture, PixelState& s) {
  s.through = through;
  s.fbFormat = r.cmd[kPsm] & 3;
  s.fbStride = std::max<uint32_t>(r.cmd[kFbw] & 0x7FF, 1);
  s.zbStride = std::max<uint32_t>(r.cmd[kZbw] & 0x7FF, 1);
  uint32_t bpp = s.fbFormat == 3 ? 4 : 2;
  // Buffers start on a pixel boundary, so pixel stores are aligned whatever
  // a damaged list asks for.
  uint32_t fbOff = r.cmd[kFbp] & (guest::kVramSize - 1) & ~(bpp - 1);
  uint32_t zbOff = r.cmd[kZbp] & (guest::kVramSize - 1) & ~1u;
  uint32_t fbRows = (guest::kVramSize - fbOff) / (s.fbStride * bpp);
  uint32_t zbRows = (guest::kVramSize - zbOff) / (s.zbStride * 2);
  s.fb = guest::VramBase() + fbOff;
  s.zb = guest::VramBase() + zbOff;
  s.x0 = r.cmd[kScissor0] & 0x3FF, s.y0 = (r.cmd[kScissor0] >> 10) & 0x3FF;
  s.x1 = r.cmd[kScissor1] & 0x3FF, s.y1 = (r.cmd[kScissor1] >> 10) & 0x3FF;
  s.x1 = std::min<int>(s.x1, static_cast<int>(std::min(s.fbStride, s.zbStride)) - 1);
  s.y1 = std::min<int>(s.y1, static_cast<int>(std::min(fbRows, zbRows)) - 1);

  uint32_t cm = r.cmd[kClearMode];
  s.clearMode = cm & 1;
  s.clearColor = (cm >> 8) & 1, s.clearAlpha = (cm >> 9) & 1, s.clearDepth = (cm >> 10) & 1;
  s.colorTest = r.cmd[kColorTestOn] & 1;
  s.ctFunc = r.cmd[kColorTest] & 3;
  s.ctRef = r.cmd[kColorRef] & 0xFFFFFF, s.ctMask = r.cmd[kColorMask] & 0xFFFFFF;
  s.alphaTest = r.cmd[kAlphaTestOn] & 1;
  uint32_t at = r.cmd[kAlphaTest];
  s.atFunc = at & 7, s.atRef = (at >> 8) & 255, s.atMask = (at >> 16) & 255;
  s.stencilTest = (r.cmd[kStencilTestOn] & 1) && s.fbFormat != 0;
  uint32_t st = r.cmd[kStencilTest];
  s.stFunc = st & 7, s.stRef = (st >> 8) & 255, s.stMask = (st >> 16) & 255;
  uint32_t so = r.cmd[kStencilOp];
  s.opFail = so & 7, s.opZFail = (so >> 8) & 7, s.opPass = (so >> 16) & 7;
  s.depthTest = r.cmd[kDepthTestOn] & 1;
  s.depthWrite = s.depthTest && !(r.cmd[kDepthMask] & 1);
  s.zFunc = r.cmd[kDepthFunc] & 7;
  uint16_t a = r.cmd[kDepthMin] & 0xFFFF, b = r.cmd[kDepthMax] & 0xFFFF;
  s.zMin = std::min(a, b), s.zMax = std::max(a, b);
  s.blend = r.cmd[kBlendOn] & 1;
  uint32_t bm = r.cmd[kBlendMode];
  s.srcFactor = bm & 15, s.dstFactor = (bm >> 4) & 15, s.blendOp = (bm >> 8) & 7;
  for (int i = 0; i < 3; ++i) {
    s.fixA[i] = (r.cmd[kBlendFixA] >> (8 * i)) & 255;
    s.fixB[i] = (r.cmd[kBlendFixB] >> (8 * i)) & 255;
    s.fogColor[i] = (r.cmd[kFogColor] >> (8 * i)) & 255;
  }
  s.writeMask = ~((r.cmd[kPixelMaskRgb] & 0xFFFFFF) | (r.cmd[kPixelMaskA] & 255) << 24);
  s.fog = (r.cmd[kFogOn] & 1) && !through;
  s.texture = texture;
  s.separateSpecular = (r.cmd[kLightModel] & 1) && (r.cmd[kLightingOn] & 1) && !through;
  s.flat = !(r.cmd[kShade] & 1);
  s.dither = (r.cmd[kDitherOn] & 1) && s.fbFormat != 3;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      // Four signed 4-bit entries a row, column 0 lowest.
      int v = static_cast<int>((r.cmd[kDither0 + row] >> (4 * col)) & 15);
      s.ditherAt[row][col] = static_cast<int8_t>(v >= 8 ? v - 16 : v);
    }
  s.logicOp = r.cmd[kLogicOpOn] & 1;
  s.logicFunc = r.cmd[kLogicOp] & 15;
  // The operation takes blending's place; copy is then what a fragment
  // does with neither.
  if (s.logicOp) s.blend = false;
  if (s.logicOp && s.logicFunc == 3) s.logicOp = false;
  Simplify(s);
  s.path = Path(s);
  return fbRows > 0 && zbRows > 0;
}

namespace {

// Blend factors of the three colour channels.
[[gnu::always_inline]] inline void Factors(uint8_t f, bool isSrc, const int s[4], const int d[4], const int fix[3],
                                           int out[3]) {
  const int* other = isSrc ? d : s;
  int k;
  switch (f) {
    case 0:
      for (int i = 0; i < 3; ++i) out[i] = other[i];
      return;
    case 1:
      for (int i = 0; i < 3; ++i) out[i] = 255 - other[i];
      return;
    case 2: k = s[3]; break;
    case 3: k = 255 - s[3]; break;
    case 4: k = d[3]; break;
    case 5: k = 255 - d[3]; break;
    case 6: k = std::min(2 * s[3], 510); break;
    case 7: k = std::max(255 - 2 * s[3], 0); break;
    case 8: k = std::min(2 * d[3], 510); break;
    case 9: k = std::max(255 - 2 * d[3], 0); break;
    default:
      for (int i = 0; i < 3; ++i) out[i] = fix[i];
      return;
  }
  out[0] = out[1] = out[2] = k;
}

uint32_t LogicOp(uint8_t func, uint32_t s, uint32_t d) {
  switch (func & 15) {
    case 0: return 0;
    case 1: return s & d;
    case 2: return s & ~d;
    case 4: return ~s & d;
    case 5: return d;
    case 6: return s ^ d;
    case 7: return s | d;
    case 8: return ~(s | d);
    case 9: return ~(s ^ d);
    case 10: return ~d;
    case 11: return s | ~d;
    case 12: return ~s;
    case 13: return ~s | d;
    case 14: return ~(s & d);
    case 15: return 0xFFFFFFFFu;
    default: return s;
  }
}

// The channels of an ABGR colour moved by a signed offset, each held to 0..255.
uint32_t Dithered(uint32_t rgb, int offset) {
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    int c = static_cast<int>((rgb >> (8 * i)) & 255) + offset;
    out |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << (8 * i);
  }
  return out;
}

int StencilOp(uint8_t op, int cur, int ref) {
  switch (op & 7) {
    case 1: return 0;
    case 2: return ref;
    case 3: return 255 - cur;
    case 4: return std::min(cur + 1, 255);
    case 5: return std::max(cur - 1, 0);
    default: return cur;
  }
}

// Target access within one row; k8888 is the format decision made per span.
template <bool k8888>
uint32_t Read(const PixelState& s, uint8_t* row, int x) {
  if (k8888) {
    uint32_t c;
    std::memcpy(&c, row + static_cast<size_t>(x) * 4, 4);
    return c;
  }
  uint16_t h;
  std::memcpy(&h, row + static_cast<size_t>(x) * 2, 2);
  return Expand16(h, s.fbFormat);
}

template <bool k8888>
void Write(const PixelState& s, uint8_t* row, int x, uint32_t c) {
  if (k8888) {
    std::memcpy(row + static_cast<size_t>(x) * 4, &c, 4);
    return;
  }
  uint32_t r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255, a = c >> 24;
  uint16_t h;
  switch (s.fbFormat) {
    case 0: h = static_cast<uint16_t>(r >> 3 | (g >> 2) << 5 | (b >> 3) << 11); break;
    case 1: h = static_cast<uint16_t>(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15); break;
    default: h = static_cast<uint16_t>(r >> 4 | (g >> 4) << 4 | (b >> 4) << 8 | (a >> 4) << 12); break;
  }
  std::memcpy(row + static_cast<size_t>(x) * 2, &h, 2);
}

template <bool k8888>
void ClearPixel(const PixelState& s, uint8_t* row, int x, uint16_t* zp, int z, uint32_t src) {
  uint32_t keep = 0;
  if (!s.clearColor) keep |= 0xFFFFFF;
  if (!s.clearAlpha) keep |= 0xFF000000;
  if (keep != 0xFFFFFFFF) {
    uint32_t dst = keep ? Read<k8888>(s, row, x) : 0;
    Write<k8888>(s, row, x, (dst & keep) | (src & ~keep));
  }
  if (s.clearDepth) *zp = static_cast<uint16_t>(z);
}

// (s * a + d * (255 - a) + 127) / 255 per colour channel, a the source
// alpha. The channels sit in 16-bit lanes of one word: each lane stays below
// 65536, so one multiply per factor serves all three.
[[gnu::always_inline]] inline uint32_t BlendSrcAlpha(uint32_t src, uint32_t dst) {
  auto lanes = [](uint32_t c) {
    return (c & 0xFFu) | static_cast<uint64_t>(c & 0xFF00u) << 8 | static_cast<uint64_t>(c & 0xFF0000u) << 16;
  };
  uint64_t a = src >> 24;
  uint64_t x = lanes(src) * a + lanes(dst) * (255 - a) + 0x007F007F007Full;
  // x / 255 as (x + 1 + (x >> 8)) >> 8, exact below 65535, in every lane.
  uint64_t q = (x + 0x000100010001ull + ((x >> 8) & 0x00FF00FF00FFull)) >> 8;
  return static_cast<uint32_t>((q & 0xFF) | (q >> 8 & 0xFF00) | (q >> 16 & 0xFF0000));
}

// One fragment at x of row, its depth at zp. kOp is the blend operation, or
// -1 with blending off, and kSrcAlpha the common factor pair (source alpha,
// one minus source alpha): the per-primitive choices the per-pixel loop
// should not have to make.
template <bool k8888, int kOp, bool kSrcAlpha>
[[gnu::always_inline]] inline void Pixel(const PixelState& s, uint8_t* row, uint16_t* zp, int x, int y, uint32_t col,
                                         int z) {
  if (!s.through && (z < s.zMin || z > s.zMax)) return;
  int c[4] = {static_cast<int>(col & 255), static_cast<int>((col >> 8) & 255), static_cast<int>((col >> 16) & 255),
              static_cast<int>(col >> 24)};
  if (s.colorTest && s.ctFunc != 1) {
    uint32_t rgb = col & 0xFFFFFF & s.ctMask;
    bool eq = rgb == (s.ctRef & s.ctMask);
    if (s.ctFunc == 0 || (s.ctFunc == 2 && !eq) || (s.ctFunc == 3 && eq)) return;
  }
  if (s.alphaTest && !Compare(s.atFunc, c[3] & s.atMask, s.atRef & s.atMask)) return;

  uint32_t dst = Read<k8888>(s, row, x);
  int stencil = static_cast<int>(dst >> 24);
  int newStencil = c[3];
  if (s.stencilTest) {
    newStencil = stencil;
    if (!Compare(s.stFunc, s.stRef & s.stMask, stencil & s.stMask)) {
      newStencil = StencilOp(s.opFail, stencil, s.stRef);
      uint32_t m = s.writeMask & 0xFF000000;
      Write<k8888>(s, row, x, (dst & ~m) | (static_cast<uint32_t>(newStencil) << 24 & m));
      return;
    }
  }
  if (s.depthTest && !Compare(s.zFunc, z, *zp)) {
    if (s.stencilTest) {
      newStencil = StencilOp(s.opZFail, stencil, s.stRef);
      uint32_t m = s.writeMask & 0xFF000000;
      Write<k8888>(s, row, x, (dst & ~m) | (static_cast<uint32_t>(newStencil) << 24 & m));
    }
    return;
  }
  if (s.stencilTest) newStencil = StencilOp(s.opPass, stencil, s.stRef);
  if (s.depthWrite) *zp = static_cast<uint16_t>(z);

  uint32_t rgb = col & 0xFFFFFF;
  if (kSrcAlpha) {
    rgb = BlendSrcAlpha(col, dst);
  } else if (kOp >= 0) {
    int d[4] = {static_cast<int>(dst & 255), static_cast<int>((dst >> 8) & 255),
                static_cast<int>((dst >> 16) & 255), stencil};
    int sf[3], df[3], out[3];
    if (kOp <= 2) {
      Factors(s.srcFactor, true, c, d, s.fixA, sf);
      Factors(s.dstFactor, false, c, d, s.fixB, df);
    }
    for (int i = 0; i < 3; ++i) {
      int v;
      switch (kOp) {
        case 1: v = (c[i] * sf[i] - d[i] * df[i] + 127) / 255; break;
        case 2: v = (d[i] * df[i] - c[i] * sf[i] + 127) / 255; break;
        case 3: v = std::min(c[i], d[i]); break;
        case 4: v = std::max(c[i], d[i]); break;
        case 5: v = std::abs(c[i] - d[i]); break;
        // Never negative: an unsigned division is cheaper and the same.
        default: v = static_cast<int>(static_cast<uint32_t>(c[i] * sf[i] + d[i] * df[i] + 127) / 255u); break;
      }
      out[i] = std::clamp(v, 0, 255);
    }
    rgb = static_cast<uint32_t>(out[0]) | out[1] << 8 | out[2] << 16;
  }
  // Dithering then the logic operation: both work on the colour channels
  // only, and on a 16-bit target the bitwise result of the 8-bit channels
  // keeps in its top bits what the stored bits would give.
  if (s.dither) rgb = Dithered(rgb, s.ditherAt[y & 3][x & 3]);
  if (s.logicOp) rgb = LogicOp(s.logicFunc, rgb, dst) & 0xFFFFFF;
  uint32_t src = rgb | static_cast<uint32_t>(newStencil & 255) << 24;
  Write<k8888>(s, row, x, (dst & ~s.writeMask) | (src & s.writeMask));
}

template <bool k8888, int kOp, bool kSrcAlpha>
void Pixels(const PixelState& s, uint8_t* row, uint16_t* zrow, int x0, int y, int n, const uint32_t* color,
            const uint16_t* zs) {
  for (int j = 0; j < n; ++j) Pixel<k8888, kOp, kSrcAlpha>(s, row, zrow + x0 + j, x0 + j, y, color[j], zs[j]);
}

// Pixel() for a plain state on an 8888 target: the fragment's alpha goes to
// the stencil, as there.
template <bool kSrcAlpha>
[[gnu::always_inline]] inline void PlainPixel(uint32_t mask, uint32_t* px, uint32_t col) {
  uint32_t dst;
  std::memcpy(&dst, px, 4);
  uint32_t src = kSrcAlpha ? BlendSrcAlpha(col, dst) | (col & 0xFF000000u) : col;
  uint32_t out = (dst & ~mask) | (src & mask);
  std::memcpy(px, &out, 4);
}

// PlainPixel() along a row.
template <bool kSrcAlpha>
void PlainPixels(const PixelState& s, uint8_t* row, int x0, int n, const uint32_t* color) {
  uint32_t mask = s.writeMask;
  auto* px = reinterpret_cast<uint32_t*>(row) + x0;
  int j = 0;
#if defined(__SSE2__)
  // Four pixels a step, the same sums as BlendSrcAlpha in 16-bit lanes.
  const __m128i keep = _mm_set1_epi32(static_cast<int>(~mask)), put = _mm_set1_epi32(static_cast<int>(mask));
  for (; j + 4 <= n; j += 4) {
    __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color + j));
    __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + j));
    if (kSrcAlpha) {
      const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
      const __m128i k127 = _mm_set1_epi16(127), k1 = _mm_set1_epi16(1);
      auto half = [&](__m128i s, __m128i d) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(k255, a))), k127);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, k1), _mm_srli_epi16(x, 8)), 8);
      };
      __m128i lo = half(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
      __m128i hi = half(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
      const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      src = _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)), _mm_and_si128(alpha, src));
    }
    __m128i out = _mm_or_si128(_mm_and_si128(dst, keep), _mm_and_si128(src, put));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + j), out);
  }
#endif
  for (; j < n; ++j) PlainPixel<kSrcAlpha>(mask, px + j, color[j]);
}

using PixelsFn = void (*)(const PixelState&, uint8_t*, uint16_t*, int, int, int, const uint32_t*, const uint16_t*);

template <bool k8888>
constexpr PixelsFn kByOp[9] = {Pixels<k8888, -1, false>, Pixels<k8888, 0, false>, Pixels<k8888, 1, false>,
                               Pixels<k8888, 2, false>,  Pixels<k8888, 3, false>, Pixels<k8888, 4, false>,
                               Pixels<k8888, 5, false>,  Pixels<k8888, 0, false>, Pixels<k8888, 0, false>};

template <bool k8888>
void Span(const PixelState& s, int x, int y, int n, const uint32_t* color, const uint16_t* z) {
  uint8_t* row = s.fb + static_cast<size_t>(y) * s.fbStride * (k8888 ? 4 : 2);
  uint16_t* zrow = reinterpret_cast<uint16_t*>(s.zb) + static_cast<size_t>(y) * s.zbStride;
  switch (s.path) {
    case PixelPath::kClear:
      for (int i = 0; i < n; ++i) ClearPixel<k8888>(s, row, x + i, zrow + x + i, z[i], color[i]);
      return;
    case PixelPath::kPlain:
      if (k8888) return PlainPixels<false>(s, row, x, n, color);
      break;
    case PixelPath::kPlainSrcAlpha:
      if (k8888) return PlainPixels<true>(s, row, x, n, color);
      break;
    case PixelPath::kSrcAlpha:
      return Pixels<k8888, 0, true>(s, row, zrow, x, y, n, color, z);
    case PixelPath::kGeneral:
      break;
  }
  kByOp<k8888>[s.blend ? s.blendOp + 1 : 0](s, row, zrow, x, y, n, color, z);
}

template <bool k8888>
uint8_t* RowAt(const PixelState& s, int y) {
  return s.fb + static_cast<size_t>(y) * s.fbStride * (k8888 ? 4 : 2);
}
inline uint16_t* DepthRowAt(const PixelState& s, int y) {
  return reinterpret_cast<uint16_t*>(s.zb) + static_cast<size_t>(y) * s.zbStride;
}

using PixelsAtFn = void (*)(const PixelState&, int, const int*, const int*, const uint32_t*, const uint16_t*);

// Pixel() of each fragment in turn, each on a row of its own.
template <bool k8888, int kOp, bool kSrcAlpha>
void PixelsAt(const PixelState& s, int n, const int* xs, const int* ys, const uint32_t* color, const uint16_t* zs) {
  for (int j = 0; j < n; ++j) {
    const int x = xs[j], y = ys[j];
    Pixel<k8888, kOp, kSrcAlpha>(s, RowAt<k8888>(s, y), DepthRowAt(s, y) + x, x, y, color[j], zs[j]);
  }
}

template <bool k8888>
constexpr PixelsAtFn kAtByOp[9] = {PixelsAt<k8888, -1, false>, PixelsAt<k8888, 0, false>, PixelsAt<k8888, 1, false>,
                                   PixelsAt<k8888, 2, false>,  PixelsAt<k8888, 3, false>, PixelsAt<k8888, 4, false>,
                                   PixelsAt<k8888, 5, false>,  PixelsAt<k8888, 0, false>, PixelsAt<k8888, 0, false>};

// Span() of one fragment at a time, the path chosen once for them all.
template <bool k8888>
void SpanAt(const PixelState& s, int n, const int* xs, const int* ys, const uint32_t* color, const uint16_t* z) {
  switch (s.path) {
    case PixelPath::kClear:
      for (int j = 0; j < n; ++j)
        ClearPixel<k8888>(s, RowAt<k8888>(s, ys[j]), xs[j], DepthRowAt(s, ys[j]) + xs[j], z[j], color[j]);
      return;
    case PixelPath::kPlain:
    case PixelPath::kPlainSrcAlpha:
      if (k8888) {
        auto each = [&]<bool kSrcAlpha>() {
          for (int j = 0; j < n; ++j)
            PlainPixel<kSrcAlpha>(s.writeMask, reinterpret_cast<uint32_t*>(RowAt<true>(s, ys[j])) + xs[j], color[j]);
        };
        if (s.path == PixelPath::kPlainSrcAlpha)
          each.template operator()<true>();
        else
          each.template operator()<false>();
        return;
      }
      break;
    case PixelPath::kSrcAlpha:
      return PixelsAt<k8888, 0, true>(s, n, xs, ys, color, z);
    case PixelPath::kGeneral:
      break;
  }
  kAtByOp<k8888>[s.blend ? s.blendOp + 1 : 0](s, n, xs, ys, color, z);
}

}  // namespace

void DrawSpan(const PixelState& s, int x, int y, int n, const uint32_t* color, const uint16_t* z) {
  if (s.fbFormat == 3)
    Span<true>(s, x, y, n, color, z);
  else
    Span<false>(s, x, y, n, color, z);
}

void DrawPixels(const PixelState& s, int n, const int* xs, const int* ys, const uint32_t* color, const uint16_t* z) {
  if (s.fbFormat == 3)
    SpanAt<true>(s, n, xs, ys, color, z);
  else
    SpanAt<false>(s, n, xs, ys, color, z);
}

}  // namespace ge
