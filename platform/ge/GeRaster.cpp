// Rasterising (see GeRaster.h). Attributes are planes in screen space
// (value, d/dx, d/dy) stepped per pixel; 1/w is one of them, so perspective
// costs one division per pixel.
#include "platform/ge/GeRaster.h"

#include "platform/ge/GeSpan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ge {
namespace {

// Attribute order inside ScreenVertex after z: invW, u, v, r, g, b, a, sr, sg, sb, fog.
constexpr int kAttrs = 11;
// A fragment also carries z after them: twelve floats step as three vectors.
constexpr int kZ = kAttrs, kSlots = kAttrs + 1;

const float* Attrs(const ScreenVertex& v) { return &v.invW; }

// Truncates f clamped to [lo, hi]; NaN gives lo. Written as selects so that
// it compiles without branches.
int ToInt(float f, int lo, int hi) {
  float g = f > static_cast<float>(lo) ? f : static_cast<float>(lo);
  g = g < static_cast<float>(hi) ? g : static_cast<float>(hi);
  return static_cast<int>(g);
}

// ToInt(std::floor(f), lo, hi) without the library's floor: clamped first
// (flooring moves no value across an integer bound), then truncated and
// stepped down where truncation went up.
int FloorToInt(float f, int lo, int hi) {
  float g = f > static_cast<float>(lo) ? f : static_cast<float>(lo);
  g = g < static_cast<float>(hi) ? g : static_cast<float>(hi);
  const int i = static_cast<int>(g);
  return i - (static_cast<float>(i) > g);
}

struct Fragment {
  float attr[kSlots];
};

// Covered pixels of one row are shaded in runs: each stage then makes its
// per-primitive decisions (texture format and filter, target format) once
// per run instead of once per pixel.
constexpr int kSpan = 64;

// True when the primitive samples memory it also draws into: then every
// fragment must be written before the next one is sampled.
bool Feedback(const PixelState& ps, const SampleState& ss, int level) {
  if (ps.y1 < 0) return false;
  const uint8_t* t0 = ss.level[level].data;
  const uint8_t* t1 = t0 + ss.level[level].bytes;
  size_t rows = static_cast<size_t>(ps.y1) + 1;
  const uint8_t* f1 = ps.fb + rows * ps.fbStride * (ps.fbFormat == 3 ? 4 : 2);
  const uint8_t* z1 = ps.zb + rows * ps.zbStride * 2;
  return (t0 < f1 && ps.fb < t1) || (t0 < z1 && ps.zb < t1);
}

class SpanShader {
 public:
  SpanShader(const RasterContext& rc, float lod) : rc_(rc), ps_(*rc.pixel), ss_(*rc.sample) {
    bool shade = !ps_.clearMode;
    tex_ = shade && ps_.texture;
    spec_ = shade && ps_.separateSpecular;
    fog_ = shade && ps_.fog;
    if (tex_) lc_ = ChooseLevel(ss_, lod);
    ShadeCache* c = rc.shade;
    if (c && c->valid && c->lc.level == lc_.level && c->lc.linear == lc_.linear) {
      limit_ = c->feedback ? 1 : kSpan;
      fused_ = c->fused, fsp_ = &c->fs;
      return;
    }
    if (tex_ && Feedback(ps_, ss_, lc_.level)) limit_ = 1;
    // Built where it is kept: a primitive of a cached draw makes none.
    FusedSpan& fs = c ? c->fs : fs_.emplace();
    fs = FusedSpan{};
    fused_ = BuildFusedSpan(ps_, ss_, lc_, tex_, spec_, limit_ == 1, fs);
    fsp_ = &fs;
    if (c) c->valid = true, c->lc = lc_, c->feedback = limit_ == 1, c->fused = fused_;
  }

  // Shades runs of pixels whose attributes are planes (see SpanRuns),
  // evaluated the same way by either path.
  void Runs(const SpanRuns& r) {
    if (fused_) {
      RunFusedSpan(*fsp_, r);
      rc_.stats->pixels += r.pixels;
      rc_.stats->fusedPixels += r.pixels;
      return;
    }
    for (int i = 0; i < r.count; ++i) {
      const SpanRun& run = r.runs[i];
      Begin(run.x, run.y);
      Fragment f;
      auto j = static_cast<float>(run.y - r.y0);
      for (int p = 0; p < run.n; ++p) {
        auto k = static_cast<float>(run.x + p - r.x0);
        for (int a = 0; a < kSlots; ++a) f.attr[a] = (r.base[a] + r.dy[a] * j) + r.dx[a] * k;
        Add(f);
      }
      Flush();
    }
  }

  // A textured sprite's rows through the fused loop; false when it cannot take them.
  bool Sprite(const FusedSprite& s) {
    // The sprite loop samples: an untextured sprite comes here only with
    // values the flat runs refuse, and those take the per-pixel path.
    if (!fused_ || !tex_) return false;
    RunFusedSprite(*fsp_, s);
    auto px = static_cast<uint64_t>(s.n) * static_cast<uint64_t>(s.rows);
    rc_.stats->pixels += px;
    rc_.stats->fusedPixels += px;
    return true;
  }

  void Begin(int x, int y) { x_ = x, y_ = y, n_ = 0; }

  // Adds the fragment at the next pixel of the run. Fragments are kept as
  // they come and converted per run, in loops over the run.
  void Add(const Fragment& f) {
    frag_[n_] = f;
    if (++n_ == limit_) {
      Flush();
      x_ += limit_;
    }
  }

  // Lines: the next fragment, at any pixel, to be filled in and then put.
  // A run of them is shaded at once and drawn span by span, pixels that
  // follow each other along a row in one.
  Fragment& At(int x, int y) {
    xs_[n_] = x, ys_[n_] = y;
    return frag_[n_];
  }
  void Put() {
    if (++n_ == limit_) FlushAt();
  }
  void FlushAt() {
    if (n_ == 0) return;
    Shade();
    for (int i = 0, j; i < n_; i = j) {
      for (j = i + 1; j < n_ && ys_[j] == ys_[i] && xs_[j] == xs_[j - 1] + 1; ++j) {
      }
      DrawSpan(ps_, xs_[i], ys_[i], j - i, color_ + i, z_ + i);
    }
    rc_.stats->pixels += static_cast<uint64_t>(n_);
    n_ = 0;
  }

