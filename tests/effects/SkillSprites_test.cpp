// The sprite-only skill effects: the bend's swirl and panels, the curse
// mark's fade and sway, the ground shadow's ripple and the moon disc.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "effects/skills/CTEffectBend.h"
#include "effects/skills/CTEffectGenbuKage.h"
#include "effects/skills/CTEffectNoroiEx.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"

namespace {

using SkillSprites = etest2::Effects;

constexpr float kPi = std::numbers::pi_v<float>;
// Takes degrees, because the phases checked below count in steps of five degrees.
float SinDeg(float d) { return std::sin(d * kPi / 180.0f); }

// Works out the swirl by hand for one vertex. The angle is 1.6 * sqrt(200) = 22.627, and four
// whole turns off leave about -2.505, so u is 0.526 - 0.804 = -0.278 and v is 0.526 - 0.594 =
// -0.068.
TEST_F(SkillSprites, TheBendsCentreVertexSwirlsAFullTextureWidthAtFrameZero) {
  const VtgVector at{0, 0, 0, 1};
  CTEffectBend bend(&at);
  bend.Update();
  const CTSpriteParticle* grid = bend.GetSprite(CTEffectBend::kGrid);
  ASSERT_NE(grid->m_pGrid, nullptr);
  const float R = std::sqrt(200.0f);
  float a = 1.6f * R;
  while (a > kPi) a -= 2 * kPi;
  // The grid is stored row by row, 20 vertices to a row, so this is row 10, column 10. Twenty
  // vertices make 19 intervals, hence the 10/19 in the unswirled coordinate.
  const SpriteGridVertex& centre = grid->m_pGrid[10 * 20 + 10];
  EXPECT_NEAR(centre.u, 10.0f / 19.0f + std::cos(a), 1e-5f);
  EXPECT_NEAR(centre.v, 10.0f / 19.0f + std::sin(a), 1e-5f);
  // Depth is derived from the swirled u and v, so an error in either shows up here as well,
  // multiplied by the 80.
  EXPECT_NEAR(centre.z, centre.u * centre.v * 80.0f, 1e-4f);
  // A corner lies further out than R: the swirl turns the other way there,
  // but its x and y keep the grid's layout.
  const SpriteGridVertex& corner = grid->m_pGrid[0];
  EXPECT_EQ(corner.x, 0.0f);
  EXPECT_EQ(corner.y, 0.0f);
}

// Compares the grid of frame 5 with that of frame 37, 32 frames later, which is the one left
// standing when the loop ends.
TEST_F(SkillSprites, TheBendGridRepeatsEvery32Frames) {
  const VtgVector at{0, 0, 0, 1};
  CTEffectBend bend(&at);
  std::unique_ptr<SpriteGridVertex[]> five(new SpriteGridVertex[400]);
  const CTSpriteParticle* grid = bend.GetSprite(CTEffectBend::kGrid);
  for (int32_t f = 0; f <= 37; ++f) {
    bend.Update();  // builds the grid of frame f
    // A copy is taken because later updates rebuild the grid that the sprite points to.
    if (f == 5) std::copy(grid->m_pGrid, grid->m_pGrid + 400, five.get());
    // Guards against a grid that stands still, which would pass the comparison below without
    // repeating anything. Vertex 210 is row 10, column 10.
    if (f == 6) {
      ASSERT_NE(grid->m_pGrid[210].u, five[210].u) << "it does move";
    }
  }
  for (int32_t i = 0; i < 400; ++i) {
    ASSERT_NEAR(grid->m_pGrid[i].u, five[i].u, 1e-5f) << i;
    ASSERT_NEAR(grid->m_pGrid[i].v, five[i].v, 1e-5f) << i;
    // The tolerance is wider for z, which is a product scaled by 80 and so magnifies rounding in u
    // and v.
    ASSERT_NEAR(grid->m_pGrid[i].z, five[i].z, 1e-3f) << i;
  }
}

TEST_F(SkillSprites, TheBendsPanelsSitAboutTheCentreTurnInPairsAndRescale) {
  const VtgVector at{10, 20, 30, 1};
  CTEffectBend bend(&at);
  // One height for each pair of panels, picked by i / 2: the point's y of 20 with -150, +250 and 0
  // added. In depth they all stand 100 behind the point, 30 + 100 = 130.
  const float ys[3] = {-130, 270, 20};
  for (int32_t i = 0; i < CTEffectBend::kPanels; ++i) {
    const CTSpriteParticle* s = bend.GetSprite(i);
    EXPECT_EQ(s->m_vPosition.x, 10.0f);
    EXPECT_EQ(s->m_vPosition.y, ys[i / 2]) << i;
    EXPECT_EQ(s->m_vPosition.z, 130.0f);
    EXPECT_FLOAT_EQ(s->m_vScale.x, 6.8f);
    EXPECT_FLOAT_EQ(s->m_vScale.y, 8.0f);
  }
  EXPECT_FLOAT_EQ(bend.GetSprite(CTEffectBend::kGrid)->m_vScale.y, 17.5f);
  for (int32_t f = 0; f < 100; ++f) bend.Update();
  // A hundred updates add up to an eighth of a turn, pi/400 each on average; sprite 0, of the
  // first pair, and sprite 3, of the second, turn in opposite directions.
  EXPECT_NEAR(bend.GetSprite(0)->m_vRotation.z, kPi / 4, 1e-4f);
  EXPECT_NEAR(bend.GetSprite(3)->m_vRotation.z, -kPi / 4, 1e-4f);

  // No Update follows, so the new scales must reach the sprites within this call. They replace the
  // uneven 6.8 by 8 of the panels and the 17.5 of the grid with equal sides.
  bend.SetBendAmount(1);
  EXPECT_FLOAT_EQ(bend.GetSize(), 4.0f);
  for (int32_t i = 0; i < 7; ++i) {
    const CTSpriteParticle* s = bend.GetSprite(i);
    const float want = i < 2 ? 6.0f : 4.0f;
    EXPECT_EQ(s->m_vScale.x, want) << i;
    EXPECT_EQ(s->m_vScale.y, want) << i;
    EXPECT_EQ(s->m_nMatrixMode, CTSpriteParticle::kMatrixRotate) << i;
  }
}

// Follows the alpha through the mark's whole life: f/20 on the way in, 1 from 20 to 40, then (60 -
// f)/20. Frames 10 and 50 therefore both give 0.5, and frame 60 gives exactly 0.
TEST_F(SkillSprites, TheCurseMarkFadesInHoldsAndEndsOnFrameSixty) {
  VtgVector at{1, 2, 3, 1};
  CTEffectNoroiEx mark(&at);
  const CTSpriteParticle* s = mark.GetSprite();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_nMatrixMode, CTSpriteParticle::kMatrixBillboard);
  for (int32_t f = 1; f <= 60; ++f) {
    // The mark was given this vector's address, so changing it before each update shows that the
    // point is read anew every frame.
    at.x = float(f);
    const int32_t r = mark.Update();
    // Held for frames 20 to 39; the fade out starts from full on frame 40.
    ASSERT_EQ(s->m_vColor.w == 1.0f, f >= 20 && f <= 40) << f;
    if (f < 20) {
      ASSERT_FLOAT_EQ(s->m_vColor.w, float(f) / 20) << f;
    } else if (f >= 40 && f < 60) {
      ASSERT_FLOAT_EQ(s->m_vColor.w, float(60 - f) / 20) << f;
    }
    // The return value and IsEnd() must change together, on frame 60 and no sooner.
    ASSERT_EQ(r, f == 60 ? 1 : 0) << f;
    ASSERT_EQ(mark.IsEnd(), f == 60) << f;
    ASSERT_EQ(s->m_vPosition.x, float(f)) << "it follows the point";
  }
  EXPECT_EQ(s->m_vColor.w, 0.0f);
}

