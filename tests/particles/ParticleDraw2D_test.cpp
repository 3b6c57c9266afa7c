// The 2D draw of screen sprites through the graphics engine.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "ParticleFixture.h"
#include "graphics/CMSpriteDraw.h"
#include "particles/ParticleSpawn.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace {

using Draw2D = ptest::Particles;

void Keep(CTParticleBase&) {}

// An untextured sprite in group 0, visible, in the colour given.
CTParticle* Rect(int32_t x, int32_t y, int32_t w, int32_t h, float depth, VtgVector colour) {
  CTParticle* p = CreateRectSprite(x, y, w, h, depth, 0.0f);
  if (p) p->m_nFlags |= PF_VISIBLE, p->m_vColor = colour;
  return p;
}

uint8_t Channel(uint32_t c, int k) { return uint8_t(c >> (8 * k)); }

TEST_F(Draw2D, SmallerDepthOnTopAndUntexturedColoursAtHalf) {
  ptest::BehaviourSwap keep(0, Keep);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  Make();
  // Listed front first: the sort, not the list, must put it on top.
  ASSERT_NE(Rect(100, 100, 40, 40, 1.0f, {0, 0, 1, 1}), nullptr);
  ASSERT_NE(Rect(120, 110, 40, 40, 5.0f, {1, 0, 0, 1}), nullptr);
  ASSERT_NE(Rect(300, 100, 20, 20, 2.0f, {1, 1, 1, 1}), nullptr);
  CTParticle* other = Rect(300, 200, 20, 20, 2.0f, {1, 1, 1, 1});
  ASSERT_NE(other, nullptr);
  other->m_nSortGroup = 1;
  CMParticleMngImp::Instance()->Draw2D(frame.packet, 0);
  frame.Render(0xFF000000);

  const uint32_t overlap = getest::Pixel(130, 120);
  EXPECT_GT(Channel(overlap, 2), 100) << "the nearer blue on top";
  EXPECT_EQ(Channel(overlap, 0), 0);
  EXPECT_GT(Channel(getest::Pixel(150, 135), 0), 100) << "the red beyond the blue";
  const uint32_t grey = getest::Pixel(310, 110);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(Channel(grey, k), 128, 2) << k;
  EXPECT_EQ(getest::Pixel(310, 210) & 0xFFFFFF, 0u) << "another group is not drawn";
}

TEST_F(Draw2D, OnlyTheFirst512OfAGroupAreDrawn) {
  ptest::BehaviourSwap keep(0, Keep);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  Make();
  for (int32_t i = 0; i < 512; ++i) ASSERT_NE(Rect(10, 10, 4, 4, 1.0f, {1, 1, 1, 1}), nullptr);
  ASSERT_NE(Rect(200, 200, 10, 10, 1.0f, {1, 1, 1, 1}), nullptr);
  CMParticleMngImp::Instance()->Draw2D(frame.packet, 0);
  frame.Render(0xFF000000);
  EXPECT_NE(getest::Pixel(11, 11) & 0xFFFFFF, 0u);
  EXPECT_EQ(getest::Pixel(205, 205) & 0xFFFFFF, 0u);
  EXPECT_EQ(ptest::Messages().size(), 1u);
}

}  // namespace