  void Flush() {
    if (n_ == 0) return;
    Shade();
    DrawSpan(ps_, x_, y_, n_, color_, z_);
    rc_.stats->pixels += static_cast<uint64_t>(n_);
    n_ = 0;
  }

 private:
  // The colours and depths of the run's fragments.
  void Shade() {
    Convert();
    if (tex_) {
      SampleSpan(ss_, lc_, n_, u_, v_, texel_);
      ApplyTexFunc(ss_, n_, texel_, c_);
    }
    if (spec_)
      for (int j = 0; j < n_; ++j)
        for (int i = 0; i < 3; ++i) c_[j][i] = std::min(255, c_[j][i] + spec_c_[j][i]);
    if (fog_)
      for (int j = 0; j < n_; ++j) {
        float k = k_[j];
        for (int i = 0; i < 3; ++i) c_[j][i] = ToInt(c_[j][i] * k + ps_.fogColor[i] * (1.0f - k) + 0.5f, 0, 255);
      }
    for (int j = 0; j < n_; ++j) {
      const int* c = c_[j];
      color_[j] = static_cast<uint32_t>(c[0]) | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24;
    }
  }

  // Divides the run's attributes by w and converts them to colours, depths
  // and texel coordinates.
  void Convert() {
    float wv[kSpan];
    for (int j = 0; j < n_; ++j) wv[j] = frag_[j].attr[0] != 0.0f ? 1.0f / frag_[j].attr[0] : 0.0f;
    if (ps_.through)
      for (int j = 0; j < n_; ++j) wv[j] = 1.0f;
    for (int j = 0; j < n_; ++j) {
      const float* a = frag_[j].attr;
      for (int i = 0; i < 4; ++i) c_[j][i] = ToInt(a[3 + i] * wv[j] + 0.5f, 0, 255);
      z_[j] = static_cast<uint16_t>(ToInt(a[kZ] + 0.5f, 0, 65535));
    }
    if (tex_)
      for (int j = 0; j < n_; ++j) u_[j] = frag_[j].attr[1] * wv[j], v_[j] = frag_[j].attr[2] * wv[j];
    if (spec_)
      for (int j = 0; j < n_; ++j)
        for (int i = 0; i < 3; ++i) spec_c_[j][i] = ToInt(frag_[j].attr[7 + i] * wv[j], 0, 255);
    if (fog_)
      for (int j = 0; j < n_; ++j) k_[j] = std::clamp(frag_[j].attr[10] * wv[j], 0.0f, 1.0f);
  }

  const RasterContext& rc_;
  const PixelState& ps_;
  const SampleState& ss_;
  bool tex_, spec_, fog_;
  LevelChoice lc_;
  bool fused_ = false;
  std::optional<FusedSpan> fs_;
  const FusedSpan* fsp_ = nullptr;
  int limit_ = kSpan;
  int x_ = 0, y_ = 0, n_ = 0;
  Fragment frag_[kSpan];
  int xs_[kSpan], ys_[kSpan];
  int c_[kSpan][4];
  int spec_c_[kSpan][3];
  float u_[kSpan], v_[kSpan], k_[kSpan];
  uint32_t texel_[kSpan], color_[kSpan];
  uint16_t z_[kSpan];
};

// One fragment on its own (lines and points).
void ShadeOne(SpanShader& sh, int x, int y, const Fragment& f) {
  sh.Begin(x, y);
  sh.Add(f);
  sh.Flush();
}

float Lod(const RasterContext& rc, float texelArea, float pixelArea, float w) {
  const SampleState& s = *rc.sample;
  if (!rc.pixel->texture) return 0.0f;
  switch (s.levelMode) {
    case 1:
      return s.bias;
    case 2:
      return (s.slope > 0.0f && w > 0.0f ? std::log2(s.slope * w) : 0.0f) + s.bias;
    default:
      if (pixelArea <= 0.0f || texelArea <= 0.0f) return s.bias;
      return 0.5f * std::log2(texelArea / pixelArea) + s.bias;
  }
}

void FlatColor(const ScreenVertex* flat, float* base, float* dx, float* dy) {
  if (!flat) return;
  float w = flat->invW != 0.0f ? 1.0f / flat->invW : 1.0f;
  // Stored premultiplied by 1/w like the other attributes; the plane of
  // 1/w brings it back per pixel, so keep colour proportional to it.
  for (int i = 3; i < 10; ++i) {
    float c = Attrs(*flat)[i] * w;
    base[i] = c * base[0];
    dx[i] = c * dx[0];
    dy[i] = c * dy[0];
  }
}

// A clear-mode sprite's colour and depth are the same at every pixel, so
// its rows are fills.
void ClearSprite(const RasterContext& rc, const Fragment& f, int minX, int maxX, int minY, int maxY) {
  const PixelState& ps = *rc.pixel;
  uint32_t c[4];
  for (int i = 0; i < 4; ++i) c[i] = static_cast<uint32_t>(ToInt(f.attr[3 + i] + 0.5f, 0, 255));
  uint32_t src = c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24;
  auto z = static_cast<uint16_t>(ToInt(f.attr[kZ] + 0.5f, 0, 65535));
  int n = maxX - minX + 1;
  uint32_t keep = (ps.clearColor ? 0 : 0xFFFFFFu) | (ps.clearAlpha ? 0 : 0xFF000000u);
  std::vector<uint32_t> color(keep == 0 ? 0 : static_cast<size_t>(n), src);
  std::vector<uint16_t> depth(keep == 0 ? 0 : static_cast<size_t>(n), z);
  // Rows after the first are copies of it, unless the colour and depth
  // buffers share memory (then each row is filled in turn, as ever).
  uint8_t* first = nullptr;
  uint8_t* firstZ = nullptr;
  const uint8_t* colorEnd = ps.fb + (static_cast<size_t>(maxY) + 1) * ps.fbStride * 4;
  const uint8_t* depthEnd = ps.zb + (static_cast<size_t>(maxY) + 1) * ps.zbStride * 2;
  bool shared = ps.clearDepth && ps.fb < depthEnd && ps.zb < colorEnd;
  for (int y = minY; y <= maxY; ++y) {
    if (keep == 0 && ps.fbFormat == 3) {
      uint8_t* row = ps.fb + (static_cast<size_t>(y) * ps.fbStride + static_cast<size_t>(minX)) * 4;
      uint8_t* zrow = ps.zb + (static_cast<size_t>(y) * ps.zbStride + static_cast<size_t>(minX)) * 2;
      if (first && !shared) {
        std::memcpy(row, first, static_cast<size_t>(n) * 4);
        if (ps.clearDepth) std::memcpy(zrow, firstZ, static_cast<size_t>(n) * 2);
      } else {
        // A damaged list may place the buffers at any byte: store bytewise.
        for (int i = 0; i < n; ++i) std::memcpy(row + 4 * i, &src, 4);
        if (ps.clearDepth)
          for (int i = 0; i < n; ++i) std::memcpy(zrow + 2 * i, &z, 2);
        first = row, firstZ = zrow;
      }
    } else if (keep != 0xFFFFFFFFu || ps.clearDepth) {
      if (color.empty()) color.assign(static_cast<size_t>(n), src), depth.assign(static_cast<size_t>(n), z);
      DrawSpan(ps, minX, y, n, color.data(), depth.data());
    }
    rc.stats->pixels += static_cast<uint64_t>(n);
  }
}

// A primitive covers at most this many rows: the drawable rectangle ends at y 1023.
constexpr int kMaxRows = 1024;

// Rows are at most this wide: the drawable rectangle ends at x 1023.
constexpr int kMaxRow = 1024;

// A sprite drawn at its size (pictures, text) samples every texel at its
// centre: its rows are copies of texels through the texture function, with
// one colour for the whole sprite.
class CopyRows {
 public:
  CopyRows(const RasterContext& rc, LevelChoice lc, const Fragment& f, float ua, float xa, float dudx, int minX,
           int maxX)
      : ps_(*rc.pixel), ss_(*rc.sample), stats_(rc.stats), lc_(lc), minX_(minX), n_(maxX - minX + 1) {
    float u[kMaxRow];
    for (int x = minX; x <= maxX; ++x) u[x - minX] = ua + (x + 0.5f - xa) * dudx;
    on_ = !Feedback(ps_, ss_, lc.level) && CentreColumns(ss_, lc, n_, u, xs_);
    for (int i = 0; i < 4; ++i) c_[i] = ToInt(f.attr[3 + i] + 0.5f, 0, 255);
    same_ = c_[0] == 255 && c_[1] == 255 && c_[2] == 255 && c_[3] == 255 && ss_.func == 0 && !ss_.doubleColor;
    std::fill(z_, z_ + n_, static_cast<uint16_t>(ToInt(f.attr[kZ] + 0.5f, 0, 65535)));
  }

