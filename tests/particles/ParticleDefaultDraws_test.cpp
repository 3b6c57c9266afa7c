// The default ribbon draw and the trail ribbons: what they draw, with which
// colours, and how wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CapturedBoard.h"
#include "ParticleFixture.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMRenderHelper.h"
#include "particles/ScreenGrab.h"
#include "math/CTPointChain.h"
#include "particles/ParticleDefaultDraws.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgTestFrame.h"
#include "vtg/VtgState.h"

namespace {

using DefaultDraws = ptest::Particles;

// Ending the frame comes first, as the list is read whole afterwards. Call this after the last
// draw, and once per frame.
std::vector<uint32_t> FrameWords(drawtest::Frame& frame) {
  VtgContext__EndFrame(frame.ctx);
  return FlattenList(VtgContext__GetFrameList(frame.ctx)).words;
}

// The counts of the triangle strips drawn.
std::vector<uint32_t> StripCounts(const std::vector<uint32_t>& words) {
  std::vector<uint32_t> counts;
  // A primitive word has its command and type in the upper half and its vertex count in the lower:
  // 0x0404001E is a triangle strip of 30 vertices, so 30 is stored. Other primitive types are
  // passed over.
  for (uint32_t w : words)
    if ((w >> 16) == 0x0404) counts.push_back(w & 0xFFFF);
  return counts;
}

// A trail of 16 points straight down from `top`, `step` apart.
void LayTrail(CTParticleBase* p, VtgVector top, float step) {
  // CreateTrail allocates the points; their positions are then all overwritten, so the shape does
  // not depend on where the particle stood. From y -10 with a step of 1 the 16 points run to -10 +
  // 15 = 5.
  p->CreateTrail(step);
  for (int32_t k = 0; k < p->m_pTrail->count; ++k)
    p->m_pTrail->positions[k] = {top.x, top.y + step * float(k), top.z, 1.0f};
}

// Two vertices per trail point make 30 vertices 15 pairs and 28 vertices 14 pairs, which is the
// one pair the second side lacks.
TEST_F(DefaultDraws, TheDefaultDrawNeedsATrailAndItsSecondSideStopsOnePairShort) {
  for (bool trail : {false, true}) {
    SCOPED_TRACE(trail ? "with a trail" : "without one");
    getest::Guest mem;
    drawtest::Frame frame{mem};
    CMParticleMngImp* mng = Make();
    CTParticle* p = mng->CreateBlank();
    ASSERT_NE(p, nullptr);
    // The draw kind is left as CreateBlank sets it, so this also pins down that 119 is the kind of
    // a new particle.
    ASSERT_EQ(p->m_nDrawKind, 119);
    p->m_vPosition = {0, 0, 0, 1};
    p->m_nFlags |= PF_VISIBLE | PF_UNTEXTURED | 0x18;
    if (trail) LayTrail(p, {0, -10, 0, 1}, 1.0f);
    mng->Draw3D(frame.packet, 0);
    const std::vector<uint32_t> strips = StripCounts(FrameWords(frame));
    if (trail)
      EXPECT_EQ(strips, (std::vector<uint32_t>{30, 28}));
    else
      EXPECT_TRUE(strips.empty());
    // The manager goes before the guest memory and the frame leave scope, and the next turn of the
    // loop makes its own.
    CMParticleMng::Destroy();
  }
}

// The 32 colours are 16 pairs: the even index is the ribbon's solid side, the odd one its soft
// edge. Pair k takes alpha * (16 - k) / 64. With an alpha of 0.8 that is 0.2 for pair 0, 0.8 * 15
// / 64 = 0.1875 for pair 1 and 0.0125 for pair 15.
TEST_F(DefaultDraws, TheDefaultColoursFadeAlongTheTrailOrArePaleBlueForTheVariant) {
  CTParticleBase p(0, 0, nullptr);
  p.m_vColor = {0.2f, 0.4f, 0.6f, 0.8f};
  VtgColor c[32];
  DefaultDrawColours(p, c);
  EXPECT_FLOAT_EQ(c[0].a, 0.2f) << "a quarter of the alpha at the head";
  EXPECT_FLOAT_EQ(c[2].a, 0.8f * 15.0f / 64.0f);
  EXPECT_FLOAT_EQ(c[30].a, 0.8f / 64.0f);
  for (int i = 1; i < 32; i += 2) EXPECT_EQ(c[i].a, 0.0f) << "the soft edge, " << i;
  EXPECT_FLOAT_EQ(c[5].g, 0.4f);
  // The same array is filled again, and the particle's own colour no longer shows: red is 0.5 here
  // although m_vColor holds 0.2.
  p.m_nVariant = 1;
  DefaultDrawColours(p, c);
  for (int i = 0; i < 16; i += 2) {
    EXPECT_FLOAT_EQ(c[i].r, 0.5f) << i;
    EXPECT_FLOAT_EQ(c[i].b, 1.0f) << i;
    EXPECT_FLOAT_EQ(c[i].a, 1.0f) << "opaque on the first 8 pairs, " << i;
    EXPECT_FLOAT_EQ(c[i + 1].a, 0.05f) << i + 1;
  }
  // Index 16 is the solid side of pair 8, where the alpha reaches exactly 0; from pair 9 it falls
  // below. A clamp added in DefaultDrawColours would fail the next check.
  EXPECT_EQ(c[16].a, 0.0f);
  EXPECT_LT(c[18].a, 0.0f) << "behind them: below 0, drawn clear";
}

// The side is the cross product of d and e, brought to length 1 and multiplied by half. For d =
// (0, 2, 0) and e = (0, 0, 100) the product is (200, 0, 0), which gives (3, 0, 0) for a half of 3.
// Swapping the two turns the sign, hence the -0.5 in the second case.
TEST_F(DefaultDraws, ARibbonSideIsScaledAndKeptWhenSeenEndOn) {
  // Neither of the computed sides has a z part, so a 7 in z can come from nowhere but this
  // fallback. It is what must be returned when the cross product has no length, where dividing by
  // the length would give no usable numbers.
  const VtgVector previous{0, 0, 7, 0};
  struct Case {
    const char* name;
    VtgVector d, e;
    float half;
    VtgVector side;
  } cases[] = {
      {"across the line of sight", {0, 2, 0, 0}, {0, 0, 100, 0}, 3.0f, {3, 0, 0, 0}},
      {"the other way round", {0, 0, 100, 0}, {0, 2, 0, 0}, 0.5f, {-0.5f, 0, 0, 0}},
      {"end-on", {0, 0, 4, 0}, {0, 0, 100, 0}, 3.0f, previous},
      {"a standing trail", {0, 0, 0, 0}, {0, 0, 100, 0}, 3.0f, previous},
  };
  for (const Case& c : cases) {
    const VtgVector s = RibbonSide(c.d, c.e, c.half, previous);
    EXPECT_FLOAT_EQ(s.x, c.side.x) << c.name;
    EXPECT_FLOAT_EQ(s.y, c.side.y) << c.name;
    EXPECT_FLOAT_EQ(s.z, c.side.z) << c.name;
  }
}

// The same blend flag does not mean the same preset for every kind: 0x40 gives preset 16 on kind
// 72 and 18 on kind 83. Strip lengths depend on the kind as well, though all the ribbons get the
// same 16 point trail.
TEST_F(DefaultDraws, TheTrailRibbonsDrawTheirPairsWithTheirBlend) {
  struct Case {
    uint8_t kind;
    uint32_t blend;
    uint32_t strip;
    uint32_t preset;
  } cases[] = {
      {72, 0x40, 12, 16},  // only additive counts for the short ribbon
      {72, 0x20, 12, 17},
      {83, 0x40, 30, 18},
      {83, 0x60, 30, 2},
      {101, 0x20, 6, 17},
  };
  // The ribbons draw textured strips: each has its picture bound.
  AddTexture("ribbon", 16, 16);
  CMTexNameEntry* names = Names({"ribbon"});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " blend " << c.blend);
    getest::Guest mem;
    drawtest::Frame frame{mem};
    CMParticleMngImp* mng = Make(256, names, 1);
    CTParticle* p = mng->CreateBlank();
    p->m_vPosition = {0, 0, 0, 1};
    p->m_nFlags |= PF_VISIBLE | 0x18 | c.blend;
    p->m_nTexSet = 0;
    p->m_nDrawKind = c.kind;
    LayTrail(p, {0, -10, 0, 1}, 1.0f);
    mng->Draw3D(frame.packet, 0);
    const std::vector<uint32_t> words = FrameWords(frame);
    EXPECT_EQ(StripCounts(words), std::vector<uint32_t>{c.strip});
    // Depth writes off, culling off and the preset, just before the ribbon.
    uint32_t expected[16] = {0xE7000001, 0x1D000000};
    // The emitter returns the position after its last word, so n counts the two fixed words plus
    // however many the preset writes. Together they have to fit in the 16 words of expected.
    const size_t n = size_t(VtgRenderState__EmitBlendPreset(expected + 2, c.preset) - expected);
    const auto strip = std::find_if(words.begin(), words.end(), [](uint32_t w) { return (w >> 16) == 0x0404; });
    // The search range ends at the first strip, so state written after the ribbon does not count.
    // When nothing is found std::search returns the end of that range, which is why the result is
    // compared with strip and not with words.end().
    const auto at = std::search(words.begin(), strip, expected, expected + n);
    EXPECT_NE(at, strip);
    CMParticleMng::Destroy();
  }
}

