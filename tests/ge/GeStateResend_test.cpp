// A list sends a draw's whole state again with every draw. Writing a
// register's own value again must leave the picture as it was, and every real
// change must still reach the next draw, whichever stage state reads it: one
// list run at once must draw what the same draws give when every stage state
// is rebuilt before each of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GePixelCamera.h"

namespace {

using namespace getest;

uint32_t Word(uint8_t op, uint32_t arg) { return static_cast<uint32_t>(op) << 24 | (arg & 0xFFFFFF); }
uint32_t Float(uint8_t op, float f) { return Word(op, FloatArg(f)); }

struct LitVertex {  // 0x1FF: float UV, 8888 colour, float normal, float position
  float u, v;
  uint32_t color;
  float nx, ny, nz, x, y, z;
};
constexpr uint32_t kLit = 0x1FF, kThrough = 0x8001FF;

struct ResendCase {
  const char* name;
  // Words ahead of the first and the last of four draws (after the whole base
  // state again), and ahead of the second and the third.
  std::vector<uint32_t> before, after;
  uint32_t vtypeAfter = kLit;
  // What the pictures of the case show by themselves: the change, and the
  // same picture for the same words in every cell (not so under a
  // highlight, which follows the place); or nothing.
  enum Shows { kChange, kChangeHere, kNothing } shows = kChange;
};

// Draws are numbered cells of 14 x 14 pixels, 32 to a row.
int CellX(int k) { return 4 + 14 * (k % 32); }
int CellY(int k) { return 4 + 14 * (k / 32); }

class GeStateResendTest : public ::testing::Test {
 protected:
  // The state every case starts from: a directional light, fog set up but
  // off, a 2 x 2 texture set up but off.
  std::vector<uint32_t> Base() {
    const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<uint32_t> w;
    auto add = [&](std::initializer_list<uint32_t> ws) { w.insert(w.end(), ws); };
    add({Word(kPsm, 3), Word(kFbp, 0), Word(kFbw, 512), Word(kZbp, 0x110000), Word(kZbw, 512),
         Word(kScissor0, 0), Word(kScissor1, 479 | 271 << 10), Word(kShade, 1)});
    for (uint8_t sel : {kWorldSelect, kViewSelect}) {
      w.push_back(Word(sel, 0));
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) w.push_back(Float(static_cast<uint8_t>(sel + 1), I[c * 4 + r]));
    }
    w.push_back(Word(kProjSelect, 0));
    for (float f : I) w.push_back(Float(kProjData, f));
    add({Float(kViewportSx, 1), Float(kViewportSy, 1), Float(kViewportSz, 1), Float(kViewportPx, 2048),
         Float(kViewportPy, 2048), Float(kViewportPz, 0), Word(kOffsetX, 2048 << 4), Word(kOffsetY, 2048 << 4),
         Word(kDepthMin, 0), Word(kDepthMax, 65535), Word(kCullOn, 0), Word(kFrontFace, 0)});
    add({Word(kLightingOn, 1), Word(kLight0On, 1), Word(kLight0Type, 0), Float(kLight0Pos, 0.5f),
         Float(kLight0Pos + 1, 0.0f), Float(kLight0Pos + 2, 1.0f), Word(kLight0Color, 0x101010),
         Word(kLight0Color + 1, 0xFFFFFF), Word(kLight0Color + 2, 0x808080), Word(kMatSource, 0),
         Word(kMatEmissive, 0), Word(kMatAmbient, 0x402010), Word(kMatAlpha, 0xFF), Word(kMatDiffuse, 0xC8C8C8),
         Word(kMatSpecular, 0xFFFFFF), Float(kSpecPower, 4.0f), Word(kAmbientColor, 0), Word(kAmbientAlpha, 0xFF),
         Word(kLightModel, 0)});
    add({Word(kFogOn, 0), Float(kFogEnd, 0.0f), Float(kFogScale, 1.0f), Word(kFogColor, 0xFF0000)});
    const uint32_t ta = guest::ToGuest(texels_);
    add({Word(kTextureOn, 0), Word(kTbp0, ta), Word(kTbw0, (ta >> 8 & 0x0F0000) | 2), Word(kTsize0, 1 | 1 << 8),
         Word(kTexFormat, 3), Word(kTexFunc, 0), Float(kTexScaleU, 1), Float(kTexScaleV, 1), Float(kTexOffU, 0),
         Float(kTexOffV, 0)});
    return w;
  }