  // False when it takes no row: a column is off a texel centre.
  bool On() const { return on_; }

  // Draws row y at texture row v; false, drawing nothing, when a sample of
  // the row is off a texel centre.
  bool Row(int y, float v) {
    uint32_t ty;
    if (!on_ || !CentreRow(ss_, lc_, v, &ty)) return false;
    FetchRow(ss_, lc_, n_, xs_, ty, texel_);
    const uint32_t* color = color_;
    if (same_) {
      // Modulating by white keeps the texel; alpha is the texture's only
      // with "use alpha", and then the fetched row goes as it is.
      color = texel_;
      if (!ss_.useAlpha) {
        // Four texels a step: left to the compiler the loop took one.
        int i = 0;
#if defined(__SSE2__)
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (; i + 4 <= n_; i += 4) {
          __m128i t;
          std::memcpy(&t, texel_ + i, 16);
          t = _mm_or_si128(t, opaque);
          std::memcpy(texel_ + i, &t, 16);
        }
#endif
        for (; i < n_; ++i) texel_[i] |= 0xFF000000u;
      }
    } else {
      for (int i = 0; i < n_; ++i) std::copy(c_, c_ + 4, cs_[i]);
      ApplyTexFunc(ss_, n_, texel_, cs_);
      for (int i = 0; i < n_; ++i)
        color_[i] = static_cast<uint32_t>(cs_[i][0]) | cs_[i][1] << 8 | cs_[i][2] << 16 |
                    static_cast<uint32_t>(cs_[i][3]) << 24;
    }
    DrawSpan(ps_, minX_, y, n_, color, z_);
    stats_->pixels += static_cast<uint64_t>(n_);
    return true;
  }

 private:
  const PixelState& ps_;
  const SampleState& ss_;
  RasterStats* stats_;
  LevelChoice lc_;
  int minX_, n_;
  bool on_, same_;
  int c_[4];
  uint32_t xs_[kMaxRow];
  uint32_t texel_[kMaxRow], color_[kMaxRow];
  int cs_[kMaxRow][4];
  uint16_t z_[kMaxRow];
};
static_assert(std::is_trivially_destructible_v<CopyRows>, "a sprite drops its row copier without destroying it");

#include "platform/ge/GeRasterCoverage.inc"

}  // namespace

void DrawTriangle(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b0, const ScreenVertex& c0,
                  const ScreenVertex* flat) {
  const FixedXY at[3] = {{static_cast<int32_t>(ToFixed(a.x)), static_cast<int32_t>(ToFixed(a.y))},
                         {static_cast<int32_t>(ToFixed(b0.x)), static_cast<int32_t>(ToFixed(b0.y))},
                         {static_cast<int32_t>(ToFixed(c0.x)), static_cast<int32_t>(ToFixed(c0.y))}};
  DrawTriangle(rc, a, b0, c0, flat, at);
}

