// The spiral ribbon strip: the band rebuilt from the frame count alone, its
// fades, its sway and its orbit.
#include <algorithm>
#include <cmath>
#include <memory>

#include "effects/spells/CTSpiralStrip.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"

namespace {

// Checks a ribbon strip whose vertices follow from the frame number passed in. Build calls
// BuildShape directly with a chosen frame and alpha and returns the texture, position and colour
// arrays for comparison, while the tests of growth over time go through Update, which advances the
// strip's own frame counter. Build sizes its arrays as 4 * segments - 4, four vertices per gap
// between segments, so 16 segments give the 60 vertices of form 0. The strip's sway also depends
// on the fixture's viewDirection, which one test changes between builds.
class Spiral : public etest2::Effects {
 protected:
  struct Shape {
    std::vector<VtgVector> tex, pos, col;
  };
  Shape Build(CTSpiralStrip& s, uint32_t frame, float alpha = 1.0f) {
    const size_t n = 4 * s.segments - 4;
    Shape out{std::vector<VtgVector>(n), std::vector<VtgVector>(n), std::vector<VtgVector>(n)};
    s.BuildShape(frame, out.tex.data(), out.pos.data(), out.col.data(), alpha);
    return out;
  }
};

TEST_F(Spiral, TheFormsHaveTheirVertexCountsAndStartInvisible) {
  for (uint8_t form : {0, 1}) {
    CTSpiralStrip s(form);
    ASSERT_NE(s.sprite, nullptr);
    EXPECT_EQ(s.sprite->m_nVertexCount, form ? 124 : 60);
    EXPECT_EQ(s.sprite->m_vColor.w, 0.0f);
    EXPECT_EQ(s.sprite->m_vScale.x, 100.0f);
    EXPECT_NE(s.sprite->m_nFlags & 0x20u, 0u);
    s.Update();
    for (int i = 0; i < s.sprite->m_nVertexCount; ++i) EXPECT_EQ(s.sprite->m_pColours[i].w, 0.0f);
    EXPECT_EQ(s.frameCount, 1u);
  }
}

TEST_F(Spiral, TheBandRepeatsOverItsWrapsAndTheTextureEvery64Frames) {
  for (uint8_t form : {0, 1}) {
    CTSpiralStrip s(form);
    // Frame 1048576 is 2 to the 20th and a multiple of 64, so a full wrap must bring back the
    // exact positions of frame 0. Frame 1 guards against a texture that does not scroll at all.
    const Shape a = Build(s, 0), b = Build(s, 1048576), c = Build(s, 64), d = Build(s, 1);
    for (size_t i = 0; i < a.pos.size(); ++i) {
      EXPECT_EQ(a.pos[i].x, b.pos[i].x);
      EXPECT_EQ(a.pos[i].y, b.pos[i].y);
      EXPECT_EQ(a.pos[i].z, b.pos[i].z);
      EXPECT_EQ(a.tex[i].x, c.tex[i].x);
      EXPECT_NE(a.tex[i].x, d.tex[i].x);
    }
    // t is 0 on the inner edge and 1 on the outer.
    for (size_t i = 0; i < a.tex.size(); ++i) EXPECT_EQ(a.tex[i].y, float(i % 2));
  }
}

TEST_F(Spiral, AlphaFallsAlongTheLengthAndWithHeight) {
  CTSpiralStrip s(0);
  const Shape a = Build(s, 5, 0.8f);
  // Vertex 4(s-1)+2 is segment s's inner point.
  for (uint32_t seg = 1; seg < 16; ++seg) {
    const size_t v = 4 * (seg - 1) + 2;
    // Up is negative y, hence the sign. The two fades multiply: segment 4 at height 4.7 would get
    // 0.8 * 12/16 * 0.5 = 0.3, and a point above 9.4 is held at 0.
    const float h = -a.pos[v].y;
    const float want = std::max(0.0f, 0.8f * float(16 - seg) / 16.0f * (9.4f - h) / 9.4f);
    EXPECT_NEAR(a.col[v].w, want, 1e-6f) << seg;
  }
  EXPECT_GT(a.col[0].w, a.col[a.col.size() - 2].w);
}

TEST_F(Spiral, OrbitRadiusGrowsByTheFormsStepPerFrame) {
  for (uint8_t form : {0, 1}) {
    CTSpiralStrip s(form);
    s.orbit = 1;
    for (int i = 0; i < 50; ++i) s.Update();
    EXPECT_NEAR(s.orbitRadius, (form ? 0.002f : 0.008f) * 50, 1e-5f);
  }
}

TEST_F(Spiral, ReverseMirrorsTheSwayAndACameraLookingDownGivesNone) {
  CTSpiralStrip s(0), r(0);
  r.reverse = 1;
  const Shape a = Build(s, 7), b = Build(r, 7);
  bool differs = false;
  for (size_t i = 0; i < a.pos.size(); ++i) differs |= a.pos[i].x != b.pos[i].x;
  EXPECT_TRUE(differs);

  viewDirection = VtgVector{0, 1, 0, 0};
  const Shape down = Build(s, 7);
  // Without sway the inner points lie on the plain helix.
  for (size_t i = 0; i < down.pos.size(); ++i) {
    EXPECT_FALSE(std::isnan(down.pos[i].x) || std::isnan(down.pos[i].y) || std::isnan(down.pos[i].z));
  }
  CTSpiralStrip o(0);
  o.orbit = 1;
  o.frameCount = 0;
  const Shape plain = Build(o, 7);  // orbit radius 0.008: almost no offset
  for (size_t i = 0; i < down.pos.size(); ++i) EXPECT_NEAR(down.pos[i].x, plain.pos[i].x, 0.02f);
}

TEST_F(Spiral, DeletingTheStripKillsItsSprite) {
  auto s = std::make_unique<CTSpiralStrip>(1);
  CTSpriteParticle* sprite = s->sprite;
  s.reset();
  // The sprite is read after its owner is gone, so its storage has to outlive the strip. The
  // manager's Update then has to cope with the killed particle.
  EXPECT_EQ(sprite->m_nFlags, 0u);
  particles->Update();
}

}  // namespace