// Made by the value form, the mark follows the manager's copy of the point,
// not the caller's vector, which is gone once the call returns.
TEST_F(SkillSprites, ACurseMarkMadeAtAValueKeepsItsOwnCopy) {
  Start();
  CTEffect* e = nullptr;
  {
    const VtgVector at{4, 5, 6, 1};
    e = mng->CreateEffectAt(119, at);
  }
  auto* mark = dynamic_cast<CTEffectNoroiEx*>(e);
  ASSERT_NE(mark, nullptr);
  // An update makes the mark read its point again, now that the caller's vector is out of scope.
  mng->Update();
  EXPECT_EQ(mark->GetSprite()->m_vPosition.x, 4.0f);
  EXPECT_EQ(mark->GetSprite()->m_vPosition.z, 6.0f);
}

TEST_F(SkillSprites, TheCurseMarksRowsSwayAQuarterWaveApart) {
  const VtgVector at{0, 0, 0, 1};
  CTEffectNoroiEx mark(&at);
  // 71 updates and one more bring the phase round to 0.
  for (int32_t f = 0; f < 72; ++f) mark.Update();
  ASSERT_EQ(mark.GetPhase(), 0);
  const VtgVector* v = mark.GetSprite()->m_pPositions;
  // Vertices go two to a row, the even one at +5 and the odd one at -5. At phase 0 the first row
  // is shifted by sin 0 = 0 and the second by sin 90 = 1, which gives 6 and -4.
  EXPECT_NEAR(v[0].x, 5.0f, 1e-5f);
  EXPECT_NEAR(v[1].x, -5.0f, 1e-5f);
  EXPECT_NEAR(v[2].x, 6.0f, 1e-5f);
  EXPECT_NEAR(v[3].x, -4.0f, 1e-5f);
  EXPECT_NEAR(v[0].y, -5.0f, 1e-5f);
  EXPECT_NEAR(v[6].y, 5.0f, 1e-4f);
}