namespace {

// A triangle's runs shaded the way a draw's state asks, when the draw has
// not reached its fused loop yet (its first primitive, or one whose level
// of detail picks the filter): the lod and the span shader, off the path
// most triangles take.
[[gnu::noinline]] void ShadeAnew(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b,
                                 const ScreenVertex& c, float d1x, float d1y, float d2x, float d2y, bool lodFree,
                                 const SpanRuns& r) {
  float lod = 0.0f;
  if (!lodFree) {
    auto uv = [](const ScreenVertex& v, int k) { return (&v.u)[k] / (v.invW != 0.0f ? v.invW : 1.0f); };
    float tu1 = uv(b, 0) - uv(a, 0), tv1 = uv(b, 1) - uv(a, 1), tu2 = uv(c, 0) - uv(a, 0), tv2 = uv(c, 1) - uv(a, 1);
    float wAvg = 3.0f / (a.invW + b.invW + c.invW);
    lod = Lod(rc, std::fabs(tu1 * tv2 - tv1 * tu2), std::fabs(d1x * d2y - d1y * d2x), wAvg);
  }
  SpanShader sh(rc, lod);
  sh.Runs(r);
}

// A triangle's attribute planes from the box's first pixel, slot i at
// [i + 1] and z at [0] and at the end, and the deltas of its edges from the
// first vertex for the level of detail.
struct Planes {
  alignas(16) float base[kSlots + 1], dx[kSlots + 1], dy[kSlots + 1];
  float d1x, d1y, d2x, d2y;
};

// The planes of a triangle with counter-clockwise vertices a, b, c at fixed
// positions X, Y, from the box's first pixel (minX, minY).
[[gnu::always_inline]] inline void SetUpPlanes(const PixelState& ps, const ScreenVertex& a, const ScreenVertex& b,
                                               const ScreenVertex& c, const ScreenVertex* flat, const int32_t* X,
                                               const int32_t* Y, int minX, int minY, Planes& pl) {
  // Attribute planes from the fixed-point positions.
  // Converted four at a time (X and Y hold a fourth lane): the same values.
  typedef int32_t I4 __attribute__((vector_size(16)));
  typedef float F4 __attribute__((vector_size(16)));
  I4 xi, yi;
  std::memcpy(&xi, X, 16), std::memcpy(&yi, Y, 16);
  const F4 xs = __builtin_convertvector(xi, F4) / 16.0f, ys = __builtin_convertvector(yi, F4) / 16.0f;
  float x0 = xs[0], y0 = ys[0];
  float d1x = xs[1] - x0, d1y = ys[1] - y0, d2x = xs[2] - x0, d2y = ys[2] - y0;
  float inv = 1.0f / (d1x * d2y - d1y * d2x);
  float sx = minX + 0.5f - x0, sy = minY + 0.5f - y0;
  // The planes in the vertex's order, z first, four at a time: lane by lane
  // the scalar sums. Then slot i is at [i + 1], and z is copied to the end.
  typedef int32_t M4 __attribute__((vector_size(16)));
  static_assert(offsetof(ScreenVertex, fog) == offsetof(ScreenVertex, z) + (kSlots - 1) * sizeof(float));
  float* base = pl.base;
  float* dx = pl.dx;
  float* dy = pl.dy;
  pl.d1x = d1x, pl.d1y = d1y, pl.d2x = d2x, pl.d2y = d2y;
  // Planes no stage reads stay zero: texture coordinates without a texture,
  // the secondary colour unless it is added on its own, fog without fog.
  // Flat shading sets the colour planes from the flat vertex below.
  const int32_t shaded = flat ? 0 : -1, specular = shaded & (ps.separateSpecular ? -1 : 0);
  const int32_t tex = ps.texture ? -1 : 0, fog = ps.fog ? -1 : 0;
  const M4 used[3] = {{-1, -1, tex, tex}, {shaded, shaded, shaded, shaded}, {specular, specular, specular, fog}};
  auto plane = [&](int q) {
    F4 va, vb, vc;
    std::memcpy(&va, &a.z + 4 * q, 16), std::memcpy(&vb, &b.z + 4 * q, 16), std::memcpy(&vc, &c.z + 4 * q, 16);
    F4 e1 = vb - va, e2 = vc - va;
    F4 px = (e1 * d2y - e2 * d1y) * inv, py = (e2 * d1x - e1 * d2x) * inv;
    F4 pb = va + px * sx + py * sy;
    px = reinterpret_cast<F4>(reinterpret_cast<M4>(px) & used[q]);
    py = reinterpret_cast<F4>(reinterpret_cast<M4>(py) & used[q]);
    pb = reinterpret_cast<F4>(reinterpret_cast<M4>(pb) & used[q]);
    std::memcpy(dx + 4 * q, &px, 16), std::memcpy(dy + 4 * q, &py, 16), std::memcpy(base + 4 * q, &pb, 16);
  };
  // A group no stage reads is zeros without its sums (flat colours, or no
  // secondary colour and no fog): the state of a draw, so no coin toss.
  auto none = [&](int q) {
    const F4 zero = {};
    std::memcpy(dx + 4 * q, &zero, 16), std::memcpy(dy + 4 * q, &zero, 16), std::memcpy(base + 4 * q, &zero, 16);
  };
  plane(0);
  shaded ? plane(1) : none(1);
  (specular | fog) ? plane(2) : none(2);
  dx[kSlots] = dx[0], dy[kSlots] = dy[0], base[kSlots] = base[0];
  if (flat) FlatColor(flat, base + 1, dx + 1, dy + 1);
}

// The runs of a triangle shaded on its planes the way the draw's state asks.
[[gnu::always_inline]] inline void ShadeTriangle(const RasterContext& rc, const ScreenVertex& a,
                                                 const ScreenVertex& b, const ScreenVertex& c, const Planes& pl,
                                                 int minX, int minY, const SpanRun* runs, int count,
                                                 uint64_t pixels) {
  const PixelState& ps = *rc.pixel;
  const SpanRuns r{pl.base + 1, pl.dx + 1, pl.dy + 1, minX, minY, runs, count, pixels};
  // The level of detail also picks the minify filter, with or without mip levels.
  const bool lodFree = !(ps.texture && LevelDependsOnLod(*rc.sample));
  // After a draw's first primitive its shading is known whatever the level
  // of detail: straight to the fused loop.
  if (const ShadeCache* sc = rc.shade; lodFree && sc && sc->valid && sc->fused) {
    RunFusedSpan(sc->fs, r);
    rc.stats->pixels += pixels;
    rc.stats->fusedPixels += pixels;
    return;
  }
  ShadeAnew(rc, a, b, c, pl.d1x, pl.d1y, pl.d2x, pl.d2y, lodFree, r);
}

// A triangle whose box of centres is wider than 32 or that spans kSmallSpan
// or more either way: its rows from the edges' bounds, with room for every
// row the target has.
[[gnu::noinline]] void WideTriangle(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b,
                                    const ScreenVertex& c, const ScreenVertex* flat, const int32_t* x,
                                    const int32_t* y, int minX, int minY, int coverX0, int coverX1, int coverY0,
                                    int coverY1, const RowPrefetch& pf) {
  SpanRun runs[kMaxRows];
  uint64_t pixels = 0;
  const int64_t X[3] = {x[0], x[1], x[2]}, Y[3] = {y[0], y[1], y[2]};
  const int64_t px = coverX0 * 16 + 8, py = coverY0 * 16 + 8;
  // Edge k is opposite vertex k.
  const Edge e[3] = {SetUpEdge(X[1], Y[1], X[2], Y[2], px, py), SetUpEdge(X[2], Y[2], X[0], Y[0], px, py),
                     SetUpEdge(X[0], Y[0], X[1], Y[1], px, py)};
  const int count = WideRows(e, coverX0, coverX1, coverY0, coverY1, runs, pixels, pf);
  // A sliver between pixel centres covers nothing: no planes or shading for it.
  if (count == 0) return;
  Planes pl;
  SetUpPlanes(*rc.pixel, a, b, c, flat, x, y, minX, minY, pl);
  ShadeTriangle(rc, a, b, c, pl, minX, minY, runs, count, pixels);
}

// A triangle's box of pixels from its vertices' bounds (minX, minY, maxX,
// maxY), and of the pixel centres within those bounds, both clamped to
// the target; narrow when it spans under kSmallSpan either way, cut when
// the target ends above its last row of centres.
struct TriangleBoxes {
  alignas(16) int32_t box[4];
  alignas(16) int32_t cover[4];
  bool narrow, cut;
};

// The boxes of the triangle at[0..2], and its positions by axis into x and
// y (vertices 1 and 2 swapped when flip) with a fourth lane of zero, for
// conversions four at a time.
[[gnu::always_inline]] inline TriangleBoxes SetUpBoxes(const PixelState& ps, const FixedXY* at, bool flip, int32_t* x,
                                                       int32_t* y) {
  TriangleBoxes t;
#if defined(__SSE2__)
  // A vertex a load: the draw stores them so, and a load across two of its
  // stores would wait for both.
  __m128i q[3];
  for (int k = 0; k < 3; ++k) q[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(at + k));
  // Lanes x, y, -x, -y: one minimum each gives the lows and, negated, the
  // highs. Scalar minima and maxima sharing their compares became a branch
  // on which vertex is leftmost, a coin toss.
  const __m128i zero = _mm_setzero_si128();
  auto both = [&](__m128i v) { return _mm_unpacklo_epi64(v, _mm_sub_epi32(zero, v)); };
  auto pick = [](__m128i u, __m128i v, __m128i takeV) { return _mm_xor_si128(u, _mm_and_si128(_mm_xor_si128(u, v), takeV)); };
  auto min = [&](__m128i u, __m128i v) { return pick(u, v, _mm_cmpgt_epi32(u, v)); };
  auto max = [&](__m128i u, __m128i v) { return pick(u, v, _mm_cmpgt_epi32(v, u)); };
  const __m128i lows = min(min(both(q[0]), both(q[1])), both(q[2]));
  const __m128i lim = _mm_setr_epi32(ps.x0, ps.y0, -ps.x1, -ps.y1);
  // -((hi + 15) >> 4) is (-hi) >> 4, and -((hi - 8) >> 4) is (23 - hi) >> 4.
  const __m128i box = max(lim, _mm_srai_epi32(lows, 4));
  const __m128i centres = _mm_srai_epi32(_mm_add_epi32(lows, _mm_setr_epi32(7, 7, 23, 23)), 4);
  const __m128i cover = max(lim, centres);
  // Negated, the target's last row is the larger.
  t.cut = (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(lim, centres))) & 8) != 0;
  const __m128i negate = _mm_setr_epi32(0, 0, -1, -1);
  _mm_store_si128(reinterpret_cast<__m128i*>(t.box), _mm_sub_epi32(_mm_xor_si128(box, negate), negate));
  _mm_store_si128(reinterpret_cast<__m128i*>(t.cover), _mm_sub_epi32(_mm_xor_si128(cover, negate), negate));
  // The spans negated: low less high, in lanes 0 and 1.
  const __m128i span = _mm_add_epi32(lows, _mm_shuffle_epi32(lows, _MM_SHUFFLE(1, 0, 3, 2)));
  t.narrow = (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(span, _mm_set1_epi32(static_cast<int32_t>(-kSmallSpan))))) & 3) == 3;
  if (flip) std::swap(q[1], q[2]);
  // (x0, x1, y0, y1) and (x2, 0, y2, 0).
  const __m128i xy01 = _mm_unpacklo_epi32(q[0], q[1]), xy2 = _mm_unpacklo_epi32(q[2], zero);
  _mm_store_si128(reinterpret_cast<__m128i*>(x), _mm_unpacklo_epi64(xy01, xy2));
  _mm_store_si128(reinterpret_cast<__m128i*>(y), _mm_unpackhi_epi64(xy01, xy2));
