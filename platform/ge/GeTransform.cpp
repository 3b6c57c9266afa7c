// Vertex fetch and transform (see GeTransform.h).
#include "platform/ge/GeTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ge {
namespace {

// Indexed by a two-bit format code. Code 0 means the field is absent, and codes 1, 2 and 3 take 1,
// 2 and 4 bytes a component.
const uint8_t kCompSize[4] = {0, 1, 2, 4};

// Rounds by division, so a need not be a power of two: AlignUp(11, 4) is 8 + 4 = 12. An alignment
// of zero leaves v alone instead of dividing by it.
uint32_t AlignUp(uint32_t v, uint32_t a) { return a ? (v + a - 1) / a * a : v; }

// 4x3 column-major applied to (x, y, z, w).
void Apply43(const float* m, const float* v, float w, float* out) {
  // The last column is the translation, so callers pass w = 1 for points and w = 0 for directions.
  // Later rows still read v, so out must not overlap it.
  for (int i = 0; i < 3; ++i) out[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2] + m[9 + i] * w;
}

// Floats come back unchanged whatever isSigned and raw say. Integers are divided by half their
// unsigned range unless raw: signed byte -128 gives -1.0, while unsigned byte 128 gives +1.0 and
// 255 gives 1.9921875.
float ReadScaled(const uint8_t* p, uint8_t fmt, bool isSigned, bool raw) {
  switch (fmt) {
    case 1: {
      float v = isSigned ? static_cast<float>(static_cast<int8_t>(p[0])) : static_cast<float>(p[0]);
      return raw ? v : v * (1.0f / 128.0f);
    }
    case 2: {
      uint16_t u;
      std::memcpy(&u, p, 2);
      float v = isSigned ? static_cast<float>(static_cast<int16_t>(u)) : static_cast<float>(u);
      return raw ? v : v * (1.0f / 32768.0f);
    }
    case 3: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    default:
      return 0.0f;
  }
}

// i / n for every channel value i: the same quotients, looked up.
struct UnitTables {
  float of15[16] = {}, of31[32] = {}, of63[64] = {}, of255[256] = {};
  constexpr UnitTables() {
    for (int i = 0; i < 16; ++i) of15[i] = static_cast<float>(i) / 15.0f;
    for (int i = 0; i < 32; ++i) of31[i] = static_cast<float>(i) / 31.0f;
    for (int i = 0; i < 64; ++i) of63[i] = static_cast<float>(i) / 63.0f;
    for (int i = 0; i < 256; ++i) of255[i] = static_cast<float>(i) / 255.0f;
  }
};
// Being constexpr, the tables are filled at compile time and a lookup costs no division. The last
// entry of each is exactly 1.0.
constexpr UnitTables kUnit;

// Red sits in the lowest bits. With format 4, 0xF81F gives red 31/31, green 0 and blue 31/31;
// having no alpha bits, that format is opaque. Any format not listed reads four bytes, so callers
// must skip the call when the vertex has no colour.
void ReadColor(const uint8_t* p, uint8_t fmt, float* c) {
  uint16_t h;
  switch (fmt) {
    case 4:
      std::memcpy(&h, p, 2);
      c[0] = kUnit.of31[h & 31], c[1] = kUnit.of63[(h >> 5) & 63], c[2] = kUnit.of31[h >> 11], c[3] = 1.0f;
      break;
    case 5:
      std::memcpy(&h, p, 2);
      c[0] = kUnit.of31[h & 31], c[1] = kUnit.of31[(h >> 5) & 31], c[2] = kUnit.of31[(h >> 10) & 31];
      c[3] = (h >> 15) ? 1.0f : 0.0f;
      break;
    case 6:
      std::memcpy(&h, p, 2);
      for (int i = 0; i < 4; ++i) c[i] = kUnit.of15[(h >> (4 * i)) & 15];
      break;
    default:
      for (int i = 0; i < 4; ++i) c[i] = kUnit.of255[p[i]];
      break;
  }
}

void Normalize(float* v) {
  float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays zero instead of turning into NaNs.
  if (l > 0.0f) v[0] /= l, v[1] /= l, v[2] /= l;
}

// One copy, no weights, float texture coordinates, normal and position: the
// layout of most draws, read without the general loop. Adding to zero as
// that loop does turns -0 into +0 the same way.
bool PlainFloat(const VertexLayout& l) {
  // Neither the colour format nor through mode needs a test: Fetch() decodes colours with
  // ReadColor() on this path too, and ReadScaled() ignores raw for floats.
  return l.morphs == 1 && !l.wtFmt && (l.tcFmt == 0 || l.tcFmt == 3) && (l.nrmFmt == 0 || l.nrmFmt == 3) &&
         l.posFmt == 3;
}

// Through mode with 16-bit positions, 16-bit texels or none, an 8888 colour
// or none, one copy: the layout of sprites and lines, read without the
// general loop. Every value is an integer or a colour byte's quotient, which
// adding to zero, as that loop does, leaves as it is.
bool PlainThrough(const VertexLayout& l) {
  return l.through && l.morphs == 1 && !l.wtFmt && !l.nrmFmt && l.posFmt == 2 && (l.tcFmt == 0 || l.tcFmt == 2) &&
         (l.colFmt == 0 || l.colFmt == 7);
}

void ReadFloats(const uint8_t* p, int n, float* out) {
  for (int i = 0; i < n; ++i) {
    float f;
    std::memcpy(&f, p + 4 * i, 4);
    out[i] = 0.0f + f;
  }
}

}  // namespace

