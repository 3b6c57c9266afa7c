// The lightning arcs and the whirlwind band: an arc onto its own start, the
// watched value and the holder that end an arc, the flashes, the path arc's
// fade, and the band's vertex count.
#include <gtest/gtest.h>

#include <cmath>

#include "CombatFixture.h"
#include "particles/ParticleKindsLightning.h"

namespace {

using ctest::Combat;

// Steps arcs of kinds 50 and 54 one update at a time and reads their state straight out of the
// particle: 16 points from m_aWork through this cast, the flash from m_vColor.w. m_pOwner has two
// roles, the watched value for kind 50 and the path for kind 54, so it is set before the first
// update. The band test needs no particle and runs its builder on plain arrays.
const VtgVector* Points(const CTParticleBase* p) { return reinterpret_cast<const VtgVector*>(p->m_aWork); }

TEST_F(Combat, AnArcOntoItsOwnStartPutsEveryPointOnTheStart) {
  VtgVector start{3, -4, 5, 1};
  CTParticle* p = SpawnFollowingParticle(50, 43, &start, &start);
  ASSERT_NE(p, nullptr);
  p->m_pOwner = nullptr;
  for (int32_t frame = 0; frame < 5; ++frame) {
    mng->Update();
    for (int32_t i = 0; i < 16; ++i) {
      // Compared exactly, so neither a wander nor a NaN from dividing by the zero length can pass.
      EXPECT_EQ(Points(p)[i].x, 3.0f);
      EXPECT_EQ(Points(p)[i].z, 5.0f);
    }
    const auto* uv = reinterpret_cast<const VtgVector*>(p->m_pBuffer);
    EXPECT_EQ(uv[0].y, uv[30].y) << "no stretch along a zero-length arc";
  }
}

TEST_F(Combat, AnArcEndsInTheFirstUpdateAfterTheFirstThatSeesItsValueChange) {
  VtgVector start{0, 0, 0, 1}, end{0, 0, 100, 1};
  uint32_t watched = 5;
  CTParticle* p = SpawnFollowingParticle(50, 43, &start, &end);
  p->m_pOwner = &watched;
  watched = 6;  // changed before the first update: only remembered
  mng->Update();
  EXPECT_TRUE(p->IsAlive());
  mng->Update();
  EXPECT_TRUE(p->IsAlive());
  // The first update remembered 6 and the second saw 6 again; 7 differs, so this update ends the
  // arc.
  watched = 7;
  mng->Update();
  EXPECT_FALSE(p->IsAlive());
}

TEST_F(Combat, AnArcEndsWithAHolderTakenBackAndHandedOutAgain) {
  VtgVector start{0, 0, 0, 1}, end{0, 0, 100, 1};
  CTParticle* holder = Make3D(1, 1, start);
  CTParticle* arc = SpawnFollowingParticle(50, 43, &start, &end);
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(arc, nullptr);
  WatchArcHolder(*arc, *holder);
  mng->Update();
  mng->Update();
  ASSERT_TRUE(arc->IsAlive());
  // Same flags, same address, a new life.
  ++holder->m_nLife;
  mng->Update();
  EXPECT_FALSE(arc->IsAlive());
}

TEST_F(Combat, ArcsFlashAboutEveryFifthFrameAndDecayBySevenTenths) {
  VtgVector start{0, 0, 0, 1}, end{0, 0, 100, 1};
  CTParticle* p = SpawnFollowingParticle(50, 43, &start, &end);
  p->m_pOwner = nullptr;
  int32_t flashes = 0;
  float last = p->m_vColor.w;
  const int32_t frames = 5000;
  for (int32_t i = 0; i < frames; ++i) {
    mng->Update();
    const float a = p->m_vColor.w;
    // A flash sets exactly 1.3; the frames after it must run 0.91, 0.637 and so on.
    if (a == 1.3f) {
      ++flashes;
    } else {
      ASSERT_FLOAT_EQ(a, last * 0.7f);
    }
    last = a;
  }
  // Allows 850 to 1150 flashes in 5000 frames, wide enough for random scatter.
  EXPECT_NEAR(double(flashes) / frames, 0.2, 0.03);
}

TEST_F(Combat, APathArcFadesOutOverAboutTwentyFiveUpdates) {
  VtgVector path[16];
  for (int32_t i = 0; i < 16; ++i) path[i] = {float(i), 0, 0, 1};
  CTParticle* p = Make3D(54, 43, {0, 0, 0, 1});
  ASSERT_NE(p, nullptr);
  p->m_pOwner = path;
  mng->Update();
  EXPECT_NEAR(Points(p)[0].x, 0.0f, 1e-5f) << "the path's ends stay put";
  EXPECT_NEAR(Points(p)[15].x, 15.0f, 1e-4f);
  // Phase 2 starts the fade by hand, so the count below covers the fade alone.
  p->m_nPhase = 2;
  int32_t fade = 0;
  while (p->IsAlive() && fade < 100) mng->Update(), ++fade;
  EXPECT_NEAR(fade, 25, 1);
}

TEST(Whirlwind, TheBandHasExactly252VerticesAndRisesAsItWidens) {
  VtgVector positions[256], coordinates[256];
  VtgColor colours[256];
  // Marks every entry, so a vertex left unwritten keeps alpha -1 and a write past the end disturbs
  // a 99.
  for (int32_t i = 0; i < 256; ++i) positions[i] = {99, 99, 99, 99}, colours[i] = {1, 1, 1, -1};
  BuildWhirlwindBand(0, positions, colours, coordinates, 1.0f);
  for (int32_t i = 0; i < kWhirlwindVertices; ++i) ASSERT_GE(colours[i].a, 0.0f) << i;
  for (int32_t i = kWhirlwindVertices; i < 256; ++i) EXPECT_EQ(positions[i].x, 99.0f);
  EXPECT_EQ(colours[0].r, 1.0f) << "only the alpha is written";
  const VtgVector& first = positions[0];
  const VtgVector& top = positions[kWhirlwindVertices - 1];
  EXPECT_NEAR(first.y, 0.0f, 1e-6f);
  EXPECT_LT(top.y, -3.0f) << "the upper edge near 3.4 (y down)";
  // The band's centre sways: at the last vertex it is 0.4 sin(2.403), about 0.27, off in x, and
  // the radius is measured from there.
  EXPECT_NEAR(std::hypot(top.x - 0.4f * std::sin(0.04f * 0 + 63 * 0.032f + 0.386658f), top.z), 0.95f, 0.05f);
}

}  // namespace