#else
  const int32_t loX = std::min(std::min(at[0].x, at[1].x), at[2].x), hiX = std::max(std::max(at[0].x, at[1].x), at[2].x);
  const int32_t loY = std::min(std::min(at[0].y, at[1].y), at[2].y), hiY = std::max(std::max(at[0].y, at[1].y), at[2].y);
  t.box[0] = std::max(ps.x0, loX >> 4), t.box[1] = std::max(ps.y0, loY >> 4);
  t.box[2] = std::min(ps.x1, (hiX + 15) >> 4), t.box[3] = std::min(ps.y1, (hiY + 15) >> 4);
  t.cover[0] = std::max(ps.x0, (loX + 7) >> 4), t.cover[1] = std::max(ps.y0, (loY + 7) >> 4);
  t.cover[2] = std::min(ps.x1, (hiX - 8) >> 4), t.cover[3] = std::min(ps.y1, (hiY - 8) >> 4);
  t.narrow = hiX - loX < kSmallSpan && hiY - loY < kSmallSpan;
  t.cut = ps.y1 < (hiY - 8) >> 4;
  const int j = flip ? 2 : 1, k = flip ? 1 : 2;
  x[0] = at[0].x, x[1] = at[j].x, x[2] = at[k].x, x[3] = 0;
  y[0] = at[0].y, y[1] = at[j].y, y[2] = at[k].y, y[3] = 0;
#endif
  return t;
}