TEST_F(DefaultDraws, ThePulseGlowIsFourStripsAlongTheVelocityAdditively) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  CTParticle* p = mng->CreateBlank();
  p->m_vPosition = {0, 0, 0, 1};
  p->m_vVelocity = {0, 0, 0, 0};  // seen end-on: no side, nothing undefined
  p->m_nFlags |= PF_VISIBLE | PF_UNTEXTURED | 0x18;
  p->m_nDrawKind = 74;
  mng->Draw3D(frame.packet, 0);
  const std::vector<uint32_t> words = FrameWords(frame);
  EXPECT_EQ(StripCounts(words), (std::vector<uint32_t>{16, 16, 16, 16}));
  uint32_t additive[8];
  const size_t n = size_t(VtgRenderState__EmitBlendPreset(additive, 17) - additive);
  // This asks for the additive preset anywhere in the list; its place relative to the four strips
  // is not checked.
  EXPECT_NE(std::search(words.begin(), words.end(), additive, additive + n), words.end());
}

TEST_F(DefaultDraws, TheHangingDropNeedsTwentyOneRopePointsAndItsTextureTable) {
  for (int32_t points : {16, 25}) {
    SCOPED_TRACE(points);
    getest::Guest mem;
    drawtest::Frame frame{mem};
    CMParticleMngImp* mng = MakeWithPicture("drop", 16, 16);
    CTParticle* p = mng->CreateBlank();
    p->m_vPosition = {0, 0, 0, 1};
    p->m_nFlags |= PF_VISIBLE | 0x18;
    p->m_nTexSet = 0;
    p->m_nDrawKind = 90;
    p->m_pTrail = new CTPointChain;
    // Init sets the number of points, which is what decides whether the drop is drawn: 16 is below
    // the 21 needed and 25 is above. The positions it lays out are replaced in the next loop.
    p->m_pTrail->Init(&p->m_vPosition, points, 1.0f);
    for (int32_t k = 0; k < points; ++k) p->m_pTrail->positions[k] = {0, float(k), 0, 1};
    // The table is 20 pairs of texture coordinates, left and right, with v running from 0 / 19 = 0
    // to 19 / 19 = 1. That is one entry for each of the 40 vertices expected in the strip. It is
    // allocated as bytes because m_pBuffer is a byte pointer.
    auto* uv = reinterpret_cast<VtgVector*>(new uint8_t[40 * sizeof(VtgVector)]);
    for (int32_t k = 0; k < 20; ++k)
      uv[2 * k] = {0.01f, float(k) / 19.0f, 1, 1}, uv[2 * k + 1] = {0.99f, float(k) / 19.0f, 1, 1};
    p->m_pBuffer = reinterpret_cast<uint8_t*>(uv);
    mng->Draw3D(frame.packet, 0);
    const std::vector<uint32_t> strips = StripCounts(FrameWords(frame));
    if (points == 25)
      EXPECT_EQ(strips, std::vector<uint32_t>{40});
    else
      EXPECT_TRUE(strips.empty()) << "a rope too short draws nothing";
    CMParticleMng::Destroy();
  }
}