// Turns the type word into formats and byte offsets. Float texture coordinates with byte
// positions, for example, put the coordinates at 0, the position at 8 to 10, and round the 11
// bytes up to a copy of 12.
VertexLayout DecodeLayout(uint32_t vtype) {
  VertexLayout l;
  l.vtype = vtype;
  l.tcFmt = vtype & 3;
  l.colFmt = (vtype >> 2) & 7;
  l.nrmFmt = (vtype >> 5) & 3;
  l.posFmt = (vtype >> 7) & 3;
  l.wtFmt = (vtype >> 9) & 3;
  l.idxFmt = (vtype >> 11) & 3;
  // The field holds the count less one, so 0 to 7 mean 1 to 8 weights; the morph count below works
  // the same way.
  l.weights = static_cast<uint8_t>(((vtype >> 14) & 7) + 1);
  l.morphs = static_cast<uint8_t>(((vtype >> 18) & 7) + 1);
  l.through = (vtype >> 23) & 1;
  // Codes 1 to 3 count as no colour, so later code need only test for nonzero.
  if (l.colFmt < 4) l.colFmt = 0;
  uint32_t colSize = l.colFmt == 7 ? 4 : (l.colFmt ? 2 : 0);
  uint32_t off = 0, largest = 1;
  // Aligns the running offset to the component size, reserves the field and returns its start.
  // Even with eight float weights and every other field at its largest, a copy ends at byte 68, so
  // offsets fit in eight bits.
  auto place = [&](uint32_t comp, uint32_t count) {
    off = AlignUp(off, comp);
    uint32_t at = off;
    off += comp * count;
    largest = std::max(largest, comp);
    return static_cast<uint8_t>(at);
  };
  // The order of these calls is the order of the fields in memory; swapping two would move the
  // offsets of both.
  if (l.wtFmt) l.wtOff = place(kCompSize[l.wtFmt], l.weights);
  if (l.tcFmt) l.tcOff = place(kCompSize[l.tcFmt], 2);
  if (l.colFmt) l.colOff = place(colSize, 1);
  if (l.nrmFmt) l.nrmOff = place(kCompSize[l.nrmFmt], 3);
  if (l.posFmt) l.posOff = place(kCompSize[l.posFmt], 3);
  // Padding the end to the largest component keeps the fields of the next morph copy, and of the
  // next vertex, aligned as in the first.
  l.oneSize = AlignUp(off, largest);
  l.stride = l.oneSize * l.morphs;
  return l;
}

// Column-major a times b, so b acts on a vector first. The product is built in t because out may
// be one of the inputs, as it is in BuildTransformState().
void MulMat44(const float* a, const float* b, float* out) {
  float t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      t[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
  std::memcpy(out, t, sizeof t);
}

void Mat43To44(const float* m, float* out) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) out[c * 4 + r] = m[c * 3 + r];
    out[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
  }
}