// DrawTriangle() of known fixed positions, compiled once for each
// instruction set its set-up takes.
[[gnu::always_inline]] inline void TriangleAt(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b0,
                                              const ScreenVertex& c0, const ScreenVertex* flat, const FixedXY* at) {
  const PixelState& ps = *rc.pixel;
  const ScreenVertex* pb = &b0;
  const ScreenVertex* pc = &c0;
  const int64_t area = (int64_t{at[1].x} - at[0].x) * (int64_t{at[2].y} - at[0].y) -
                       (int64_t{at[1].y} - at[0].y) * (int64_t{at[2].x} - at[0].x);
  if (area == 0) return;
  if (area < 0) std::swap(pb, pc);
  const ScreenVertex& b = *pb;
  const ScreenVertex& c = *pc;
  ++rc.stats->triangles;

  // The box of pixels and the box of centres, clamped to the target, and
  // the positions counter-clockwise.
  alignas(16) int32_t x[4], y[4];
  const TriangleBoxes bx = SetUpBoxes(ps, at, area < 0, x, y);
  if (bx.box[0] > bx.box[2] || bx.box[1] > bx.box[3]) return;
  const int minX = bx.box[0], minY = bx.box[1];
  rc.stats->visited += static_cast<uint64_t>(bx.box[2] - minX + 1) * static_cast<uint64_t>(bx.box[3] - minY + 1);
  const int coverX0 = bx.cover[0], coverY0 = bx.cover[1], coverX1 = bx.cover[2], coverY1 = bx.cover[3];
  if (coverX0 > coverX1 || coverY0 > coverY1) return;

  const size_t bpp = ps.fbFormat == 3 ? 4 : 2;
  const RowPrefetch pf{ps.fb + static_cast<size_t>(coverY0) * ps.fbStride * bpp, ps.fbStride * bpp,
                       static_cast<size_t>(coverX0) * bpp, (static_cast<size_t>(coverX1) + 16) * bpp};
  const int width = coverX1 - coverX0 + 1;
  if (!(bx.narrow && width <= 32)) {
    WideTriangle(rc, a, b, c, flat, x, y, minX, minY, coverX0, coverX1, coverY0, coverY1, pf);
    return;
  }
  // The planes first: their division and sums wait on nothing the rows
  // make, so they are worked out while the rows are found (a sliver that
  // covers nothing wastes them).
  Planes pl;
  SetUpPlanes(ps, a, b, c, flat, x, y, minX, minY, pl);
  // Under kSmallSpan high, the box of centres holds at most this many rows.
  SpanRun runs[kSmallSpan / 16 + 1];
  uint64_t pixels = 0;
  const int count = SmallRows(x, y, coverX0, width, coverY0, coverY1, bx.cut, runs, pixels, pf);
  if (count == 0) return;
  ShadeTriangle(rc, a, b, c, pl, minX, minY, runs, count, pixels);
}

// On its own, so that the choice between the two saves no registers first.
[[gnu::noinline]] void TriangleAtBase(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b0,
                                      const ScreenVertex& c0, const ScreenVertex* flat, const FixedXY* at) {
  TriangleAt(rc, a, b0, c0, flat, at);
}

#if defined(GE_ROWS_WIDE)
// The set-up's vectors of four in three-operand form: the two-operand one
// copies a register before nearly every step. The same operations, so the
// same values.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt,bmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,bmi")
#endif
[[gnu::noinline]] void TriangleAtAvx2(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b0,
                                      const ScreenVertex& c0, const ScreenVertex* flat, const FixedXY* at) {
  TriangleAt(rc, a, b0, c0, flat, at);
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

}  // namespace

void DrawTriangle(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b0, const ScreenVertex& c0,
                  const ScreenVertex* flat, const FixedXY* at) {
#if defined(GE_ROWS_WIDE)
  const SpanPath path = ActiveSpanPath();
  if (path == SpanPath::kAvx2 || path == SpanPath::kAvx512) {
    TriangleAtAvx2(rc, a, b0, c0, flat, at);
    return;
  }
#endif
  TriangleAtBase(rc, a, b0, c0, flat, at);
}

void DrawSprite(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b) {
  const PixelState& ps = *rc.pixel;
  ++rc.stats->sprites;
  float ua = a.u / a.invW, va = a.v / a.invW, ub = b.u / b.invW, vb = b.v / b.invW;
  float xa = a.x, xb = b.x, ya = a.y, yb = b.y;
  if (xb < xa) std::swap(xa, xb), std::swap(ua, ub);
  if (yb < ya) std::swap(ya, yb), std::swap(va, vb);
  int minX = std::max(ps.x0, ToInt(std::ceil(xa - 0.5f), -8192, 8192));
  int maxX = std::min(ps.x1, ToInt(std::ceil(xb - 0.5f), -8192, 8192) - 1);
  int minY = std::max(ps.y0, ToInt(std::ceil(ya - 0.5f), -8192, 8192));
  int maxY = std::min(ps.y1, ToInt(std::ceil(yb - 0.5f), -8192, 8192) - 1);
  if (minX > maxX || minY > maxY) return;
  rc.stats->visited += static_cast<uint64_t>(maxX - minX + 1) * static_cast<uint64_t>(maxY - minY + 1);
  float dudx = (ub - ua) / (xb - xa), dvdy = (vb - va) / (yb - ya);
  Fragment f;
  float w = b.invW != 0.0f ? 1.0f / b.invW : 1.0f;
  for (int i = 0; i < kAttrs; ++i) f.attr[i] = Attrs(b)[i] * w;
  f.attr[0] = 1.0f;
  f.attr[kZ] = b.z;
  float lod = 0.0f;
  if (ps.texture) lod = Lod(rc, std::fabs(dudx * dvdy), 1.0f, w);
  if (ps.clearMode) {
    ClearSprite(rc, f, minX, maxX, minY, maxY);
    return;
  }
  SpanShader sh(rc, lod);
  if (!ps.texture && std::all_of(f.attr, f.attr + kSlots, [](float v) { return std::isfinite(v); })) {
    // Without a texture nothing changes across the rectangle: its rows are
    // runs of flat planes (the same values per pixel as the loop below).
    const float flat[kSlots] = {};
    SpanRun runs[kMaxRows];
    const int n = maxX - minX + 1;
    int count = 0;
    for (int y = minY; y <= maxY; ++y) runs[count++] = {minX, y, n};
    sh.Runs({f.attr, flat, flat, minX, minY, runs, count, static_cast<uint64_t>(n) * static_cast<uint64_t>(count)});
    return;
  }
  // Built in place only when used: an empty optional of it cost a clear of
  // its buffers per sprite.
  alignas(CopyRows) unsigned char copyBytes[sizeof(CopyRows)];
  CopyRows* copy = nullptr;
  if (ps.texture && !ps.fog && !ps.separateSpecular && maxX - minX < kMaxRow) {
    copy = new (copyBytes) CopyRows(rc, ChooseLevel(*rc.sample, lod), f, ua, xa, dudx, minX, maxX);
    // Columns off the texel centres: it takes no row, and the rows are shaded together.
    if (!copy->On()) copy = nullptr;
  }
  // Rows the copier does not take wait here, to be shaded together before
  // the next row it takes.
  const int n = maxX - minX + 1;
  float us[kMaxRow + 8], vs[kMaxRows];
  int ys[kMaxRows], waiting = 0;
  bool fused = n <= kMaxRow;
  if (fused)
    for (int i = 0; i < ((n + 7) & ~7); ++i) us[i] = ua + (static_cast<float>(minX + i) + 0.5f - xa) * dudx;
  auto shade = [&] {
    if (waiting == 0) return;
    if (!fused || !sh.Sprite({f.attr, us, vs, ys, minX, n, waiting})) {
      fused = false;
      for (int i = 0; i < waiting; ++i) {
        f.attr[2] = vs[i];
        sh.Begin(minX, ys[i]);
        for (int x = minX; x <= maxX; ++x) {
          f.attr[1] = ua + (x + 0.5f - xa) * dudx;
          sh.Add(f);
        }
        sh.Flush();
      }
    }
    waiting = 0;
  };
  for (int y = minY; y <= maxY; ++y) {
    float v = va + (y + 0.5f - ya) * dvdy;
    if (copy) {
      shade();
      if (copy->Row(y, v)) continue;
    }
    vs[waiting] = v, ys[waiting++] = y;
  }
  shade();
}