using DefaultDrawsPicture = ptest::FrameCameraEye<DefaultDraws>;

// Pixels across the centre row brighter than the background.
int BrightRun(int row) {
  // The low byte of a pixel is its red channel. The count takes in the whole row without asking
  // for an unbroken run, so nothing else bright may be on the screen.
  int n = 0;
  for (int x = 0; x < 480; ++x) n += (getest::Pixel(x, row) & 0xFF) > 0x90;
  return n;
}

TEST_F(DefaultDrawsPicture, ARibbonIsTwiceScaleXWide) {
  AddTexture("white", 16, 16);
  CMTexNameEntry* names = Names({"white"});
  int widths[2] = {};
  for (int i = 0; i < 2; ++i) {
    getest::Guest mem;
    drawtest::Frame frame{mem};
    CMParticleMngImp* mng = Make(256, names, 1);
    CTParticle* p = mng->CreateBlank();
    p->m_vPosition = {0, 0, 100, 1};
    p->m_nFlags |= PF_VISIBLE | PF_NOCULL | 0x18;
    p->m_nTexSet = 0;
    p->m_nDrawKind = 83;
    p->m_vScale.x = i == 0 ? 2.0f : 4.0f;
    // The 16 points, 2 apart, run from y -15 to 15, so the ribbon crosses the row of y = 0 that is
    // measured.
    LayTrail(p, {0, -15, 100, 1}, 2.0f);
    mng->Draw3D(frame.packet, 0);
    frame.Render(0xFF404040);
    float cx, cy, ex, ey;
    ASSERT_TRUE(frame.WorldToPixel({0, 0, 100, 1}, &cx, &cy));
    // A point scale.x to the side of the centre projects to the ribbon's edge, so ex - cx is half
    // the width in pixels and is doubled in the comparison.
    ASSERT_TRUE(frame.WorldToPixel({p->m_vScale.x, 0, 100, 1}, &ex, &ey));
    widths[i] = BrightRun(int(cy));
    EXPECT_NEAR(widths[i], 2.0f * (ex - cx), 2.5f) << "scale " << p->m_vScale.x;
    CMParticleMng::Destroy();
  }
  // Twice the scale has to be clearly wider, by more than half again, so a width that ignores the
  // scale cannot pass.
  EXPECT_GT(widths[1], widths[0] + widths[0] / 2);
}