// With lights false, the settings in s.light stay as the last build left them; only its on flag is
// refreshed. The layout is likewise kept until the vertex type changes, so s must live on between
// draws.
void BuildTransformState(const Regs& r, TransformState& s, bool lights) {
  // A new world matrix comes with most draws, a new vertex type with few.
  if (s.layout.vtype != r.cmd[kVtype] || s.layout.stride == 0) s.layout = DecodeLayout(r.cmd[kVtype]);
  // Through mode reads no matrix, and leaving it marks every state, so the
  // next draw that reads them builds them.
  if (!s.layout.through) {
    float w4[16], v4[16];
    Mat43To44(r.world, w4);
    Mat43To44(r.view, v4);
    MulMat44(v4, w4, s.wvp);
    // Here wvp holds only view times world. The fog distance needs that product, so it must be
    // copied out before the projection is multiplied in.
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i) s.viewWorld[c * 3 + i] = s.wvp[c * 4 + i];
    MulMat44(r.proj, s.wvp, s.wvp);
    std::memcpy(s.world, r.world, sizeof s.world);
    std::memcpy(s.bone, r.bone, sizeof s.bone);
  }
  std::memcpy(s.morph, r.morph, sizeof s.morph);
  s.skinned = s.layout.wtFmt != 0;
  s.uvScale[0] = ArgFloat(r.cmd[kTexScaleU]);
  s.uvScale[1] = ArgFloat(r.cmd[kTexScaleV]);
  s.uvOff[0] = ArgFloat(r.cmd[kTexOffU]);
  s.uvOff[1] = ArgFloat(r.cmd[kTexOffV]);
  s.mapMode = r.cmd[kTexMapMode] & 3;
  s.projSrc = (r.cmd[kTexMapMode] >> 8) & 3;
  s.envU = r.cmd[kEnvLights] & 3;
  s.envV = (r.cmd[kEnvLights] >> 8) & 3;
  std::memcpy(s.texMtx, r.tex, sizeof s.texMtx);
  // Only environment mapping reads the axes; a draw of another mapping
  // builds them again when it changes to it.
  for (int k = 0; k < 2 && s.mapMode >= 2; ++k) {
    int n = k ? s.envV : s.envU;
    // Each light's position takes three consecutive registers: light 2 starts at kLight0Pos + 6.
    for (int i = 0; i < 3; ++i) s.envAxis[k][i] = ArgFloat(r.cmd[kLight0Pos + 3 * n + i]);
    Normalize(s.envAxis[k]);
  }
  uint32_t tsize = r.cmd[kTsize0];
  // The size registers hold exponents, capped at 9: 8 gives 256 texels, and 12 gives 512 rather
  // than 4096.
  s.texW = static_cast<float>(1u << std::min(tsize & 15u, 9u));
  s.texH = static_cast<float>(1u << std::min((tsize >> 8) & 15u, 9u));
  s.fog = (r.cmd[kFogOn] & 1) && !s.layout.through;
  s.fogEnd = ArgFloat(r.cmd[kFogEnd]);
  s.fogScale = ArgFloat(r.cmd[kFogScale]);
  s.defaultColor = (r.cmd[kMatAmbient] & 0xFFFFFF) | (r.cmd[kMatAlpha] & 0xFF) << 24;
  if (lights) BuildLightingState(r, s.light);
  // Set after BuildLightingState() and outside its condition, so the flag follows the current
  // register in either case.
  s.light.on = (r.cmd[kLightingOn] & 1) && !s.layout.through;
}