namespace {

// A line's steps with nothing to shade but colour and depth (no texture,
// fog or second colour): each step's colour and depth are worked out
// as SpanShader works them out (its Convert() and Shade()), with no fragment
// between, and go to the pixel stage in their order, each on its own row:
// few steps share one, and a call for each run cost more than the pixel.
void PlainLine(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex* flat,
               int steps) {
  const PixelState& ps = *rc.pixel;
  const float dxl = b.x - a.x, dyl = b.y - a.y;
  // z, 1/w, u, v and r, g, b, a, and their differences.
  typedef float F4 __attribute__((vector_size(16)));
  F4 from[2], across[2];
  for (int q = 0; q < 2; ++q) {
    F4 vb;
    std::memcpy(&from[q], &a.z + 4 * q, 16), std::memcpy(&vb, &b.z + 4 * q, 16);
    across[q] = vb - from[q];
  }
  float flatColor[4] = {};
  if (flat) {
    float w = flat->invW != 0.0f ? 1.0f / flat->invW : 1.0f;
    for (int k = 0; k < 4; ++k) flatColor[k] = Attrs(*flat)[3 + k] * w;
  }
  // Room for a step of four lanes past a full run.
  int xs[kSpan + 4], ys[kSpan + 4], n = 0;
  uint32_t color[kSpan + 4];
  uint16_t z[kSpan + 4];
  auto flush = [&] {
    DrawPixels(ps, n, xs, ys, color, z);
    rc.stats->pixels += static_cast<uint64_t>(n);
    n = 0;
  };
  int i = 0;
#if defined(__SSE2__)
  // Four steps a time, each lane the scalar loop's arithmetic below.
  {
    auto all = [](float f) { return _mm_set1_ps(f); };
    // ToInt() and FloorToInt(): maxps and minps pick their second operand
    // for NaN, as the selects there do.
    auto toInt = [&](__m128 f, float lo, float hi) {
      return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(f, all(lo)), all(hi)));
    };
    auto floorToInt = [&](__m128 f) {
      const __m128 g = _mm_min_ps(_mm_max_ps(f, all(-8192.0f)), all(8192.0f));
      const __m128i t = _mm_cvttps_epi32(g);
      return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), g)));
    };
    auto along = [&](float v, float d, __m128 t) { return _mm_add_ps(all(v), _mm_mul_ps(all(d), t)); };
    const __m128 count = all(static_cast<float>(steps));
    const __m128i lo = _mm_set_epi32(ps.y0, ps.x0, ps.y0, ps.x0), hi = _mm_set_epi32(ps.y1, ps.x1, ps.y1, ps.x1);
    for (; i < steps; i += 4) {
      const __m128i step = _mm_add_epi32(_mm_set1_epi32(i), _mm_set_epi32(3, 2, 1, 0));
      const __m128 t = _mm_div_ps(_mm_cvtepi32_ps(step), count);
      const __m128i x = floorToInt(_mm_add_ps(along(a.x, dxl, t), all(0.5f)));
      const __m128i y = floorToInt(_mm_add_ps(along(a.y, dyl, t), all(0.5f)));
      // Lanes past the last step and pixels off the drawable rectangle.
      const __m128i xyLo = _mm_unpacklo_epi32(x, y), xyHi = _mm_unpackhi_epi32(x, y);
      const __m128i offLo = _mm_or_si128(_mm_cmplt_epi32(xyLo, lo), _mm_cmpgt_epi32(xyLo, hi));
      const __m128i offHi = _mm_or_si128(_mm_cmplt_epi32(xyHi, lo), _mm_cmpgt_epi32(xyHi, hi));
      const int off = _mm_movemask_pd(_mm_castsi128_pd(_mm_or_si128(offLo, _mm_slli_epi64(offLo, 32)))) |
                      _mm_movemask_pd(_mm_castsi128_pd(_mm_or_si128(offHi, _mm_slli_epi64(offHi, 32)))) << 2;
      int on = ~off & ((1 << std::min(4, steps - i)) - 1);
      if (!on) continue;
      const __m128 invW = along(from[0][1], across[0][1], t);
      const __m128 wv =
          ps.through ? all(1.0f) : _mm_and_ps(_mm_cmpneq_ps(invW, _mm_setzero_ps()), _mm_div_ps(all(1.0f), invW));
      __m128i packed = _mm_setzero_si128();
      for (int k = 0; k < 4; ++k) {
        const __m128 c = flat ? _mm_mul_ps(all(flatColor[k]), invW) : along(from[1][k], across[1][k], t);
        packed =
            _mm_or_si128(packed, _mm_slli_epi32(toInt(_mm_add_ps(_mm_mul_ps(c, wv), all(0.5f)), 0.0f, 255.0f), 8 * k));
      }
      const __m128i depth = toInt(_mm_add_ps(along(from[0][0], across[0][0], t), all(0.5f)), 0.0f, 65535.0f);
      if (on == 15) {
        // All four steps drawn, as most are: stored as they stand. The
        // depths, 0 to 65535, take a signed pack moved down by 32768.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + n), x), _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + n), y);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(color + n), packed);
        const __m128i half = _mm_sub_epi32(depth, _mm_set1_epi32(32768));
        const __m128i z16 = _mm_xor_si128(_mm_packs_epi32(half, half), _mm_set1_epi16(-32768));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(z + n), z16);
        n += 4;
        if (n > kSpan - 4) flush();
        continue;
      }
      alignas(16) int lx[4], ly[4], lz[4];
      alignas(16) uint32_t lc[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lx), x), _mm_store_si128(reinterpret_cast<__m128i*>(ly), y);
      _mm_store_si128(reinterpret_cast<__m128i*>(lc), packed), _mm_store_si128(reinterpret_cast<__m128i*>(lz), depth);
      for (; on; on &= on - 1) {
        const int l = __builtin_ctz(static_cast<unsigned>(on));
        xs[n] = lx[l], ys[n] = ly[l], color[n] = lc[l], z[n] = static_cast<uint16_t>(lz[l]);
        ++n;
      }
      if (n > kSpan - 4) flush();
    }
  }
