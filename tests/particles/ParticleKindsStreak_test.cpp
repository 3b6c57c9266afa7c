// Streaks, beams and arcs: the hanging drop that splashes or lands as an
// enemy and waits out a suspend, the arc shot's flight time, the orbit arcs'
// life and their arcs, the charge spiral's fade and the circle streak's
// radius.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CombatFixture.h"
#include "core/PowerState.h"
#include "math/CTPointChain.h"
#include "particles/EnemySpawner.h"
#include "particles/ParticleKindsStreak.h"

namespace {

using ctest::Combat;
using ptest::BehaviourSwap;

// Moves a new particle on to phase 1 and then does nothing, so the splash, puff and spark kinds
// swapped to it add no effects of their own to a test about their parent.
void Quiet(CTParticleBase& p) {
  if (p.m_nPhase == 0) p.m_nPhase = 1;
}

// Keeps the calls in order so a test can check how many enemies were asked for, of which kind and
// where. It returns null, so the landing code has to manage without an enemy object.
class RecordingSpawner final : public EnemySpawner {
 public:
  void* SpawnEnemyAt(int32_t kind, const VtgVector& at, float yaw) override {
    spawned.push_back({kind, at, yaw});
    return nullptr;
  }
  struct Spawn {
    int32_t kind;
    VtgVector at;
    float yaw;
  };
  std::vector<Spawn> spawned;
};

// Registers the spawner after the base set-up and takes it away before the base tear-down, so the
// global pointer never outlasts the member it points to. The suspend state is also global and is
// reset here, because a test that stops at a failed assertion would otherwise leave later tests
// suspended.
class Streaks : public Combat {
 protected:
  void SetUp() override {
    Combat::SetUp();
    SetEnemySpawner(&spawner);
  }
  void TearDown() override {
    SetEnemySpawner(nullptr);
    g_powerState.suspendState = 0;
    Combat::TearDown();
  }
  RecordingSpawner spawner;
};

TEST_F(Streaks, AHangingDropSplashesAndOnlyALargeOneLandsAsAnEnemy) {
  BehaviourSwap crown(39, Quiet), puff(36, Quiet);
  // The two scales lie on either side of the limit: 2.9 only splashes, while 3.0 itself already
  // counts as large.
  for (const float scale : {2.9f, 3.0f}) {
    SCOPED_TRACE(scale);
    spawner.spawned.clear();
    VtgVector hook{0, -30, 0, 1};
    CTParticle* p = SpawnFollowingParticle(89, 54, &hook, &hook);
    ASSERT_NE(p, nullptr);
    // Set after the spawn, so that it replaces whatever scale the kind gave itself.
    p->m_vScale.x = scale;
    for (int32_t i = 0; i < 30; ++i) mng->Update();
    p->m_nCount = 1;  // released
    // With y growing downward, the drop falls from about -30 to 0. The field keeps this floor for
    // the second pass, where the drop hangs above it from the start.
    field.hasFloor = true;
    field.floorY = 0.0f;
    int32_t falling = 0;
    while (p->IsAlive() && falling < 500) mng->Update(), ++falling;
    EXPECT_FALSE(p->IsAlive());
    if (scale < 3.0f) {
      EXPECT_TRUE(spawner.spawned.empty());
    } else {
      ASSERT_EQ(spawner.spawned.size(), 1u);
      EXPECT_EQ(spawner.spawned[0].kind, kHangingDropEnemy);
      // The landing height is the floor's 0 minus 2, as smaller y is higher.
      EXPECT_EQ(spawner.spawned[0].at.y, -2.0f) << "2 above the ground";
    }
    mng->Update();
  }
}

TEST_F(Streaks, AReleasedDropStandsStillWhileTheConsoleSuspends) {
  VtgVector hook{0, -30, 0, 1};
  CTParticle* p = SpawnFollowingParticle(89, 54, &hook, &hook);
  field.hasFloor = true;
  field.floorY = 0.0f;
  mng->Update();
  p->m_nCount = 1;
  mng->Update();
  mng->Update();
  // Taken after the release and two updates, so the suspend is tested on a drop already let go.
  // Ten suspended updates must leave y exactly equal, and the first one after the suspend must
  // increase it.
  const float y = p->m_vPosition.y;
  g_powerState.suspendState = 2;
  for (int32_t i = 0; i < 10; ++i) mng->Update();
  EXPECT_EQ(p->m_vPosition.y, y);
  g_powerState.suspendState = 0;
  mng->Update();
  EXPECT_GT(p->m_vPosition.y, y);
}

TEST_F(Streaks, ADropWithNoGroundBelowEndsWithoutASplash) {
  BehaviourSwap crown(39, Quiet);
  VtgVector hook{0, -30, 0, 1};
  CTParticle* p = SpawnFollowingParticle(89, 54, &hook, &hook);
  mng->Update();
  // No floor is set in this test, so the released drop finds no ground and must be gone within two
  // updates rather than fall on for ever.
  p->m_nCount = 1;
  mng->Update();
  mng->Update();
  EXPECT_FALSE(p->IsAlive());
  EXPECT_TRUE(spawner.spawned.empty());
}

TEST_F(Streaks, TheArcShotsFlightTimeFollowsItsDistance) {
  BehaviourSwap spark(70, Quiet);
  struct Row {
    float distance;
    int32_t frames;
  } rows[] = {{200.0f, 63}, {500.0f, 63}, {0.0f, 25}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    VtgVector target{r.distance, 0, 0, 1};
    const VtgVector start{0, 0, 0, 1};
    CTParticle* p = SpawnFollowingParticle(102, 28, &start, &target);
    ASSERT_NE(p, nullptr);
    int32_t frames = 0;
    float highest = 1e9f;
    while (p->IsAlive() && frames < 200) {
      mng->Update(), ++frames;
      // The highest point is the smallest y, so the search starts from a huge value and takes
      // minimums. The position is read only while the shot lives, so nothing left behind at its
      // end can count. The peak of 16 above the start is the same for all three distances.
      if (p->IsAlive()) highest = std::fmin(highest, p->m_vPosition.y);
    }
    EXPECT_NEAR(frames, r.frames, 1);
    EXPECT_NEAR(highest, -16.0f, 0.5f) << "the peak at t = 0.5";
  }
}

TEST_F(Streaks, OrbitArcsEndAboutSeventyTwoFramesOnAndTheirArcsWithThem) {
  CTParticle* p = Make3D(87, 43, {0, 0, 0, 1});
  ASSERT_NE(p, nullptr);
  std::vector<CTParticleBase*> arcs;
  // Searched before any update, so the two arcs must have been made together with their parent.
  for (ParticleNode* n = mng->GetList3D()->Begin(); n != mng->GetList3D()->End(); n = n->next)
    if (n->particle->m_nKind == 50) arcs.push_back(n->particle);
  ASSERT_EQ(arcs.size(), 2u);
  int32_t frames = 0;
  while (p->IsAlive() && frames < 200) mng->Update(), ++frames;
  EXPECT_NEAR(frames, 72, 2);
  // The arcs are given one more update after the parent's end, by which time both must have ended
  // too.
  mng->Update();
  for (CTParticleBase* a : arcs) EXPECT_FALSE(a->IsAlive());
}

TEST_F(Streaks, TheChargeSpiralStartsFadingAfterAboutTwentySevenFrames) {
  VtgMatrix m;
  VtgMath__MtxIdentity(&m);
  CTParticle* p = Make3D(99, 0, {0, 0, 0, 1}, &m);
  ASSERT_NE(p, nullptr);
  int32_t frames = 0, fadeFrom = 0;
  float last = 0.0f;
  while (p->IsAlive() && frames < 100) {
    mng->Update(), ++frames;
    // The fade begins at the first frame whose alpha is lower than the one before. Because last
    // starts at 0, a rise from nothing cannot be mistaken for a fade, and fadeFrom keeps only the
    // first such frame.
    if (!fadeFrom && p->IsAlive() && p->m_vColor.w < last) fadeFrom = frames;
    last = p->m_vColor.w;
  }
  EXPECT_NEAR(fadeFrom, 27, 1);
}

TEST_F(Streaks, TheCircleStreakRunsOnARadiusOfAboutEightyThree) {
  CTParticle* p = Make3D(106, 0, {0, 0, 0, 1});
  ASSERT_NE(p, nullptr);
  p->m_vVelocity.x = 0.12f;
  float minX = 1e9f, maxX = -1e9f;
  int32_t frames = 0;
  while (p->IsAlive() && frames < 200) {
    mng->Update(), ++frames;
    minX = std::fmin(minX, p->m_vPosition.x), maxX = std::fmax(maxX, p->m_vPosition.x);
  }
  // Half the width of the path gives the radius without knowing where the circle's centre lies. It
  // needs the streak to reach both extremes in x within its life.
  EXPECT_NEAR((maxX - minX) * 0.5f, 83.0f, 2.0f);
}

TEST_F(Streaks, AHomingSpiralMeasuresOnlyInXAndY) {
  // The target is 500 away in z but only 5 in x and 5 in y, a distance of about 7.1 in the plane
  // and so well within 30. Were z counted, the spiral would still be far off. Its own z must also
  // stay at the starting 0.
  VtgVector target{0, 0, 500, 1};
  const VtgVector start{5, 5, 0, 1};
  CTParticle* p = SpawnFollowingParticle(86, 28, &start, &target);
  ASSERT_NE(p, nullptr);
  int32_t frames = 0;
  while (p->IsAlive() && frames < 100) mng->Update(), ++frames;
  EXPECT_LT(frames, 20) << "within 30 in x and y: reached, whatever z";
  EXPECT_EQ(p->m_vPosition.z, 0.0f);
}

}  // namespace