namespace {

constexpr uint32_t kBlack = 0xFF000000;

bool Lit(int x, int y) { return (getest::Pixel(x, y) & 0xFFFFFF) != 0; }
bool Red(int x, int y) { return (getest::Pixel(x, y) & 0xFF) > 0x80; }

// A textured sprite of the one picture "t", w x h, top-left at (x, y).
CTParticle* Textured(int32_t x, int32_t y, uint16_t w, uint16_t h) {
  CTParticle* p = CreateSpriteXYZ(0, x, y, 1.0f, 0.0f);
  if (p) p->m_nFlags |= PF_VISIBLE, p->m_nTexWidth = w, p->m_nTexHeight = h;
  return p;
}

// Odd sizes put the extra texel on the right and bottom: a 5 x 3 picture at
// (100, 100) covers 101..105 by 101..103.
TEST_F(Draw2D, AnOddSizedTexturedRectangleLandsOneTexelRightAndDown) {
  ptest::BehaviourSwap keep(0, Keep);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  AddTexture("t", 5, 3, [](int32_t x, int32_t) { return x < 3 ? 0xFFFFFFFFu : 0xFF00FF00u; });
  Make(256, Names({"t"}, 1), 1);
  ASSERT_NE(Textured(100, 100, 5, 3), nullptr);
  CMParticleMngImp::Instance()->Draw2D(frame.packet, 0);
  frame.Render(kBlack);
  for (const auto& [x, y, lit] : {std::tuple{101, 101, true}, std::tuple{105, 103, true}, std::tuple{100, 102, false},
                                  std::tuple{106, 102, false}, std::tuple{103, 100, false}, std::tuple{103, 104, false}})
    EXPECT_EQ(Lit(x, y), lit) << x << "," << y;
  // Texel column 0 is white, column 4 green.
  EXPECT_TRUE(Red(101, 102));
  EXPECT_FALSE(Red(105, 102));
}

// The scale sweeps the third corner toward the second: at 0 the triangle is
// a line and covers nothing.
TEST_F(Draw2D, ATexturedTriangleFoldsItsThirdCornerOntoTheSecond) {
  ptest::BehaviourSwap keep(0, Keep);
  const struct {
    float scale;
    bool near, far;  // (105, 103) by the first edge, (103, 108) by the third corner
  } cases[] = {{1.0f, true, true}, {0.5f, true, false}, {0.0f, false, false}};
  for (const auto& c : cases) {
    getest::Guest mem;
    drawtest::Frame frame{mem};
    AddTexture("t", 32, 32, ptest::WhiteCornerOnBlue);
    Make(256, Names({"t"}, 1), 1);
    CTParticle* p = Textured(100, 100, 32, 32);
    ASSERT_NE(p, nullptr);
    p->m_nFlags |= PF_TRIANGLE | PF_SUBRECT;
    const uint16_t corners[6] = {0, 0, 20, 0, 0, 20};
    for (int i = 0; i < 6; ++i) p->SetWorkWord(i, corners[i]);
    p->m_vScale.x = c.scale;
    CMParticleMngImp::Instance()->Draw2D(frame.packet, 0);
    frame.Render(kBlack);
    EXPECT_EQ(Lit(105, 103), c.near) << c.scale;
    EXPECT_EQ(Lit(103, 108), c.far) << c.scale;
    // Texels 6, 4 of the white corner; (115, 102) takes the blue beyond it.
    if (c.near) {
      EXPECT_TRUE(Red(105, 103)) << c.scale;
    }
    if (c.scale == 1.0f) {
      EXPECT_FALSE(Red(115, 102));
    }
    if (c.scale == 0.0f) {
      const drawtest::RegionProbe all = drawtest::ProbeRegion(0, 0, 480, 272);
      EXPECT_EQ(all.max[0] | all.max[1] | all.max[2], 0) << "a line has no inside";
    }
    CMParticleMng::Destroy();
  }
}

}  // namespace

namespace {

// The menus' screen sprites go through the same shape draw: a 10 x 10
// sprite at (100, 100) has its centre at (105, 105) and spans -4..6 about
// it; scaled by 2 that is 97..117, and turned a quarter it moves to
// x -6..4, y -4..6.
TEST_F(Draw2D, AScaledAndATurnedScreenSpriteLandOnTheirPartsCorners) {
  const struct {
    float scale, angle;
    std::vector<std::tuple<int, int, bool>> probes;
  } cases[] = {
      {2.0f, 0.0f, {{98, 98, true}, {116, 116, true}, {96, 105, false}, {118, 105, false}, {105, 118, false}}},
      {1.0f, 1.5707964f, {{100, 106, true}, {108, 110, true}, {110, 106, false}, {105, 100, false}}},
      {1.0f, 0.0f, {{102, 102, true}, {110, 110, true}, {100, 106, false}, {111, 106, false}}},
  };
  // The whole 10 x 10 of a 16-texel picture: texel column 1 is white, 9 green.
  const std::pair<int, int> white{102, 106}, green{110, 106};
  for (const auto& c : cases) {
    getest::Guest mem;
    drawtest::Frame frame{mem};
    static uint32_t slot = 0;
    slot = AddTexture("t", 16, 16, ptest::WhiteThenGreen);
    CMTextureMng* textures = CMTextureMng::Get();
    VtgContext__SetTextureTable(frame.ctx, textures->GetEntry(0), textures->GetCount());
    CMSprite2D s;
    s.x = 100, s.y = 100, s.width = 10, s.height = 10, s.textureSet = 0;
    s.flags = kSpriteAlive | kSpriteVisible;
    s.scale = c.scale, s.rotation = c.angle;
    const CMSprite2D* list[] = {&s};
    ASSERT_EQ(DrawSpriteLayer(frame.packet, list, 1, 0, [](uint16_t, const void*) { return int32_t(slot); }, nullptr),
              1);
    frame.Render(kBlack);
    for (const auto& [x, y, lit] : c.probes) EXPECT_EQ(Lit(x, y), lit) << c.scale << " " << c.angle << " " << x << "," << y;
    if (c.scale == 1.0f && c.angle == 0.0f) {
      EXPECT_TRUE(Red(white.first, white.second));
      EXPECT_FALSE(Red(green.first, green.second));
    }
  }
}

}  // namespace