namespace {
// Two common layouts take short paths that must yield what the general loop would. The caller must
// ensure that the stride bytes at index are readable.
[[gnu::always_inline]] inline void Fetch(const TransformState& s, const uint8_t* vertices, uint32_t index,
                                         ModelVertex& out) {
  const VertexLayout& l = s.layout;
  const uint8_t* v = vertices + static_cast<size_t>(index) * l.stride;
  auto defaultColor = [&] {
    for (int i = 0; i < 4; ++i) out.col[i] = kUnit.of255[(s.defaultColor >> (8 * i)) & 0xFF];
  };
  if (PlainFloat(l)) {
    // Every field written once, without clearing the whole vertex first.
    out.hasColor = l.colFmt != 0;
    for (float& w : out.wt) w = 0.0f;
    out.uv[0] = out.uv[1] = 0.0f;
    out.nrm[0] = out.nrm[1] = out.nrm[2] = 0.0f;
    if (l.tcFmt) ReadFloats(v + l.tcOff, 2, out.uv);
    if (l.colFmt)
      ReadColor(v + l.colOff, l.colFmt, out.col);
    else
      defaultColor();
    if (l.nrmFmt) ReadFloats(v + l.nrmOff, 3, out.nrm);
    ReadFloats(v + l.posOff, 3, out.pos);
    return;
  }
  if (PlainThrough(l)) {
    out.hasColor = l.colFmt != 0;
    for (float& w : out.wt) w = 0.0f;
    out.nrm[0] = out.nrm[1] = out.nrm[2] = 0.0f;
    uint16_t h[3];
    if (l.tcFmt) {
      std::memcpy(h, v + l.tcOff, 4);
      out.uv[0] = static_cast<float>(h[0]), out.uv[1] = static_cast<float>(h[1]);
    } else {
      out.uv[0] = out.uv[1] = 0.0f;
    }
    if (l.colFmt)
      ReadColor(v + l.colOff, l.colFmt, out.col);
    else
      defaultColor();
    // x and y are signed, the depth is not.
    std::memcpy(h, v + l.posOff, 6);
    // The same bits read differently by axis: 0xFFFF is -1 in x or y but 65535 in depth.
    out.pos[0] = static_cast<float>(static_cast<int16_t>(h[0]));
    out.pos[1] = static_cast<float>(static_cast<int16_t>(h[1]));
    out.pos[2] = static_cast<float>(h[2]);
    return;
  }
  // The loop below adds into these fields, so they must start at zero. The default colour goes in
  // after the clearing and stays, since the loop adds no colour when the format is 0.
  std::memset(&out, 0, sizeof out);
  out.hasColor = l.colFmt != 0;
  if (!out.hasColor) defaultColor();
  bool raw = l.through;
  if (l.wtFmt) {
    uint32_t sz = kCompSize[l.wtFmt];
    // Weights come from the first morph copy only and are scaled even in through mode: byte 128 is
    // a weight of 1.0.
    for (int i = 0; i < l.weights; ++i) out.wt[i] = ReadScaled(v + l.wtOff + i * sz, l.wtFmt, false, false);
  }
  for (int k = 0; k < l.morphs; ++k) {
    const uint8_t* c = v + k * l.oneSize;
    // A single copy counts in full, whatever s.morph[0] holds. With two copies weighted 0.25 and
    // 0.75, x values 4 and 8 blend to 1 + 6 = 7.
    float mw = l.morphs > 1 ? s.morph[k] : 1.0f;
    if (l.tcFmt) {
      uint32_t sz = kCompSize[l.tcFmt];
      for (int i = 0; i < 2; ++i) out.uv[i] += mw * ReadScaled(c + l.tcOff + i * sz, l.tcFmt, false, raw);
    }
    if (l.colFmt) {
      float col[4];
      ReadColor(c + l.colOff, l.colFmt, col);
      for (int i = 0; i < 4; ++i) out.col[i] += mw * col[i];
    }
    if (l.nrmFmt) {
      uint32_t sz = kCompSize[l.nrmFmt];
      for (int i = 0; i < 3; ++i) out.nrm[i] += mw * ReadScaled(c + l.nrmOff + i * sz, l.nrmFmt, true, false);
    }
    if (l.posFmt) {
      uint32_t sz = kCompSize[l.posFmt];
      for (int i = 0; i < 3; ++i) {
        // Through-mode depth is an unsigned 16-bit value.
        bool isSigned = !(raw && i == 2 && l.posFmt == 2);
        out.pos[i] += mw * ReadScaled(c + l.posOff + i * sz, l.posFmt, isSigned, raw);
      }
    }
  }
}

// Through-mode vertices are already in screen units and texels, so they return early. Others are
// skinned, projected, given texture coordinates, lit and fogged, in that order, since the later
// steps use the skinned position and normal.
[[gnu::always_inline]] inline void Transform(const TransformState& s, const ModelVertex& in, ClipVertex& out) {
  out.sr = out.sg = out.sb = 0.0f;
  out.fog = 1.0f;
  if (s.layout.through) {
    out.x = in.pos[0], out.y = in.pos[1], out.z = in.pos[2], out.w = 1.0f;
    out.u = in.uv[0], out.v = in.uv[1];
    out.r = in.col[0] * 255.0f, out.g = in.col[1] * 255.0f, out.b = in.col[2] * 255.0f, out.a = in.col[3] * 255.0f;
    return;
  }
  float p[3] = {in.pos[0], in.pos[1], in.pos[2]};
  float n[3] = {in.nrm[0], in.nrm[1], in.nrm[2]};
  if (s.skinned) {
    float sp[3] = {0, 0, 0}, sn[3] = {0, 0, 0};
    for (int b = 0; b < s.layout.weights; ++b) {
      float w = in.wt[b];
      // A zero weight skips its matrix, so infinities or NaNs in an unused bone cannot reach the
      // sum. The weights are not normalised: a total of 0.75 gives 0.75 of the blended position.
      if (w == 0.0f) continue;
      float tp[3], tn[3];
      Apply43(s.bone[b], in.pos, 1.0f, tp);
      Apply43(s.bone[b], in.nrm, 0.0f, tn);
      for (int i = 0; i < 3; ++i) sp[i] += w * tp[i], sn[i] += w * tn[i];
    }
    std::memcpy(p, sp, sizeof p);
    std::memcpy(n, sn, sizeof n);
  }
  const float* m = s.wvp;
  // There is no division by w here: the result stays in clip space.
  out.x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
  out.y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
  out.z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
  out.w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];