TEST_F(SkillSprites, TheShadowRipplesFromPhaseFiveAndWrapsToZero) {
  const VtgVector at{5, 0, 7, 1};
  CTEffectGenbuKage shadow(&at);
  const CTSpriteParticle* s = shadow.GetSprite();
  EXPECT_EQ(s->m_vPosition.x, 5.0f);
  EXPECT_EQ(s->m_vScale.x, 4.0f);
  EXPECT_EQ(s->m_nFlags & 0xC00000u, 0xC00000u);
  // Sixteen vertices make eight rows and so seven steps along the texture; vertex 2 opens the
  // second row, at 1/7.
  EXPECT_FLOAT_EQ(s->m_pTexCoords[2].x, 1.0f / 7.0f);
  EXPECT_EQ(s->m_pTexCoords[2].y, 1.0f);
  EXPECT_EQ(s->m_pTexCoords[3].y, 0.0f);
  shadow.Update();
  EXPECT_EQ(shadow.GetPhase(), 5);
  const float sway = SinDeg(5);
  // Two waves add up in x: a ripple of amplitude 2 and a sway of amplitude 1. In the first row
  // both stand at the phase itself, so taking the sway off leaves the ripple about the half width
  // of 40.
  EXPECT_NEAR(s->m_pPositions[0].x - sway, 40 + 2 * SinDeg(5), 1e-5f);
  EXPECT_NEAR(s->m_pPositions[1].x - sway, 2 * SinDeg(5) - 40, 1e-5f);
  EXPECT_NEAR(s->m_pPositions[0].z, -80.0f, 1e-5f);
  EXPECT_NEAR(s->m_pPositions[15].z, 80.0f, 1e-4f);
  // Row 1 is 45 degrees behind in the ripple and 13.5 in the sway.
  EXPECT_NEAR(s->m_pPositions[2].x, 40 + 2 * SinDeg(5 - 45) + SinDeg(5 - 13.5f), 1e-5f);
  // With five degrees an update, the seventy-first stands at 71 * 5 = 355 and the next one wraps
  // to 0 instead of reaching 360.
  for (int32_t f = 2; f <= 71; ++f) shadow.Update();
  EXPECT_EQ(shadow.GetPhase(), 355);
  shadow.Update();
  EXPECT_EQ(shadow.GetPhase(), 0);
  // The shadow still returns 0 after a full turn; it is Stop() that makes the next update return
  // 1.
  EXPECT_EQ(shadow.Update(), 0);
  shadow.Stop();
  EXPECT_EQ(shadow.Update(), 1);
}

