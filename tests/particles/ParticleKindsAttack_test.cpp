// The returning blade, the fireball, the explosion and the sword wave: when
// they strike and through whom, what they make, and how they end.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "CombatFixture.h"
#include "core/Random.h"
#include "math/MathUtil.h"
#include "particles/ParticleKindsAttack.h"

namespace {

using ctest::Combat;
using ctest::Joined;
using ctest::RecordingHits;
using ptest::BehaviourSwap;

constexpr float kPi = 3.14159265f;

// The kinds the explosion makes, counted and kept alive for a frame.
std::map<int32_t, int32_t>& Made() {
  // A static inside a function, so that CountChild, a plain function, can reach it. It outlives
  // each case, and a test that compares the counts has to clear it first.
  static std::map<int32_t, int32_t> made;
  return made;
}
// Takes the place of a child's behaviour. Counting only in phase 0 and then moving on to phase 1
// makes each child count once, however many updates it gets.
void CountChild(CTParticleBase& p) {
  if (p.m_nPhase == 0) ++Made()[p.m_nKind], p.m_nPhase = 1;
}

TEST_F(Combat, TheReturningBladeRestsAfterEachWrapAndIsCaughtOnce) {
  // Far enough away that the flight takes more updates than a byte can count; a nearer point would
  // never reach the wrap.
  owners.blade = {6000.0f, 0.0f, 0.0f, 1.0f};
  CTParticle* p = Make3D(15, 18, {0, 0, 0, 1}, owner);
  ASSERT_NE(p, nullptr);
  std::vector<int32_t> struck;  // the updates that attacked
  int32_t preparedAt = 0, caughtAt = 0;
  for (int32_t update = 1; update <= 2000 && p->IsAlive(); ++update) {
    // Comparing the number of attacks before and after an update tells which updates struck.
    const size_t before = hits.attacks.size();
    mng->Update();
    if (hits.attacks.size() > before) struck.push_back(update);
    // Only the first update is kept for the preparation and for the catch; the owner's own
    // counters show below that neither happened twice.
    if (owners.prepared && !preparedAt) preparedAt = update;
    if (owners.caught && !caughtAt) caughtAt = update;
  }
  ASSERT_FALSE(p->IsAlive());
  ASSERT_GT(caughtAt, 300) << "the flight outlasts a wrap of the count";
  EXPECT_EQ(owners.prepared, 1);
  EXPECT_EQ(owners.caught, 1);
  EXPECT_LT(preparedAt, caughtAt);
  // Counts 1..16 rest, 17..255 strike, the wrap rests 0..16, then on.
  std::vector<int32_t> expected;
  for (int32_t u = 1; u <= caughtAt; ++u) {
    // The count is a byte, so update 255 still strikes, update 256 counts as 0 and the blade rests
    // again until update 272. Strikes go on from 273.
    const int32_t count = u & 0xFF;
    if (count >= 17) expected.push_back(u);
  }
  // Comparing the whole list also proves that no strike follows the catch, as the expected updates
  // end there.
  EXPECT_EQ(struck, expected);
  const RecordingHits::Attack& a = hits.attacks.front();
  EXPECT_FALSE(a.capsule);
  EXPECT_EQ(a.mask, 0x100C78u);
  EXPECT_EQ(a.attack.vector[3], 5.0f);
  EXPECT_EQ(a.attack.kind, 10u);
  EXPECT_EQ(a.attack.extraByte, 2) << "as the other area attacks";
  EXPECT_NE(owners.calls.find("attack(4,1)"), std::string::npos);
}

TEST_F(Combat, TheSecondPlayersBladeStrikesTheOtherSide) {
  owners.side = 1;
  owners.blade = {1000.0f, 0.0f, 0.0f, 1.0f};
  Make3D(15, 18, {0, 0, 0, 1}, owner);
  // The blade rests for its first 16 updates, so 20 are enough to see it strike.
  for (int32_t i = 0; i < 20; ++i) mng->Update();
  ASSERT_FALSE(hits.attacks.empty());
  EXPECT_EQ(hits.attacks.back().mask, 0x100C8Bu);
}

TEST_F(Combat, TheBladeCurvesOutOnTheCamerasSideOnlyWhenConfirmIsHeld) {
  struct Case {
    const char* name;
    float x;
    uint32_t held;
    bool adhoc;
    // The starting angle to the side: negative on the left, positive on the right, and 0 where the
    // blade flies straight.
    float side;
  } cases[] = {
      {"left of the camera", -10.0f, 64, false, -kPi * 0.5f},
      {"right of the camera", 10.0f, 64, false, kPi * 0.5f},
      {"no button", -10.0f, 0, false, 0.0f},
      {"ad-hoc play", -10.0f, 64, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owners.held = c.held;
    field.adhoc = c.adhoc;
    // The far point has the same x as the start, so a sideways angle can come only from the curve
    // and not from the aim.
    owners.blade = {c.x, 0.0f, 500.0f, 1.0f};
    CTParticle* p = Make3D(15, 18, {c.x, 0, 0, 1}, owner);
    ASSERT_NE(p, nullptr);
    mng->Update();
    EXPECT_EQ(p->m_nCount, c.side != 0.0f ? 1 : 0);
    // One update has already reduced the angle by the factor 0.955: a quarter turn of 1.5708
    // becomes 1.5001.
    EXPECT_NEAR(p->m_vVelocity.y, c.side * 0.955f, 1e-5f);
    EXPECT_NEAR(p->m_fWork, -2.3f, 1e-5f) << "the spin";
    // The cases share one manager, so the blade is ended here and the update lets the manager deal
    // with it before the next one starts.
    p->m_nFlags = 0;
    mng->Update();
  }
}

TEST_F(Combat, ABladeWhoseOwnerWasForgottenFliesOnWithoutStrikingOrCatching) {
  owners.blade = {300.0f, 0.0f, 0.0f, 1.0f};
  CTParticle* p = Make3D(15, 18, {0, 0, 0, 1}, owner);
  // Five updates lie within the resting time of 16, so no strike can have happened before the
  // owner is forgotten, and an empty list at the end covers the whole flight.
  for (int32_t i = 0; i < 5; ++i) mng->Update();
  ForgetParticleOwner(owner);
  int32_t updates = 0;
  while (p->IsAlive() && updates < 500) mng->Update(), ++updates;
  EXPECT_FALSE(p->IsAlive()) << "it reaches the last point it flew to";
  EXPECT_TRUE(hits.attacks.empty());
  EXPECT_EQ(owners.caught, 0);
}

TEST_F(Combat, AFireballBurstsSmallOnAnActorWideOnTheMapAndEndsAtFrame600) {
  struct Case {
    const char* name;
    bool actor, floor, forgotten;
    // Used only where the ball does not come down on the floor. For the map case the lifetime of 0
    // and the null area are placeholders that are not compared.
    int32_t lives;
    const char* area;
    const char* fx;
  } cases[] = {
      {"actor", true, false, false, 1, "area 7 4 r=3.00 0", "create 85 by address; detach; stop; create 86 at a copy"},
      {"map", false, true, false, 0, nullptr,
       "create 85 by address; detach; stop; create 86 at a copy"},
      {"nothing", false, false, false, 600, nullptr, "create 85 by address; detach; stop"},
      {"owner forgotten", true, true, true, 1, "", "create 85 by address; detach; stop; create 86 at a copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    attacker.lines.clear(), effects.lines.clear(), effects.followed.clear();
    // The lambda refers to the current case, so it is set again in each pass.
    attacker.strikes = [&](const VtgVector&) { return c.actor; };
    field.hasFloor = c.floor;
    field.floorY = 0.5f;
    CTParticle* p = Make3D(41, 30, {0, 0, 0, 1}, owner);
    ASSERT_NE(p, nullptr);
    p->m_vVelocity.x = 0.5f;
    // The owner is forgotten before the first update, so the actor in that case is never struck
    // and the ball flies on to the floor.
    if (c.forgotten) ForgetParticleOwner(owner);
    int32_t lives = 0;
    while (p->IsAlive() && lives < 1000) {
      mng->Update(), ++lives;
      if (lives == 1 && !c.actor && !c.floor) {
        ASSERT_EQ(effects.followed.size(), 1u);
        // The address is compared, not the coordinates: the fire has to read the ball's live
        // position in order to move with it.
        EXPECT_EQ(effects.followed[0], &p->m_vPosition) << "the travelling fire follows the ball";
      }
    }
    // The ball rises first and meets the floor on its way down.
    if (c.floor && (!c.actor || c.forgotten)) {
      EXPECT_GT(lives, 1);
    } else {
      EXPECT_EQ(lives, c.lives);
    }
    if (!c.actor) {
      // The small sphere every frame of the flight, the wide one at a contact.
      ASSERT_EQ(attacker.lines.size(), size_t(lives) + (c.floor ? 1 : 0));
      EXPECT_EQ(attacker.lines.back(), c.floor ? "area 7 4 r=15.00 0" : "area 7 4 r=3.00 0");
    } else {
      EXPECT_EQ(Joined(attacker.lines), c.area);
    }
    EXPECT_EQ(Joined(effects.lines), c.fx);
    // A ball that strikes an actor in its first update ends before the floor is asked for, so
    // there is no mask to check in that case.
    if (!c.actor || c.forgotten) {
      EXPECT_EQ(field.lastMask, 0x74F04000u);
    }
    // Lets the manager deal with the ended ball before the next case clears the records.
    mng->Update();
  }
}

TEST_F(Combat, AFireballKilledFromOutsideStopsItsFireAndLetsGoOfItsPoint) {
  CTParticle* p = Make3D(41, 30, {0, 0, 0, 1}, owner);
  ASSERT_NE(p, nullptr);
  mng->Update();
  ASSERT_EQ(effects.followed.size(), 1u);
  EXPECT_EQ(KillParticlesOfKind(41), 1);
  // The kill only marks the ball; its fire is stopped in the following update.
  mng->Update();
  EXPECT_EQ(Joined(effects.lines), "create 85 by address; detach; stop");
  // The fire must not go on reading a position inside a particle whose slot may be handed out
  // again.
  EXPECT_EQ(effects.followed[0], nullptr);
}

TEST_F(Combat, TheExplosionsFlagValueSevenAndModeThree) {
  // The children are replaced so that they do nothing but count themselves, which keeps their own
  // behaviour out of the recorded attacks and shakes.
  BehaviourSwap crown(39, CountChild), flash(69, CountChild), puff(36, CountChild), ring(52, CountChild);
  // With no mode bits the explosion moves to the 2D list in its first frame,
  // which runs after the 3D one: that frame takes two of its updates.
  struct Case {
    const char* name;
    uint32_t flags;
    // A value of -1 leaves the explosion as its initialisation made it.
    int32_t value, mode, phase;
    int32_t lives;
    std::map<int32_t, int32_t> made;
    const char* attacks;
    int32_t shakes;
  } cases[] = {
      {"defaults", 0, -1, -1, -1, 2, {{39, 1}, {69, 1}, {36, 14}, {52, 20}}, "player 3 4 4 r=18.00", 1},
      {"flag 0x4000", 0x4000, -1, -1, -1, 2, {{39, 1}, {36, 14}, {52, 20}}, "", 1},
      {"value 7", 0, 7, -1, -1, 1, {{39, 1}, {69, 1}}, "player 7 4 4 r=18.00", 1},
      {"value 7, flag 0x4000", 0x4000, 7, -1, -1, 1, {{39, 1}}, "player 7 4 4 r=18.00", 1},
      {"mode 3", 0, -1, 3, -1, 2, {{39, 1}, {36, 10}, {52, 20}}, "player 3 4 3 r=23.40", 0},
      {"phase 4, mode 3", 0, -1, 3, 4, 1, {}, "player 3 4 3 r=23.40", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Made().clear(), field.playerAttacks.clear(), field.shakes.clear();
    CTParticle* p = Make3D(59, 1, {0, 0, 0, 1});
    ASSERT_NE(p, nullptr);
    p->m_nFlags |= c.flags;
    if (c.value >= 0) p->SetWorkWord(kExplosionValue, uint16_t(c.value));
    if (c.mode >= 0) p->SetWorkWord(kExplosionMode, uint16_t(c.mode));
    if (c.phase >= 0) p->m_nPhase = uint8_t(c.phase);
    int32_t lives = 0;
    while (p->IsAlive() && lives < 10) mng->Update(), ++lives;
    EXPECT_EQ(lives, c.lives);
    // The maps must match entirely, so a child that should have been left out fails the check as
    // surely as a missing one.
    EXPECT_EQ(Made(), c.made);
    EXPECT_EQ(Joined(field.playerAttacks), c.attacks);
    EXPECT_EQ(int32_t(field.shakes.size()), c.shakes);
    if (c.shakes) {
      EXPECT_EQ(field.shakes[0], "shake 2.50 0.00 1.00");
    }
    for (int32_t i = 0; i < 3; ++i) mng->Update();
  }
}

TEST_F(Combat, AnExplosionWithEmptyPoolsSkipsItsChildren) {
  BehaviourSwap puff(36, CountChild), ring(52, CountChild);
  // The fixture's manager is replaced by one with room for a single particle, so each attempt to
  // make a child finds the pool empty.
  CMParticleMng::Destroy();
  mng = Make(1);  // its one particle is the explosion
  CTParticle* p = Make3D(59, 1, {0, 0, 0, 1});
  ASSERT_NE(p, nullptr);
  int32_t lives = 0;
  while (p->IsAlive() && lives < 10) mng->Update(), ++lives;
  EXPECT_EQ(lives, 2);
  // The attack does not depend on the children: it comes out just as in the default case above.
  EXPECT_EQ(Joined(field.playerAttacks), "player 3 4 4 r=18.00");
}

// The wave: its ray queries per update, from which point toward which.
struct WaveRun {
  std::vector<std::vector<RecordingHits::Attack>> perUpdate;
  std::vector<float> alpha;
};

// Updates the wave until it ends, at most 60 times, and keeps both lists in step: index u of each
// belongs to the same update. The update in which the wave ends gets an alpha of -1, which no
// brightness test can take for a living wave.
WaveRun RunWave(CMParticleMngImp* mng, RecordingHits& hits, CTParticle* p) {
  WaveRun run;
  while (p->IsAlive() && run.alpha.size() < 60) {
    const size_t before = hits.attacks.size();
    mng->Update();
    // The recorder keeps all attacks in one list, so the part added since the size was noted
    // belongs to this update.
    run.perUpdate.emplace_back(hits.attacks.begin() + long(before), hits.attacks.end());
    run.alpha.push_back(p->IsAlive() ? p->m_vColor.w : -1.0f);
  }
  return run;
}

TEST_F(Combat, TheSwordWaveTestsThreeArcSegmentsWhileBrightEnough) {
  CTParticle* p = Make3D(60, 49, {10, -5, 20, 1}, owner);
  ASSERT_NE(p, nullptr);
  p->m_vScale = {11, 11, 11, 0.0f};  // no spin: the base orientation stays
  p->m_fWork = 0.0f;                 // nor growth
  SetParticleAttackMask(*p, 0x1234u);
  owners.yaw = 0.5f;
  const WaveRun run = RunWave(mng, hits, p);
  ASSERT_GT(run.alpha.size(), 5u);
  EXPECT_NEAR(run.alpha[2], 1.2f, 1e-5f) << "three updates of fade-in";
  int32_t hitUpdates = 0;
  for (size_t u = 0; u < run.alpha.size(); ++u) {
    SCOPED_TRACE(u);
    // The wave strikes from its fifth update on, index 4, and only while its alpha is at least
    // 0.3. The -1 of the last update falls under the dark case.
    const bool bright = run.alpha[u] >= 0.3f && u >= 4;
    if (!bright) {
      EXPECT_TRUE(run.perUpdate[u].empty());
      continue;
    }
    ++hitUpdates;
    ASSERT_EQ(run.perUpdate[u].size(), 3u);
    // Half circle of radius 0.4 x 11 about the position, in the x-y plane.
    const float pts[5][2] = {{4.4f, 0}, {3.08f, 3.08f}, {0, 4.4f}, {-3.08f, 3.08f}, {-4.4f, 0}};
    // Each segment starts at point i and leads back to the point before it. The first goes from
    // (3.08, 3.08) by (1.32, -3.08) to (4.4, 0). With three segments the last point is never used
    // as a start.
    for (int32_t i = 1; i <= 3; ++i) {
      const CTActorAttack& a = run.perUpdate[u][size_t(i - 1)].attack;
      EXPECT_TRUE(run.perUpdate[u][size_t(i - 1)].capsule);
      EXPECT_EQ(run.perUpdate[u][size_t(i - 1)].mask, 0x1234u);
      EXPECT_NEAR(a.start[0] - p->m_vPosition.x, pts[i][0], 1e-3f);
      EXPECT_NEAR(a.start[1] - p->m_vPosition.y, pts[i][1], 1e-3f);
      EXPECT_EQ(a.start[3], 0.0f);
      EXPECT_NEAR(a.vector[0], pts[i - 1][0] - pts[i][0], 1e-3f);
      EXPECT_NEAR(a.vector[1], pts[i - 1][1] - pts[i][1], 1e-3f);
      EXPECT_EQ(a.kind, 26u);
      // In this attack the field carries a direction and not a strength: a quarter turn back less
      // the owner's yaw of 0.5, about -2.0708.
      EXPECT_NEAR(a.power, WrapAngle(-kPi * 0.5f - 0.5f), 1e-5f);
    }
  }
  // Makes sure that the checks in the loop really ran; a wave that never struck would otherwise
  // pass most of them.
  EXPECT_GE(hitUpdates, 8);
  EXPECT_NE(owners.calls.find("attack(0,0) restore"), std::string::npos);
}

TEST_F(Combat, AWaveWithoutOwnerOrNeverCulledNeverStrikes) {
  // Each pass has its own reason for the silence: the first wave has no owner, the second has one
  // but carries the flag against culling.
  for (const bool withOwner : {false, true}) {
    SCOPED_TRACE(withOwner);
    hits.attacks.clear();
    CTParticle* p = Make3D(60, 49, {0, 0, 0, 1}, withOwner ? owner : nullptr);
    ASSERT_NE(p, nullptr);
    p->m_vScale = {11, 11, 11, -0.2f};
    if (withOwner) p->m_nFlags |= PF_NOCULL;
    RunWave(mng, hits, p);
    EXPECT_TRUE(hits.attacks.empty());
  }
}

TEST_F(Combat, AWaveEndsOnceItsOwnersStatusHasGoneOrWhenCulled) {
  CTParticle* p = Make3D(60, 49, {0, 0, 0, 1}, owner);
  for (int32_t i = 0; i < 4; ++i) mng->Update();
  ASSERT_TRUE(p->IsAlive());
  owners.status = false;
  mng->Update();
  EXPECT_FALSE(p->IsAlive());
  // The status is given back so that its loss cannot be what ends the waves below.
  owners.status = true;
  mng->Update();
  for (const bool adhoc : {false, true}) {
    SCOPED_TRACE(adhoc);
    field.adhoc = adhoc;
    CTParticle* q = Make3D(60, 49, {0, 0, 0, 1});
    q->m_nFlags |= PF_CULLED;
    // The behaviour is called directly, so it sees the culled flag exactly as it was set on the
    // line above.
    RunParticleBehaviour(60, *q);
    EXPECT_EQ(q->IsAlive(), adhoc) << "culled outside ad-hoc play ends it";
    q->m_nFlags = 0;
    mng->Update();
  }
}

}  // namespace