  // Two triangles of opposite turn in cell k, vertex colours apart.
  std::vector<uint32_t> Draw(int k, uint32_t vtype) {
    const float x = static_cast<float>(CellX(k)), y = static_cast<float>(CellY(k));
    const bool through = vtype & 0x800000;
    const float z = through ? 100.0f : 0.5f, s = through ? 2.0f : 1.0f;
    auto* v = mem.Alloc<LitVertex>(6 * sizeof(LitVertex));
    const float at[6][2] = {{0, 0}, {10, 0}, {0, 10}, {11, 11}, {11, 1}, {1, 11}};
    const uint32_t colors[3] = {0xFF20C040, 0xFFC04020, 0xFF4020C0};
    for (int i = 0; i < 6; ++i)
      v[i] = {at[i][0] / 10.0f * s, at[i][1] / 10.0f * s, colors[i % 3], 0.3f, 0.2f, 0.93f,
              x + at[i][0], y + at[i][1], z};
    const uint32_t va = guest::ToGuest(v);
    return {Word(kVtype, vtype), Word(kBase, (va & 0x0FFFFFFF) >> 8), Word(kVaddr, va),
            Word(kPrim, 6 | static_cast<uint32_t>(kTriangles) << 16)};
  }

  void SetUp() override {
    texels_ = mem.Alloc<uint32_t>(16);
    const uint32_t t[4] = {0xFFFFFFFF, 0xFF2040FF, 0xFF40FF20, 0xFFFF2040};
    std::memcpy(texels_, t, sizeof t);
  }

  // The segments of the program, each ending in a draw, for the cases.
  std::vector<std::vector<uint32_t>> Program(const std::vector<ResendCase>& cases) {
    std::vector<std::vector<uint32_t>> segs;
    int k = 0;
    for (const ResendCase& c : cases) {
      const std::vector<uint32_t>* words[4] = {&c.before, &c.after, &c.after, &c.before};
      for (int d = 0; d < 4; ++d) {
        std::vector<uint32_t> seg = d == 0 || d == 3 ? Base() : std::vector<uint32_t>{};
        seg.insert(seg.end(), words[d]->begin(), words[d]->end());
        std::vector<uint32_t> draw = Draw(k++, d == 1 || d == 2 ? c.vtypeAfter : kLit);
        seg.insert(seg.end(), draw.begin(), draw.end());
        segs.push_back(seg);
      }
    }
    return segs;
  }

  uint32_t List(const std::vector<uint32_t>& words) {
    auto* l = mem.Alloc<uint32_t>(4 * (words.size() + 2));
    std::memcpy(l, words.data(), 4 * words.size());
    l[words.size()] = Word(kFinish, 0), l[words.size() + 1] = Word(kEnd, 0);
    return guest::ToGuest(l);
  }

  std::vector<uint8_t> Frame() {
    const uint8_t* fb = guest::VramBase();
    return std::vector<uint8_t>(fb, fb + 512 * 272 * 4);
  }

  Guest mem;
  uint32_t* texels_ = nullptr;
};