using ptest::Checker;

TEST_F(DefaultDrawsPicture, TheHeatHazeMagnifiesTheCentreAndLeavesTheRestAlone) {
  const int lines = CMGimMemMngPsp::GetScratchLines();
  ASSERT_GT(lines, 0);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  auto* grab = static_cast<ScreenGrabBuffer*>(guest::ReserveRam(sizeof(ScreenGrabBuffer), 64, "haze grab"));
  std::memset(static_cast<void*>(grab), 0, sizeof *grab);
  // The flag is set after the memset, which would clear it again the other way round.
  grab->flags = ScreenGrabBuffer::kRebuildWeights;
  CTParticle* p = mng->CreateBlank();
  p->m_vPosition = {0, 0, 100, 1};
  p->m_nFlags |= PF_VISIBLE | PF_UNTEXTURED | 0x18;
  p->m_nDrawKind = 85;
  p->m_pBuffer = reinterpret_cast<uint8_t*>(grab);
  // The capture is centred on pixel (240, 136), the middle of the 480 x 272 screen, and the pixel
  // offsets checked below are counted from there.
  const ScreenGrabAt at{240, 136, 100};
  std::memcpy(p->m_aWork, &at, sizeof at);
  p->m_vRotation.w = 120.0f;
  mng->Draw3D(frame.packet, 0);
  p->m_pBuffer = nullptr;  // the test's, not the particle's
  EXPECT_EQ(world.grabs, 1) << "the draw asks for a capture";
  ptest::RenderOverCapturedBoard(frame);
  // Near the centre the squares grow: the first square's colour reaches past
  // its edge at 16 pixels.
  for (auto [x, y] : {std::pair{258, 144}, {244, 156}, {222, 128}})
    EXPECT_EQ(getest::Pixel(x, y) & 0xFF, Checker(248, 144) & 0xFF) << x << "," << y;
  // This guards the test itself. Pixel 258 lies 2 past the square edge at 256, so on the plain
  // board it differs from 248; the match found above can then come only from the magnification.
  EXPECT_NE(Checker(258, 144) & 0xFF, Checker(248, 144) & 0xFF) << "a square beyond the edge, unwarped";
  // Beyond the alpha ring the board is as it was.
  for (auto [x, y] : {std::pair{240 + 58, 136 + 40}, {240 - 58, 136 - 50}, {240 + 70, 136}, {240, 136 - 70},
                      {100, 50}})
    EXPECT_EQ(getest::Pixel(x, y) & 0xFFFFFF, Checker(x, y) & 0xFFFFFF) << x << "," << y;
}

}  // namespace