  bool needWorld = s.light.on || s.mapMode == 2;
  float wp[3] = {0, 0, 0}, wn[3] = {0, 0, 0};
  if (needWorld) {
    Apply43(s.world, p, 1.0f, wp);
    Apply43(s.world, n, 0.0f, wn);
    Normalize(wn);
  }

  // Texture coordinates, then into level-0 texels.
  float u = in.uv[0], v = in.uv[1];
  if (s.mapMode == 0) {
    u = u * s.uvScale[0] + s.uvOff[0];
    v = v * s.uvScale[1] + s.uvOff[1];
  } else if (s.mapMode == 1) {
    float src[3] = {0, 0, 0};
    // Picks what the texture matrix projects: the position, the vertex's own coordinates, the
    // normalised normal or the normal as it is. Position and normal are in model space, after
    // skinning.
    switch (s.projSrc) {
      case 0:
        std::memcpy(src, p, sizeof src);
        break;
      case 1:
        src[0] = in.uv[0], src[1] = in.uv[1];
        break;
      case 2:
        std::memcpy(src, n, sizeof src), Normalize(src);
        break;
      default:
        std::memcpy(src, n, sizeof src);
        break;
    }
    float stq[3];
    Apply43(s.texMtx, src, 1.0f, stq);
    // A zero q counts as 1, so the division cannot fail.
    float q = stq[2] != 0.0f ? stq[2] : 1.0f;
    u = stq[0] / q, v = stq[1] / q;
  } else {
    // Map mode 3 without lighting gets here with no world normal computed yet; in the other cases
    // wn is ready.
    if (!needWorld) {
      Apply43(s.world, n, 0.0f, wn);
      Normalize(wn);
    }
    // Maps the cosine between normal and axis from -1..1 to 0..1: facing along the axis gives 1,
    // at right angles 0.5, opposite 0.
    u = 0.5f * (1.0f + wn[0] * s.envAxis[0][0] + wn[1] * s.envAxis[0][1] + wn[2] * s.envAxis[0][2]);
    v = 0.5f * (1.0f + wn[0] * s.envAxis[1][0] + wn[1] * s.envAxis[1][1] + wn[2] * s.envAxis[1][2]);
  }
  out.u = u * s.texW, out.v = v * s.texH;

  float prim[4] = {in.col[0], in.col[1], in.col[2], in.col[3]};
  float sec[3] = {0, 0, 0};
  if (s.light.on) LightVertex(s.light, wp, wn, in.col, prim, sec);
  auto c255 = [](float x) { return std::clamp(x, 0.0f, 1.0f) * 255.0f; };
  out.r = c255(prim[0]), out.g = c255(prim[1]), out.b = c255(prim[2]), out.a = c255(prim[3]);
  out.sr = c255(sec[0]), out.sg = c255(sec[1]), out.sb = c255(sec[2]);

  if (s.fog) {
    const float* vw = s.viewWorld;
    // The distance is the negated view-space z. With fogEnd 100 and fogScale 0.02, a vertex at 75
    // gets (100 - 75) * 0.02 = 0.5.
    float d = -(vw[2] * p[0] + vw[5] * p[1] + vw[8] * p[2] + vw[11]);
    out.fog = std::clamp((s.fogEnd - d) * s.fogScale, 0.0f, 1.0f);
  }
  // Where two NaNs meet, the sign of the result is the first operand's, and
  // the compiler orders commutative operands as it likes: one NaN for all
  // keeps the wide path's bits equal to these.
  float* f = &out.x;
  // Walks the vertex as an array of floats, so ClipVertex must start with x and hold nothing but
  // floats. Only a NaN differs from itself.
  for (size_t i = 0; i < sizeof(ClipVertex) / sizeof(float); ++i)
    if (f[i] != f[i]) f[i] = std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

void FetchVertex(const TransformState& s, const uint8_t* vertices, uint32_t index, ModelVertex& out) {
  Fetch(s, vertices, index, out);
}

void TransformVertex(const TransformState& s, const ModelVertex& in, ClipVertex& out) { Transform(s, in, out); }

// Gives the same vertex as FetchVertex() followed by TransformVertex().
void FetchTransform(const TransformState& s, const uint8_t* vertices, uint32_t index, ClipVertex& out) {
  // One body: the model vertex stays in registers between the two.
  ModelVertex m;
  Fetch(s, vertices, index, m);
  Transform(s, m, out);
}

}  // namespace ge