TEST_F(GeStateResendTest, AListRunAtOnceDrawsWhatFreshStatesDraw) {
  const std::vector<ResendCase> cases = {
      {"light colour", {}, {Word(kLight0Color + 1, 0x3060C0)}},
      {"light direction", {}, {Float(kLight0Pos + 2, 0.3f)}},
      {"light off", {}, {Word(kLight0On, 0)}},
      {"lighting off", {}, {Word(kLightingOn, 0)}},
      {"material diffuse", {}, {Word(kMatDiffuse, 0x00C000)}},
      {"material ambient", {}, {Word(kMatAmbient, 0x0000FF)}},
      {"ambient light", {}, {Word(kAmbientColor, 0x404040)}},
      {"highlight", {}, {Word(kLight0Type, 1)}, kLit, ResendCase::kChangeHere},
      {"specular power", {Word(kLight0Type, 1)}, {Word(kLight0Type, 1), Float(kSpecPower, 1.0f)}, kLit,
       ResendCase::kChangeHere},
      {"separate specular", {Word(kLight0Type, 1)}, {Word(kLight0Type, 1), Word(kLightModel, 1)}, kLit,
       ResendCase::kChangeHere},
      {"eye depth", {Word(kLight0Type, 1)}, {Word(kLight0Type, 1), Word(kViewSelect, 11), Float(kViewData, 3.0f)},
       kLit, ResendCase::kChangeHere},
      // A whole matrix again, its x translation the one change, and the
      // matrix's second half, the same change among words as they were: a
      // run of data words marks its state when any of them changes an element.
      {"world translation", {},
       {Word(kWorldSelect, 0), Float(kWorldData, 1), Float(kWorldData, 0), Float(kWorldData, 0),
        Float(kWorldData, 0), Float(kWorldData, 1), Float(kWorldData, 0), Float(kWorldData, 0),
        Float(kWorldData, 0), Float(kWorldData, 1), Float(kWorldData, 1), Float(kWorldData, 0),
        Float(kWorldData, 0)}},
      {"world translation in a run", {},
       {Word(kWorldSelect, 6), Float(kWorldData, 0), Float(kWorldData, 0), Float(kWorldData, 1),
        Float(kWorldData, 1), Float(kWorldData, 0), Float(kWorldData, 0)}},
      {"viewport", {}, {Float(kViewportPx, 2047)}},
      {"screen offset", {}, {Word(kOffsetY, 2045 << 4)}},
      {"cull", {}, {Word(kCullOn, 1)}},
      {"front face", {Word(kCullOn, 1)}, {Word(kCullOn, 1), Word(kFrontFace, 1)}},
      {"flat shade", {Word(kLightingOn, 0)}, {Word(kLightingOn, 0), Word(kShade, 0)}},
      {"fog", {}, {Word(kFogOn, 1)}},
      {"texture", {}, {Word(kTextureOn, 1)}},
      {"texture scale", {Word(kTextureOn, 1)}, {Word(kTextureOn, 1), Float(kTexScaleU, 0.5f)}},
      {"texture function", {Word(kTextureOn, 1)}, {Word(kTextureOn, 1), Word(kTexFunc, 1)}},
      {"through mode", {Word(kCullOn, 1)}, {Word(kCullOn, 1)}, kThrough},
      {"texture outside memory", {}, {Word(kTextureOn, 1), Word(kTbp0, 0x100), Word(kTbw0, 2)}, kLit, ResendCase::kNothing},
  };
  const auto segs = Program(cases);

  // At once: one list, every state written again before every draw.
  std::vector<uint32_t> all;
  for (const auto& s : segs) all.insert(all.end(), s.begin(), s.end());
  Engine once;
  once.SetLog([](const std::string&) {});
  ASSERT_EQ(once.Run(List(all)).end, RunEnd::kEnd);
  const std::vector<uint8_t> got = Frame();
  std::memset(guest::VramBase(), 0, guest::kVramSize);

  // Fresh: each draw in a list of its own, every stage state rebuilt.
  Engine fresh;
  fresh.SetLog([](const std::string&) {});
  for (const auto& s : segs) {
    fresh.SetRegs(fresh.regs());
    ASSERT_EQ(fresh.Run(List(s)).end, RunEnd::kEnd);
  }
  const std::vector<uint8_t> want = Frame();

  auto cell = [&](const std::vector<uint8_t>& f, int k) {
    std::vector<uint8_t> c;
    for (int y = 0; y < 14; ++y) {
      const uint8_t* row = f.data() + (static_cast<size_t>(CellY(k) - 2 + y) * 512 + CellX(k) - 2) * 4;
      c.insert(c.end(), row, row + 14 * 4);
    }
    return c;
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const ResendCase& c = cases[i];
    const int k = static_cast<int>(4 * i);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(cell(got, k + d), cell(want, k + d)) << c.name << ", draw " << d;
    // The case is worth its place: the change shows, the same value again
    // draws the same, and the old value draws the old picture.
    if (c.shows == ResendCase::kNothing) continue;
    EXPECT_NE(cell(want, k), cell(want, k + 1)) << c.name;
    if (c.shows == ResendCase::kChangeHere) continue;
    EXPECT_EQ(cell(want, k + 1), cell(want, k + 2)) << c.name;
    EXPECT_EQ(cell(want, k), cell(want, k + 3)) << c.name;
  }
  EXPECT_EQ(got, want);
  EXPECT_GT(once.ErrorCount(GeError::kBadTexture), 0u);
  for (int e = 0; e < static_cast<int>(GeError::kCount); ++e)
    EXPECT_EQ(once.ErrorCount(static_cast<GeError>(e)), fresh.ErrorCount(static_cast<GeError>(e))) << ErrorName(
        static_cast<GeError>(e));
}

}  // namespace