#endif
  for (; i < steps; ++i) {
    float t = static_cast<float>(i) / steps;
    int x = FloorToInt(a.x + dxl * t + 0.5f, -8192, 8192), y = FloorToInt(a.y + dyl * t + 0.5f, -8192, 8192);
    if (x < ps.x0 || x > ps.x1 || y < ps.y0 || y > ps.y1) continue;
    const F4 zw = from[0] + across[0] * t, rgba = from[1] + across[1] * t;
    const float invW = zw[1];
    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = flat ? flatColor[k] * invW : rgba[k];
    float wv = invW != 0.0f ? 1.0f / invW : 0.0f;
    if (ps.through) wv = 1.0f;
    uint32_t packed = 0;
    for (int k = 0; k < 4; ++k) packed |= static_cast<uint32_t>(ToInt(c[k] * wv + 0.5f, 0, 255)) << (8 * k);
    xs[n] = x, ys[n] = y, color[n] = packed, z[n] = static_cast<uint16_t>(ToInt(zw[0] + 0.5f, 0, 65535));
    if (++n == kSpan) flush();
  }
  if (n) flush();
}

}  // namespace

void DrawLine(const RasterContext& rc, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex* flat) {
  const PixelState& ps = *rc.pixel;
  ++rc.stats->lines;
  float dxl = b.x - a.x, dyl = b.y - a.y;
  int steps = ToInt(std::ceil(std::max(std::fabs(dxl), std::fabs(dyl))), 0, 16384);
  if (steps == 0) return;
  rc.stats->visited += static_cast<uint64_t>(steps);
  // The general shader stays with the scalar span path, which the others
  // are compared with. In clear mode it shades nothing but colour and depth.
  const bool more = !ps.clearMode && (ps.texture || ps.fog || ps.separateSpecular);
  if (!more && ActiveSpanPath() != SpanPath::kScalar) {
    PlainLine(rc, a, b, flat, steps);
    return;
  }
  SpanShader sh(rc, 0.0f);
  // The attributes from z to fog, four at a time, and their differences.
  typedef float F4 __attribute__((vector_size(16)));
  F4 from[3], across[3];
  for (int q = 0; q < 3; ++q) {
    F4 vb;
    std::memcpy(&from[q], &a.z + 4 * q, 16), std::memcpy(&vb, &b.z + 4 * q, 16);
    across[q] = vb - from[q];
  }
  // A flat colour is proportional to 1/w, as the other attributes are.
  float flatColor[kAttrs] = {};
  if (flat) {
    float w = flat->invW != 0.0f ? 1.0f / flat->invW : 1.0f;
    for (int k = 3; k < 10; ++k) flatColor[k] = Attrs(*flat)[k] * w;
  }
  for (int i = 0; i < steps; ++i) {
    float t = static_cast<float>(i) / steps;
    int x = FloorToInt(a.x + dxl * t + 0.5f, -8192, 8192), y = FloorToInt(a.y + dyl * t + 0.5f, -8192, 8192);
    if (x >= ps.x0 && x <= ps.x1 && y >= ps.y0 && y <= ps.y1) {
      float at[kSlots];
      for (int q = 0; q < 3; ++q) {
        F4 v = from[q] + across[q] * t;
        std::memcpy(at + 4 * q, &v, 16);
      }
      Fragment& f = sh.At(x, y);
      std::memcpy(f.attr, at + 1, kAttrs * sizeof(float));
      f.attr[kZ] = at[0];
      if (flat)
        for (int k = 3; k < 10; ++k) f.attr[k] = flatColor[k] * f.attr[0];
      sh.Put();
    }
  }
  sh.FlushAt();
}

void DrawPoint(const RasterContext& rc, const ScreenVertex& v) {
  const PixelState& ps = *rc.pixel;
  ++rc.stats->points;
  ++rc.stats->visited;
  int x = FloorToInt(v.x, -8192, 8192), y = FloorToInt(v.y, -8192, 8192);
  if (x < ps.x0 || x > ps.x1 || y < ps.y0 || y > ps.y1) return;
  Fragment f;
  for (int k = 0; k < kAttrs; ++k) f.attr[k] = Attrs(v)[k];
  f.attr[kZ] = v.z;
  SpanShader sh(rc, 0.0f);
  ShadeOne(sh, x, y, f);
}

}  // namespace ge
