// The fused span loop (see GeSpan.h): the choice of instruction set and of
// loop for a state. The loops themselves are in GeSpanPart.inc.
#include "platform/ge/GeSpan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/GuestMemory.h"
#include "platform/ge/GeSpanLoops.h"

namespace ge {

namespace {

SpanPath Detect() {
#if defined(GE_SPAN_WIDE)
  // The wide paths' row set-up counts and scans bits with one instruction each.
  const bool bits = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
  if (bits && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw"))
    return SpanPath::kAvx512;
  if (bits && __builtin_cpu_supports("avx2")) return SpanPath::kAvx2;
#endif
  return SpanPath::kBaseline;
}

SpanPath Detected() {
  static const SpanPath detected = Detect();
  return detected;
}

// Indexed textures cost a sample an index read and then a colour read per
// texel. One drawn again with the same indices and palette is kept decoded
// to colours; every draw checks both against what it was decoded from,
// since the program may rewrite either between draws.
class DecodedTextures {
 public:
  // The level's colours (w by h, rows of w), or null while it is new or
  // has just changed: a texture drawn once costs a copy, not a decode.
  const uint32_t* Find(const TexLevel& l, const uint32_t* palette) {
    if (static_cast<uint64_t>(l.w) * l.h > kMaxTexels) return nullptr;
    const size_t size = static_cast<size_t>(l.h - 1) * l.pitch + l.w;
    if (size > l.bytes) return nullptr;
    ++clock_;
    Entry* victim = &entries_[0];
    for (Entry& e : entries_) {
      if (e.used < victim->used) victim = &e;
      if (e.used == 0 || e.addr != l.addr || e.w != l.w || e.h != l.h || e.pitch != l.pitch ||
          std::memcmp(e.palette, palette, sizeof e.palette) != 0)
        continue;
      e.used = clock_;
      if (std::memcmp(e.raw.data(), l.data, size) != 0) {
        std::memcpy(e.raw.data(), l.data, size);
        e.Invalidate();
        return nullptr;
      }
      if (!e.decoded) e.Decode(), e.decoded = true;
      found_ = &e;
      return e.texels.data();
    }
    // The least recently used goes: never the one the draw before took.
    Entry& e = *victim;
    e.addr = l.addr, e.w = l.w, e.h = l.h, e.pitch = l.pitch, e.used = clock_;
    e.Invalidate();
    std::memcpy(e.palette, palette, sizeof e.palette);
    e.raw.assign(l.data, l.data + size);
    return nullptr;
  }

  // The quads (see FusedSpan::quads) of the colours Find() last gave, for
  // these clamps, and their row pitch; null for a texture too large.
  const uint8_t* Quads(bool clampU, bool clampV, uint32_t& pitch) {
    Entry& e = *found_;
    if (static_cast<uint64_t>(e.w) * e.h > kMaxQuadTexels) return nullptr;
    const int mode = (clampU ? 1 : 0) | (clampV ? 2 : 0);
    if (!e.quadsBuilt[mode]) e.BuildQuads(clampU, clampV, e.quads[mode]), e.quadsBuilt[mode] = true;
    pitch = (e.w + (clampU ? 1 : 0)) * 16;
    return reinterpret_cast<const uint8_t*>(e.quads[mode].data());
  }

 private:
  // Every draw compares the indices: for a larger texture the comparison
  // costs more than the reads it saves.
  static constexpr uint64_t kMaxTexels = 64 * 64;
  // Quads take four times the colours' memory.
  static constexpr uint64_t kMaxQuadTexels = 32 * 32;
  struct Entry {
    uint32_t addr = 0, w = 0, h = 0, pitch = 0;
    uint64_t used = 0;  // 0: empty
    bool decoded = false;
    uint32_t palette[256] = {};
    std::vector<uint8_t> raw;
    std::vector<uint32_t> texels;
    std::array<std::vector<uint32_t>, 4> quads;  // by clampU | clampV << 1
    std::array<bool, 4> quadsBuilt = {};
    void Invalidate() { decoded = false, quadsBuilt = {}; }
    void BuildQuads(bool clampU, bool clampV, std::vector<uint32_t>& q) const {
      const uint32_t cols = w + (clampU ? 1 : 0), rows = h + (clampV ? 1 : 0);
      // The texels of quad i along an axis of n: i and i + 1 wrapped, or
      // i - 1 and i clamped.
      auto pair = [](uint32_t i, uint32_t n, bool clamp, uint32_t& a, uint32_t& b) {
        if (clamp) {
          a = i == 0 ? 0 : std::min(i - 1, n - 1), b = std::min(i, n - 1);
        } else {
          a = i, b = (i + 1) & (n - 1);
        }
      };
      q.resize(static_cast<size_t>(cols) * rows * 4);
      for (uint32_t j = 0; j < rows; ++j) {
        uint32_t ya, yb;
        pair(j, h, clampV, ya, yb);
        for (uint32_t i = 0; i < cols; ++i) {
          uint32_t xa, xb;
          pair(i, w, clampU, xa, xb);
          uint32_t* out = q.data() + (static_cast<size_t>(j) * cols + i) * 4;
          out[0] = texels[ya * w + xa], out[1] = texels[ya * w + xb];
          out[2] = texels[yb * w + xa], out[3] = texels[yb * w + xb];
        }
      }
    }
    void Decode() {
      texels.resize(static_cast<size_t>(w) * h);
      for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* in = raw.data() + static_cast<size_t>(y) * pitch;
        uint32_t* out = texels.data() + static_cast<size_t>(y) * w;
        for (uint32_t x = 0; x < w; ++x) out[x] = palette[in[x]];
      }
    }
  };
  std::array<Entry, 32> entries_;
  uint64_t clock_ = 0;
  Entry* found_ = nullptr;
};

// Each thread draws with its own: a draw's spans keep a pointer into it.
DecodedTextures& Decoded() {
  static thread_local DecodedTextures cache;
  return cache;
}

// Whether four bytes from each drawable pixel's depth on lie in VRAM.
bool DepthGathersInVram(const PixelState& ps) {
  const auto vram = reinterpret_cast<uintptr_t>(guest::VramBase()), z = reinterpret_cast<uintptr_t>(ps.zb);
  if (ps.x0 > ps.x1 || ps.y0 > ps.y1 || z < vram || z - vram >= guest::kVramSize) return false;
  const auto at = static_cast<int64_t>(z - vram), last = int64_t{ps.y1} * ps.zbStride + ps.x1;
  return at + last * 2 + 4 <= int64_t{guest::kVramSize};
}

// Whether eight pixels' colours and depths from each drawable pixel on lie
// in VRAM.
bool WindowsInVram(const PixelState& ps) {
  if (ps.x0 > ps.x1 || ps.y0 > ps.y1) return false;
  const auto vram = reinterpret_cast<uintptr_t>(guest::VramBase());
  auto within = [&](const uint8_t* buffer, uint32_t stride, int64_t bytes) {
    const auto at = reinterpret_cast<uintptr_t>(buffer);
    if (at < vram || at - vram >= guest::kVramSize) return false;
    const int64_t last = (int64_t{ps.y1} * stride + ps.x1) * bytes;
    return static_cast<int64_t>(at - vram) + last + 8 * bytes <= int64_t{guest::kVramSize};
  };
  return within(ps.fb, ps.fbStride, 4) && within(ps.zb, ps.zbStride, 2);
}

// A figure's state (a bilinear 8888 texture by the vertex colour, blended
// by its alpha, depth tested into VRAM, every bit written) has a loop of
// its own, whose steps test none of it.
bool FigureState(const FusedSpan& f) {
  return f.tex && f.linear && !f.fog && f.srcAlpha && !f.through && f.depthTest && f.zGather && !f.palette &&
         f.texel16 < 0 && f.func == 0 && !f.doubleColor && !f.alphaTest && f.writeMask == 0xFFFFFFFFu;
}

// The loops of a state built but for them, in the active set.
void ChooseLoops(FusedSpan& f) {
  auto choose = [&f](auto untextured, auto nearest, auto linear, auto foggedLinear, auto figure, auto nearestSprites,
                     auto linearSprites) {
    f.runs = FigureState(f) ? figure
             : !f.tex       ? untextured
             : !f.linear    ? nearest
             : f.fog        ? foggedLinear
                            : linear;
    f.sprite = f.linear ? linearSprites : nearestSprites;
  };
#if defined(GE_SPAN_WIDE)
  if (ActiveSpanPath() == SpanPath::kAvx512)
    return choose(avx512::UntexturedRuns, avx512::NearestRuns, avx512::LinearRuns, avx512::FoggedLinearRuns,
                  avx512::FigureRuns, avx512::NearestSprites, avx512::LinearSprites);
  if (ActiveSpanPath() == SpanPath::kAvx2)
    return choose(avx2::UntexturedRuns, avx2::NearestRuns, avx2::LinearRuns, avx2::FoggedLinearRuns, avx2::FigureRuns,
                  avx2::NearestSprites, avx2::LinearSprites);
#endif
  choose(baseline::UntexturedRuns, baseline::NearestRuns, baseline::LinearRuns, baseline::FoggedLinearRuns,
         baseline::FigureRuns, baseline::NearestSprites, baseline::LinearSprites);
}

}  // namespace

void SetSpanPath(SpanPath p) {
  // A path the processor lacks falls back to the widest one below it.
  if (p == SpanPath::kAvx512 && Detected() != SpanPath::kAvx512) p = SpanPath::kAvx2;
  if (p == SpanPath::kAvx2 && Detected() == SpanPath::kBaseline) p = SpanPath::kBaseline;
  spanpath::g_active = p == SpanPath::kAuto ? Detected() : p;
}

namespace spanpath {

std::atomic<SpanPath> g_active{SpanPath::kAuto};

SpanPath Resolve() {
  SpanPath p = SpanPath::kAuto;
  g_active.compare_exchange_strong(p, Detected(), std::memory_order_relaxed);
  return g_active.load(std::memory_order_relaxed);
}

}  // namespace spanpath

bool BuildFusedSpan(const PixelState& ps, const SampleState& ss, LevelChoice lc, bool tex, bool specular, bool feedback,
                    FusedSpan& f) {
  if (ActiveSpanPath() == SpanPath::kScalar) return false;
  if (ps.clearMode || specular || feedback || ps.fbFormat != 3) return false;
  if (ps.colorTest || ps.stencilTest || ps.logicOp) return false;
  bool srcAlpha = SourceAlphaBlend(ps);
  const bool addFixed = ps.blend && (ps.blendOp == 0 || ps.blendOp >= 6) && ps.srcFactor == 2 && ps.dstFactor >= 10;
  if (ps.blend && !srcAlpha && !addFixed) return false;
  if (tex && (ss.swizzled || (ss.func != 0 && ss.func != 3))) return false;
  if (tex && ss.format > 3 && !(ss.format == 5 && ss.paletteValid)) return false;
  f.fb = ps.fb, f.zb = ps.zb, f.fbStride = ps.fbStride, f.zbStride = ps.zbStride;
  f.through = ps.through, f.depthTest = ps.depthTest, f.depthWrite = ps.depthWrite, f.zFunc = ps.zFunc;
  f.zMin = ps.zMin, f.zMax = ps.zMax, f.srcAlpha = srcAlpha, f.writeMask = ps.writeMask;
  f.zGather = DepthGathersInVram(ps);
  f.vram = guest::VramBase();
  f.addFixed = addFixed;
  for (int i = 0; i < 3; ++i) f.fixB[i] = ps.fixB[i];
  f.fog = ps.fog;
  f.alphaTest = ps.alphaTest, f.atFunc = ps.atFunc & 7, f.atRef = ps.atRef & ps.atMask, f.atMask = ps.atMask;
  for (int i = 0; i < 3; ++i) f.fogColor[i] = static_cast<float>(ps.fogColor[i]);
  f.tex = tex;
  f.quads = nullptr, f.quadPitch = 0;
  if (tex) {
    const TexLevel& l = ss.level[lc.level];
    f.linear = lc.linear, f.clampU = ss.clampU, f.clampV = ss.clampV;
    f.useAlpha = ss.useAlpha, f.doubleColor = ss.doubleColor, f.func = ss.func;
    f.data = l.data, f.bytes = l.bytes, f.pitch = l.pitch, f.w = l.w, f.h = l.h, f.scaleU = l.scaleU,
    f.scaleV = l.scaleV;
    f.palette = nullptr, f.texel16 = -1, f.texelShift = 2;
    if (ss.format < 3) {
      // Texels are read four bytes at a time: the two bytes past the
      // farthest texel must be guest memory too.
      if (!guest::IsValid(l.addr, (l.h - 1) * l.pitch + l.w * 2 + 2)) return false;
      f.texel16 = ss.format, f.texelShift = 1;
    } else if (ss.format == 5) {
      // Indexed texels are read four bytes at a time: the three bytes past
      // the farthest texel must be guest memory too.
      if (!guest::IsValid(l.addr, (l.h - 1) * l.pitch + l.w + 3)) return false;
      if (const uint32_t* colours = Decoded().Find(l, ss.palette)) {
        f.data = reinterpret_cast<const uint8_t*>(colours);
        f.pitch = l.w * 4, f.bytes = l.w * l.h * 4;
        // Only the wide sets' figure loops read quads: gathers cost them most.
        const SpanPath p = ActiveSpanPath();
        if (f.linear && (p == SpanPath::kAvx512 || p == SpanPath::kAvx2) && FigureState(f))
          f.quads = Decoded().Quads(f.clampU, f.clampV, f.quadPitch);
      } else {
        f.palette = reinterpret_cast<const uint8_t*>(ss.palette), f.texelShift = 0;
      }
    }
  }
  f.windows = FigureState(f) && WindowsInVram(ps);
  ChooseLoops(f);
  return true;
}

}  // namespace ge
