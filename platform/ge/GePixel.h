// The pixel pipeline: scissor, depth bounds, colour/alpha/stencil/depth
// tests, blending, masks and the write into an 8888 or 16-bit target.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/ge/GeRegs.h"
#include "platform/ge/GeSample.h"

namespace ge {

// The loop DrawSpan runs a state's fragments through, chosen when the state
// is built.
enum class PixelPath : uint8_t {
  kClear,          // clear mode
  kPlain,          // 8888, nothing can reject a fragment, blending off
  kPlainSrcAlpha,  // the same with source-alpha blending
  kSrcAlpha,       // the tests, with source-alpha blending
  kGeneral,        // the tests, with blending off or any other blend
};

struct PixelState {
  uint8_t* fb = nullptr;     // host pointer of the colour buffer (guest VRAM)
  uint32_t fbStride = 512;   // pixels
  uint8_t fbFormat = 3;      // 0 565, 1 5551, 2 4444, 3 8888
  uint8_t* zb = nullptr;     // 16-bit depth buffer
  uint32_t zbStride = 512;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive drawable rectangle (scissor within the buffers)
  bool clearMode = false, clearColor = false, clearAlpha = false, clearDepth = false;
  bool through = false;
  bool colorTest = false;
  uint8_t ctFunc = 0;
  uint32_t ctRef = 0, ctMask = 0;
  bool alphaTest = false;
  uint8_t atFunc = 0, atRef = 0, atMask = 0;
  bool stencilTest = false;
  uint8_t stFunc = 0, stRef = 0, stMask = 0, opFail = 0, opZFail = 0, opPass = 0;
  bool depthTest = false, depthWrite = false;
  uint8_t zFunc = 0;
  uint16_t zMin = 0, zMax = 65535;
  bool blend = false;
  uint8_t srcFactor = 0, dstFactor = 0, blendOp = 0;
  int fixA[3] = {0, 0, 0}, fixB[3] = {0, 0, 0};
  uint32_t writeMask = 0xFFFFFFFF;  // ABGR bits that may be written
  // Ordered dithering before a 16-bit target keeps its bits: the offset
  // added to each colour channel at (x & 3, y & 3).
  bool dither = false;
  int8_t ditherAt[4][4] = {};
  // A logic operation in place of blending: 0 clear, 1 and, 2 and reverse,
  // 3 copy, 4 and inverted, 5 no-op, 6 xor, 7 or, 8 nor, 9 equivalent,
  // 10 invert, 11 or reverse, 12 copy inverted, 13 or inverted, 14 nand, 15 set.
  bool logicOp = false;
  uint8_t logicFunc = 3;
  bool fog = false;
  int fogColor[3] = {0, 0, 0};
  bool texture = false;
  bool separateSpecular = false;
  bool flat = false;
  PixelPath path = PixelPath::kGeneral;
};

// Adds the source and destination colours in proportion source alpha and
// one minus source alpha: the blend the wide paths do.
inline bool SourceAlphaBlend(const PixelState& s) {
  return s.blend && (s.blendOp == 0 || s.blendOp >= 6) && s.srcFactor == 2 && s.dstFactor == 3;
}

// Fills the state; false when a buffer lies outside VRAM (nothing is drawn).
// A blend, test or fog that gives every fragment what a simpler state gives
// it is turned off in the state, so that the faster loops take it.
bool BuildPixelState(const Regs& r, bool through, bool texture, PixelState& s);

inline bool Compare(uint8_t func, int a, int b) {
  switch (func & 7) {
    case 0: return false;
    case 1: return true;
    case 2: return a == b;
    case 3: return a != b;
    case 4: return a < b;
    case 5: return a <= b;
    case 6: return a > b;
    default: return a >= b;
  }
}

// n fragments at (x .. x + n - 1, y), already inside [x0, x1] x [y0, y1]:
// colours ABGR, depths 0..65535.
void DrawSpan(const PixelState& s, int x, int y, int n, const uint32_t* color, const uint16_t* z);
// The same for n fragments at (xs[i], ys[i]) in turn, as DrawSpan() draws
// each: a line's steps, which seldom share a row.
void DrawPixels(const PixelState& s, int n, const int* xs, const int* ys, const uint32_t* color, const uint16_t* z);

}  // namespace ge