// The hooks write to the sprite at once, with no update between. OnHook4 adds to the place
// SetPosition gave, 10 + 1, 0 + 2 and 20 + 3, while OnHook5 supplies the turn about y.
TEST_F(SkillSprites, TheShadowMovesTurnsAndPlacesByItsHooks) {
  const VtgVector at{0, 0, 0, 1};
  CTEffectGenbuKage shadow(&at);
  CTSpriteParticle* s = shadow.GetSprite();
  const VtgVector to{10, 0, 20, 1};
  shadow.SetPosition(&to);
  shadow.OnHook4({1, 2, 3, 0});
  shadow.OnHook5(0.5f);
  EXPECT_EQ(s->m_vPosition.x, 11.0f);
  EXPECT_EQ(s->m_vPosition.y, 2.0f);
  EXPECT_EQ(s->m_vPosition.z, 23.0f);
  EXPECT_EQ(s->m_vRotation.y, 0.5f);
  EXPECT_EQ(s->m_nMatrixMode, CTSpriteParticle::kMatrixRotate);
}

TEST_F(SkillSprites, TheMoonDiscShimmersAndIsBackAtAngleZeroOnFrame72) {
  CTEffectMoon2d disc;
  const CTSpriteParticle* s = disc.GetSprite();
  EXPECT_EQ(s->m_nMatrixMode, CTSpriteParticle::kMatrixBillboard);
  disc.Update();
  EXPECT_NEAR(s->m_pPositions[0].x, 15 + 0.15f * SinDeg(5), 1e-6f);
  // Vertex 3 is the left one of the second row, whose shimmer lags by 90 degrees: 0.15 * sin(-85)
  // - 15 is about -15.149.
  EXPECT_NEAR(s->m_pPositions[3].x, 0.15f * SinDeg(5 - 90) - 15, 1e-6f);
  EXPECT_NEAR(s->m_pPositions[14].y, 15.0f, 1e-5f);
  for (int32_t f = 2; f <= 72; ++f) disc.Update();
  // After 72 steps of five degrees the phase is 0 again, so the right-hand edge runs 15, 14.85,
  // 15, 15.15 and repeats over the remaining rows.
  for (int32_t j = 0; j < 8; ++j) EXPECT_NEAR(s->m_pPositions[2 * j].x, 15 + 0.15f * SinDeg(-90.0f * float(j)), 1e-5f);
}

TEST_F(SkillSprites, DeletingKillsEverySprite) {
  const VtgVector at{0, 0, 0, 1};
  auto* bend = new CTEffectBend(&at);
  auto* mark = new CTEffectNoroiEx(&at);
  auto* shadow = new CTEffectGenbuKage(&at);
  auto* disc = new CTEffectMoon2d;
  // The sprites are collected first because the effects that hand them out are about to go. Their
  // flags are then read before the particle manager takes another step.
  std::vector<CTSpriteParticle*> sprites{mark->GetSprite(), shadow->GetSprite(), disc->GetSprite()};
  for (int32_t i = 0; i < 7; ++i) sprites.push_back(bend->GetSprite(i));
  delete bend, delete mark, delete shadow, delete disc;
  for (CTSpriteParticle* s : sprites) EXPECT_EQ(s->m_nFlags, 0u);
}

TEST_F(SkillSprites, TheManagerMakesEachKind) {
  Start();
  const VtgVector at{0, 0, 0, 1};
  const struct {
    int32_t kind;
    // Lambdas without captures convert to plain function pointers. A dynamic_cast of null gives
    // null, so an effect that was not made fails its case too.
    bool (*is)(CTEffect*);
  } cases[] = {
      {151, [](CTEffect* e) { return dynamic_cast<CTEffectBend*>(e) != nullptr; }},
      {119, [](CTEffect* e) { return dynamic_cast<CTEffectNoroiEx*>(e) != nullptr; }},
      {139, [](CTEffect* e) { return dynamic_cast<CTEffectGenbuKage*>(e) != nullptr; }},
      {140, [](CTEffect* e) { return dynamic_cast<CTEffectMoon2d*>(e) != nullptr; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.is(mng->CreateEffect(c.kind, &at, nullptr))) << c.kind;
}

}  // namespace
