// The fused span loop: for the states most primitives are drawn in, a row's
// pixels are evaluated from the attribute planes, divided by w, sampled,
// textured, fogged, tested, blended and stored eight (or sixteen) at a time,
// without the per-stage passes of the general shader. Its output is the general path's,
// bit for bit, on every processor: lane arithmetic is the scalar arithmetic.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ge/GePixel.h"
#include "platform/ge/GeSample.h"

namespace ge {

// Which code draws spans: kAuto picks the widest the processor has; the
// others force one (tests compare them).
enum class SpanPath : uint8_t { kAuto, kScalar, kBaseline, kAvx2, kAvx512 };
void SetSpanPath(SpanPath p);

namespace spanpath {
// The path in use; kAuto only until the first look resolves it.
extern std::atomic<SpanPath> g_active;
SpanPath Resolve();
}  // namespace spanpath

// What kAuto resolves to, or the forced path. Inline: every small triangle
// asks it.
inline SpanPath ActiveSpanPath() {
  const SpanPath p = spanpath::g_active.load(std::memory_order_relaxed);
  return p != SpanPath::kAuto ? p : spanpath::Resolve();
}

// Attribute slots of a fragment: invW, u, v, r, g, b, a, sr, sg, sb, fog, z.
constexpr int kSpanSlots = 12;

struct SpanRuns;
struct FusedSprite;

struct FusedSpan {
  // The loops of the span path chosen when the state was built: a draw's
  // primitives then pay no choice each.
  void (*runs)(const FusedSpan&, const SpanRuns&) = nullptr;
  void (*sprite)(const FusedSpan&, const FusedSprite&) = nullptr;
  uint8_t* fb = nullptr;
  uint8_t* zb = nullptr;
  uint32_t fbStride = 0, zbStride = 0;
  bool through = false, depthTest = false, depthWrite = false, srcAlpha = false, fog = false;
  // Added blending: the source by its alpha plus the target by a fixed colour.
  bool addFixed = false;
  int32_t fixB[3] = {0, 0, 0};
  uint8_t zFunc = 0;
  uint16_t zMin = 0, zMax = 65535;
  // Four bytes from any drawable pixel's depth on are in VRAM: depths may
  // be gathered as 32-bit lanes.
  bool zGather = false;
  // VRAM's first byte: a window of lanes around a segment that lies in it
  // may be read and written back whole.
  const uint8_t* vram = nullptr;
  // Eight pixels' colours and depths from any drawable pixel on lie in
  // VRAM: the figure loop reads its segments' windows without a test each.
  bool windows = false;
  uint32_t writeMask = 0xFFFFFFFF;
  bool alphaTest = false;
  uint8_t atFunc = 0, atRef = 0, atMask = 0;  // atRef already masked
  float fogColor[3] = {0, 0, 0};
  bool tex = false, linear = false, clampU = false, clampV = false;
  bool useAlpha = false, doubleColor = false;
  uint8_t func = 0;
  const uint8_t* data = nullptr;
  // 8-bit indexed texels: their colours by index (else the texels are 8888).
  const uint8_t* palette = nullptr;
  // 16-bit direct texels: their format (0 565, 1 5551, 2 4444), else -1.
  int texel16 = -1;
  int texelShift = 2;  // log2 of a texel's bytes
  uint32_t pitch = 0, w = 1, h = 1, bytes = 0;
  float scaleU = 1, scaleV = 1;
  // Decoded colours for bilinear samples: for every texel its square of
  // four with the next column and row (wrapped or clamped as the state
  // says), sixteen bytes, in rows of quadPitch bytes; a clamped axis starts
  // at texel -1. Null where the samples read data.
  const uint8_t* quads = nullptr;
  uint32_t quadPitch = 0;
};

// Fills f when the fused loop can draw a primitive in this state (tex and
// specular say whether it is textured and has a separate specular colour;
// feedback whether it samples what it draws). False: use the general path.
bool BuildFusedSpan(const PixelState& ps, const SampleState& ss, LevelChoice lc, bool tex, bool specular, bool feedback,
                    FusedSpan& f);

// Covered pixels (x .. x + n - 1, y) of one row.
struct SpanRun {
  int x, y, n;
};

// A primitive's covered rows, top to bottom, and its attribute planes:
// pixel (x, y) has (base[i] + dy[i] * (y - y0)) + dx[i] * (x - x0).
struct SpanRuns {
  const float* base;
  const float* dx;
  const float* dy;
  int x0, y0;
  const SpanRun* runs;
  int count;
  uint64_t pixels;  // the runs' lengths summed
};

// Draws the runs; the general shader gives the same pixels.
inline void RunFusedSpan(const FusedSpan& f, const SpanRuns& r) { f.runs(f, r); }

// A textured sprite's rows ys[0 .. rows - 1] (top to bottom), pixels x ..
// x + n - 1 each: texture coordinate u is us[x' - x] at pixel x' (us holds
// n rounded up to eight values), v is vs[i] on row ys[i]; the other
// attributes are base's everywhere.
struct FusedSprite {
  const float* base;
  const float* us;
  const float* vs;
  const int* ys;
  int x, n, rows;
};
inline void RunFusedSprite(const FusedSpan& f, const FusedSprite& s) { f.sprite(f, s); }

}  // namespace ge
