/*
 * Checks CTBossRyu together with the commander it brings, whose motion, timer and beam it drives.
 * A RyuFight supplies the boss, the commander, the flags and a field that records every attack and
 * capsule tried; Ready makes the boss willing to attack, and Script replaces the random draws with
 * fixed answers. Tests then enter a state through Think, a Start method or a blow and step frames,
 * comparing values read before and after each one. Flag 393 says that the fight is on: until it is
 * set the boss idles, and the player's first blow sets it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RyuFixture.h"
#include "enemies/KindCommon.h"

namespace enemies_test {
namespace {

using enemies::CTBossRyu;
using R = CTBossRyu;

// The think step's attack answer: alerted, waited out, the fight on.
void Ready(RyuFight& f) {
  f.flags.on.insert(393);
  f.ryu->m_cSense.m_bAlerted = 1;
  // A timer of 100 against an interval of 0 leaves no wait, so the next Think may attack at once.
  f.ryu->m_cSense.m_nTimer = 100;
  f.ryu->m_cSense.m_nInterval = 0;
}

// The draws each range answers: range 7 the counter's odds, 2 and 0 the coin.
uint32_t g_seven = 3, g_coin = 0;
// For the counter's draw 0 grants the flag and the default 3 withholds it, so a test asks for a
// counter by setting g_seven to 0.
uint32_t Scripted(uint32_t range) {
  if (range == 7) return g_seven;
  if (range == 0) return g_coin;
  return 0;
}
// The script for a test's life, its answers back to the defaults after.
struct Script {
  // The script is global, so the destructor has to remove it or later tests would draw from it.
  // Tests declare it before their fight, so it also outlives the fight's teardown.
  Script() { enemies::SetKindRandomScript(Scripted); }
  ~Script() {
    enemies::SetKindRandomScript(nullptr);
    g_seven = 3, g_coin = 0;
  }
};

TEST(BossRyu, BringsItsCommanderAndDescendsIntoIdle) {
  RyuFight f;
  // Loading happens while the fixture builds the boss; the commander is already there and the
  // descent is over when the first check runs.
  EXPECT_EQ(f.world.loaded, std::vector<uint32_t>{0x40000009});
  ASSERT_EQ(f.ryu->Commander(), f.commander.get());
  EXPECT_EQ(f.commander->hostile, 1);
  EXPECT_EQ(f.commander->TargetMask(), actors::kPlayerSideMask) << "it fights the player's side";
  EXPECT_EQ(f.commander->distanceFade, 0);
  EXPECT_TRUE(f.commander->rec.flags & 0x40000);
  EXPECT_EQ(f.ryu->state, R::kIdle);
  EXPECT_FLOAT_EQ(f.field.hits.GetRadius(f.ryu->m_pHitObj), 25.0f);
  EXPECT_TRUE(f.Body()->flags & 0x200);
  ASSERT_NE(f.ryu->m_pSecondSphere, nullptr);
  EXPECT_FLOAT_EQ(f.field.hits.GetRadius(f.ryu->m_pSecondSphere), 19.0f);
  // Both bits are required together; masking and comparing with the whole value fails if just one
  // is set.
  EXPECT_EQ(KindHits::S(f.ryu->m_pSecondSphere)->flags & 0x100008u, 0x100008u);
  EXPECT_FLOAT_EQ(f.ryu->position.y, R::kArenaY);
}

TEST(BossRyu, BeforeTheFightFlagItIdlesUntilThePlayerHitsIt) {
  RyuFight f;
  // The boss stands at z -100, so these are targets 60 ahead, 80 behind and 60 to the side; none
  // of them may draw it out of idle.
  for (const VtgVector at : {VtgVector{0, 0, -40, 0}, VtgVector{0, 0, -180, 0}, VtgVector{60, 0, -100, 0}}) {
    f.field.player.at = at;
    for (int i = 0; i < 150; ++i) {
      f.Frame();
      ASSERT_EQ(f.ryu->state, R::kIdle) << i;
    }
  }
  EXPECT_FALSE(f.flags.Test(393));
  f.field.player.at = {0, 0, -40, 0};
  ASSERT_TRUE(f.Strike(true));
  f.Frame();
  EXPECT_TRUE(f.flags.Test(393)) << "the first blow starts the fight";
  EXPECT_EQ(f.ryu->state, R::kFlinch);
  bool acted = false;
  for (int i = 0; i < 300 && !acted; ++i) {
    f.Frame();
    // Flinching is only the answer to the blow, so acting means reaching some state other than
    // idle and flinch.
    acted = f.ryu->state != R::kIdle && f.ryu->state != R::kFlinch;
  }
  EXPECT_TRUE(acted);
}

TEST(BossRyu, ArmourTakesNoFlinchNorFreezeButCountsTowardTheCounter) {
  Script script;
  // Makes the very first hit win the counter flag, so m_bCounter shows that armour does not stop
  // the hit from counting.
  g_seven = 0;
  for (bool armour : {false, true}) {
    SCOPED_TRACE(armour);
    RyuFight f;
    Ready(f);
    f.ryu->StartCloseAttack();
    // Set after StartCloseAttack, so that it replaces whatever armour the attack began with.
    f.ryu->m_bArmour = armour ? 1 : 0;
    ASSERT_TRUE(f.Strike(true));
    f.ryu->ProcessHit();
    EXPECT_EQ(f.ryu->state, armour ? R::kTailSweep : R::kFlinch);
    EXPECT_EQ(f.ryu->m_nHitStop, armour ? 0 : 2);
    EXPECT_EQ(f.ryu->m_nHitCount, 1);
    EXPECT_EQ(f.ryu->m_bCounter, 1);
  }
}

TEST(BossRyu, EverySixteenthHitGivesTheCounterFlagElseOneInSeven) {
  Script script;
  RyuFight f;
  Ready(f);
  for (int n = 1; n <= 33; ++n) {
    // Hits 16 and 32 earn the flag by count although the draw says no; hit 33 earns it by the draw
    // alone. Hit 17 expects 0 again, so each hit writes the flag anew.
    g_seven = n == 33 ? 0 : 3;
    f.ryu->m_bArmour = 1;
    // Bit 8 is cleared before each blow so that the next Strike can land straight away, without
    // frames in between.
    f.Body()->flags &= ~8u;
    ASSERT_TRUE(f.Strike(false));
    f.ryu->ProcessHit();
    EXPECT_EQ(f.ryu->m_bCounter, n % 16 == 0 || n == 33 ? 1 : 0) << n;
  }
}

TEST(BossRyu, TheHalfHpRoarPlaysOnce) {
  RyuFight f;
  Ready(f);
  f.field.player.at = {0, 0, -55, 0};  // within attack reach
  // Low enough for the second phase; m_bSecondPhase then stays set and is what later calls to
  // Think can tell the roar has been played by.
  f.ryu->status->hp = 400;
  f.ryu->Think();
  EXPECT_EQ(f.ryu->state, R::kRoar);
  EXPECT_EQ(f.ryu->m_bSecondPhase, 1);
  f.Frames(80);  // the roar ends, the idle blend settles
  for (int i = 0; i < 5; ++i) {
    f.ryu->state = R::kIdle;
    f.Frames(15);
    // The frames just run may have used up the alert or started an attack, so readiness, target
    // and idle state are all set again before Think.
    Ready(f);
    f.field.player.at = {0, 0, -55, 0};
    f.ryu->state = R::kIdle;
    f.ryu->Think();
    EXPECT_NE(f.ryu->state, R::kRoar) << i;
  }
}

TEST(BossRyu, TheWalkDecidesNothingInItsFirstTenFrames) {
  // Far, it would charge; near, it would brake (slowing down from frame 11).
  for (float distance : {150.0f, 20.0f}) {
    SCOPED_TRACE(distance);
    RyuFight f;
    f.field.player.at = {0, 0, -100 + distance, 0};
    f.ryu->StartWalk();
    // A small starting speed gives the ten frames something to build on; each has to raise it,
    // near or far.
    f.ryu->m_fMoveSpeed = 0.1f;
    float speed = 0;
    for (int i = 1; i <= 10; ++i) {
      f.Frame();
      ASSERT_EQ(f.ryu->state, R::kWalk) << i;
      ASSERT_GT(f.ryu->m_fMoveSpeed, speed) << i;
      speed = f.ryu->m_fMoveSpeed;
    }
    f.Frame();
    if (distance > 100) {
      EXPECT_EQ(f.ryu->state, R::kCharge);
    } else {
      EXPECT_EQ(f.ryu->state, R::kWalk);
      // For the near target frame 11 is the first to slow down, by exactly 0.04 from the speed
      // frame 10 reached.
      EXPECT_NEAR(f.ryu->m_fMoveSpeed, speed - 0.04f, 1e-5f);
    }
  }
}

// Frames of run-up before the speed first falls; the attacks of the charge.
struct Charge {
  // Stays 0 until the first fall in speed is seen, which lets RunCharge use it as its
  // not-yet-found mark.
  int runUp = 0;
  // The change of speed on that same frame, so it is negative: -0.15 when the charge brakes.
  float lastStep = 0;
  int hits = 0;
};
Charge RunCharge(RyuFight& f, bool strike) {
  Charge c;
  f.ryu->m_fMoveSpeed = 0;
  f.ryu->StartCharge();
  f.field.hits.strike = strike;
  // Read after StartCharge, so that a speed set by the start itself is not taken for a change made
  // by the first frame.
  float before = f.ryu->m_fMoveSpeed;
  for (int i = 1; i < 200 && f.ryu->state == R::kCharge; ++i) {
    const size_t attacks = f.field.hits.attacks.size();
    f.Frame();
    if (f.field.hits.attacks.size() > attacks && f.ryu->m_bChargeHit) ++c.hits;
    if (!c.runUp && f.ryu->m_fMoveSpeed < before) c.runUp = i, c.lastStep = f.ryu->m_fMoveSpeed - before;
    before = f.ryu->m_fMoveSpeed;
  }
  return c;
}

TEST(BossRyu, AChargeRunsFortyOneToNinetyOneFramesBrakesAndHitsOnce) {
  {
    RyuFight f;  // the target right ahead: braking from frame 41
    f.field.player.at = {0, 0, -70, 0};
    const Charge c = RunCharge(f, false);
    EXPECT_EQ(c.runUp, 41);
    EXPECT_NEAR(c.lastStep, -0.15f, 1e-4f);
    EXPECT_EQ(f.ryu->state, R::kIdle);
    EXPECT_EQ(f.ryu->m_bArmour, 0);
  }
  {
    RyuFight f;  // a target that keeps its distance ahead: braking at 91
    f.field.player.at = {0, 0, 200, 0};
    f.ryu->m_fMoveSpeed = 0;
    f.ryu->StartCharge();
    int runUp = 0;
    float before = 0;
    for (int i = 1; i < 150 && !runUp; ++i) {
      // Moved along every frame to stay 200 ahead, so the boss never reaches it and the run-up
      // goes to its limit of 91 instead of ending at 41.
      f.field.player.at = {f.ryu->position.x, 0, f.ryu->position.z + 200, 0};
      f.Frame();
      if (f.ryu->m_fMoveSpeed < before) runUp = i;
      before = f.ryu->m_fMoveSpeed;
    }
    EXPECT_EQ(runUp, 91);
  }
  {
    RyuFight f;  // every blow finds something: the first lands, no more are tried
    f.field.player.at = {0, 0, -70, 0};
    f.ryu->m_fMoveSpeed = 0;
    f.ryu->StartCharge();
    f.field.hits.strike = true;
    int tries = 0;
    while (f.ryu->state == R::kCharge && tries < 200) {
      f.Frame();
      ++tries;
    }
    int bodyBlows = 0;
    // The list holds all attacks of the charge, so only those of kind 3 with a fourth component of
    // at least 10 are counted; each match adds one.
    for (const KindHits::Attack& a : f.field.hits.attacks) bodyBlows += a.attack.kind == 3 && a.attack.vector[3] >= 10;
    EXPECT_EQ(bodyBlows, 1);
    EXPECT_EQ(f.ryu->m_bChargeHit, 1);
  }
}

TEST(BossRyu, TheTailSweepTestsOnlyWhileTheTailMovesFast) {
  Script script;
  int struckFrames = 0, slowMovingFrames = 0;
  for (float side : {-30.0f, 30.0f}) {
    SCOPED_TRACE(side);
    RyuFight f;
    Ready(f);
    g_coin = 1;  // motions 17 and 19: the fast and the slow tail
    f.field.player.at = {side, 0, -60, 0};
    f.ryu->StartCloseAttack();
    f.Frame();
    EXPECT_TRUE(f.field.hits.attacks.empty()) << "nothing on the first frame";
    while (f.ryu->state == R::kTailSweep) {
      // A copy, not a reference: the frame below overwrites m_vLastTail, and the distance needs
      // both points.
      const VtgVector was = f.ryu->m_vLastTail;
      f.field.hits.attacks.clear();
      f.Frame();
      // The frame that leaves the sweep has no tail test to compare, so it is not judged.
      if (f.ryu->state != R::kTailSweep) break;
      const VtgVector& now = f.ryu->m_vLastTail;
      const float moved = std::sqrt((now.x - was.x) * (now.x - was.x) + (now.y - was.y) * (now.y - was.y) +
                                    (now.z - was.z) * (now.z - was.z));
      const bool struck = !f.field.hits.attacks.empty();
      // Checks both directions: a blow on every frame where the tail moved more than 13.7, and
      // none on the others.
      EXPECT_EQ(struck, moved > 13.7f) << moved;
      struckFrames += struck;
      slowMovingFrames += moved > 1.0f && moved <= 13.7f;
    }
  }
  EXPECT_GT(struckFrames, 0);
  // Without some fast and some merely slow frames the comparison above could hold without testing
  // the threshold.
  EXPECT_GT(slowMovingFrames, 0);
}

TEST(BossRyu, TheLightningRaysSucceedOnAtMostTwoFrames) {
  RyuFight f;
  Ready(f);
  f.field.player.at = {0, 0, -45, 0};  // in reach, too far for the tail
  f.ryu->Think();
  ASSERT_EQ(f.ryu->state, R::kLightning);
  // Lets every ray succeed, so that the limit is reached as early as it can be.
  f.field.hits.strikeCapsule = true;
  int hittingFrames = 0, bodySpheres = 0;
  while (f.ryu->state == R::kLightning || f.ryu->state == R::kBurst) {
    const size_t before = f.field.hits.capsules.size();
    f.Frame();
    // Counts frames and not rays: several capsules tried in one frame still add one.
    hittingFrames += f.field.hits.capsules.size() > before;
    for (const KindHits::Attack& a : f.field.hits.attacks) bodySpheres += a.attack.vector[3] == 30.0f;
    f.field.hits.attacks.clear();
  }
  EXPECT_EQ(hittingFrames, 2);
  EXPECT_EQ(bodySpheres, 1);
  for (const KindHits::Attack& a : f.field.hits.capsules) EXPECT_EQ(a.attack.kind, 8u);
}

// The commander in its firing motion with the timer at t and a beam out.
void Firing(RyuFight& f, uint8_t timer) {
  f.ryu->m_bBeamRequest = 1;
  f.ryu->m_nBeamCharges = 1;
  f.commander->motion.PlayBlendOnce(4, 1.0f, 0.1f);
  f.ryu->m_nCommanderTimer = timer;
  // Steps until the commander leaves motion 4 on its own, normally for the firing motion 5; a
  // caller has to check that it got there.
  for (int i = 0; i < 200 && f.commander->motion.GetMotion() == 4; ++i) f.Frame();
}

TEST(BossRyu, TheBeamHurtsOnlyBelowTimerSixtySixThoughTheSweepGoesOnToEightyOne) {
  RyuFight f;
  f.flags.on.insert(393);
  Firing(f, 47);
  ASSERT_EQ(f.commander->motion.GetMotion(), 5u);
  ASSERT_EQ(f.world.beams.size(), 1u);
  int rays = 0, firstQuiet = -1, lastSweep = -1;
  for (int i = 0; i < 60 && f.commander->motion.GetMotion() == 5; ++i) {
    // Read before the frame, which counts the timer on first, so whatever happens in the frame
    // belongs to t + 1.
    const uint8_t t = f.ryu->m_nCommanderTimer;
    const float x = f.ryu->m_vAim.x;
    const size_t before = f.field.hits.capsules.size();
    f.Frame();
    if (f.field.hits.capsules.size() > before) {
      ++rays;
      EXPECT_LT(t + 1, 66) << "a ray after the beam stopped hurting";
    } else if (firstQuiet < 0) {
      firstQuiet = t + 1;
    }
    if (f.ryu->m_vAim.x != x) lastSweep = t;
  }
  // Starting from 47, the first frame runs at 48 and the last ray comes at 65: 18 frames with one.
  EXPECT_EQ(rays, 66 - 48);
  EXPECT_EQ(firstQuiet, 66);
  EXPECT_GE(lastSweep, 81) << "the sweep runs on to the end of the firing";
  EXPECT_EQ(f.commander->motion.GetMotion(), 6u);
  const RyuWorld::Beam& beam = *f.world.beams[0];
  EXPECT_TRUE(beam.ended);
  // The beam itself is turned from 48 to 61 inclusive, 14 times, so it is let go before the rays
  // stop at 66.
  EXPECT_EQ(beam.turns, 61 - 48 + 1);
  EXPECT_EQ(beam.lateTurns, 0) << "a released beam is not touched";
}

TEST(BossRyu, TheBeamCycleUsesUpItsChargesAndWaitsForRequests) {
  RyuFight f;
  f.flags.on.insert(393);
  f.ryu->m_nBeamCharges = 3;
  f.commander->motion.PlayBlendOnce(3, 1.0f, 0.1f);
  // Charges alone do not fire: 200 frames without a request leave the commander in motion 3 with
  // no beam out.
  f.Frames(200);
  EXPECT_EQ(f.commander->motion.GetMotion(), 3u) << "it aims until asked";
  EXPECT_TRUE(f.world.beams.empty());
  for (int beam = 1; beam <= 3; ++beam) {
    f.ryu->m_bBeamRequest = 1;
    // The request is cleared when its beam has been dealt with, so the loop waits for that; the
    // charges then read 2, 1 and 0.
    for (int i = 0; i < 600 && f.ryu->m_bBeamRequest; ++i) f.Frame();
    EXPECT_EQ(f.world.beams.size(), size_t(beam));
    EXPECT_EQ(f.ryu->m_nBeamCharges, 3 - beam);
  }
  EXPECT_EQ(f.commander->motion.GetMotion(), 1u) << "idle once the charges are spent";
}

TEST(BossRyu, ACounterFlinchWithoutChargesSummonsWithChargesNever) {
  Script script;
  for (int charges : {0, 2}) {
    for (uint32_t coin : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << charges << " charges, coin " << coin);
      RyuFight f;
      Ready(f);
      g_seven = 0, g_coin = coin;
      f.ryu->m_nBeamCharges = uint8_t(charges);
      // The commander is put into its aiming motion by hand to match the charges written into the
      // boss.
      if (charges) f.commander->motion.PlayBlendOnce(3, 1.0f, 0.1f);  // charged, aiming
      ASSERT_TRUE(f.Strike(true));
      f.Frame();
      ASSERT_EQ(f.ryu->state, R::kFlinch);
      bool summoned = false;
      float phase = 0;
      for (int i = 0; i < 80 && f.ryu->state == R::kFlinch; ++i) {
        // Taken before the frame, so after the loop it holds the last phase seen while still
        // flinching, which has to be past the half for a summon.
        phase = enemies::Phase(*f.ryu);
        f.Frame();
        if (f.ryu->state == R::kSummon) summoned = true;
      }
      EXPECT_EQ(summoned, charges == 0);
      if (charges == 0) {
        EXPECT_GT(phase, 0.5f);
        EXPECT_EQ(f.commander->motion.GetMotion(), 9u);
        EXPECT_EQ(f.Played(636), 1) << "the call comes once, on the first frame";
      } else if (coin == 0) {
        // With charges in hand the coin decides the counter: 0 gives the tail sweep, 1 the beam
        // request and its sound 637.
        EXPECT_EQ(f.ryu->state, R::kTailSweep);
      } else {
        EXPECT_EQ(f.ryu->m_bBeamRequest, 1);
        EXPECT_EQ(f.Played(637), 1);
      }
    }
  }
}

TEST(BossRyu, ASecondCounterWhileABeamIsPendingRequestsNothing) {
  Script script;
  RyuFight f;
  Ready(f);
  g_seven = 0, g_coin = 1;
  f.ryu->m_nBeamCharges = 2;
  f.ryu->m_bBeamRequest = 1;
  f.commander->motion.PlayBlendOnce(3, 1.0f, 0.1f);
  f.ryu->m_nCommanderTimer = 0;
  ASSERT_TRUE(f.Strike(true));
  // The same draws would request a beam if none were pending. Thirty frames cover the counter but
  // leave the older request unserved, as the unchanged charges show.
  f.Frames(30);
  EXPECT_EQ(f.ryu->m_nBeamCharges, 2) << "still charged";
  EXPECT_EQ(f.Played(637), 0);
  EXPECT_EQ(f.ryu->m_bBeamRequest, 1);
}

TEST(BossRyu, DeathFadesAHundredFramesThenWaitsForTheCommander) {
  RyuFight f;
  Ready(f);
  // One hit point left, so the blow kills; the flinch still plays to its end before the death
  // state begins.
  f.ryu->status->hp = 1;
  ASSERT_TRUE(f.Strike(true));
  f.Frame();
  while (f.ryu->state == R::kFlinch) f.Frame();
  ASSERT_EQ(f.ryu->state, R::kDeath);
  while (enemies::Phase(*f.ryu) < 0.7f) f.Frame();
  // Counting starts once the death motion has reached phase 0.7, where the fade sets in; alpha
  // goes from there to 0 in 100 frames.
  int fade = 0;
  while (f.ryu->state == R::kDeath && fade < 200) f.Frame(), ++fade;
  EXPECT_EQ(fade, 100);
  EXPECT_EQ(f.ryu->state, R::kWaitCommander);
  EXPECT_FLOAT_EQ(f.ryu->alpha, 0.0f);
  EXPECT_TRUE(f.flags.Test(418));
  EXPECT_EQ(f.world.drops, 1);
  EXPECT_TRUE(f.Body()->flags & 0x10);
  EXPECT_EQ(f.world.cameraWord, 1);
  EXPECT_EQ(f.commander->thinkOff, 0) << "the commander goes back to its own ways";
  f.Frames(100);
  EXPECT_FALSE(f.flags.Test(394));
  // The boss's own end raises flag 418, but 394 has to wait for the commander's death as well,
  // checked here 100 frames later.
  f.commander->status->hp = 0;
  f.Frame();
  EXPECT_TRUE(f.flags.Test(394));
  EXPECT_EQ(f.ryu->state, R::kWaitCommander);
}

TEST(BossRyu, WithTheReleaseWordSetTheCameraIsTheFields) {
  RyuFight f;
  // The fixture's own frames have already taken the camera, so the checks count from here: one
  // take per frame while the word is 0, none once it is 1.
  const int taken = f.world.cameraTakes;
  f.Frames(10);
  EXPECT_EQ(f.world.cameraTakes, taken + 10);
  f.world.cameraWord = 1;
  f.Frames(10);
  EXPECT_EQ(f.world.cameraTakes, taken + 10);
}

TEST(BossRyu, AMissingNodeSwitchesItsPointOff) {
  KindField field;
  RyuWorld world{field.world};
  BindEnemyWorld(&world);
  // Only the root node and the descent motion, so the head, the lightning points and the tail tip
  // are all absent.
  FigurePack bare("ryu_00.vtr", {"Bip01"}, "ryu", 36, {"s18_ryu_oriru.vtm"},
                  [](int, const std::string&) { return writers::Vec4{0, 0, 0, 1}; });
  CTBossRyu r(bare.model, bare.package.get(), nullptr, "ryu", 36);
  EXPECT_EQ(r.m_nHeadNode, -1);
  r.position = {0, 0, -100, 0};
  r.m_cSense.m_pTarget = &field.player;
  for (int i = 0; i < 5; ++i) r.Update();
  EXPECT_EQ(r.m_vHead.x, 0.0f);
  EXPECT_EQ(r.m_vHead.y, 0.0f);
  // No lightning points: no arcs and no rays; no tail tip: no sweep blows.
  field.hits.strikeCapsule = true;
  // The lightning is entered by hand, with its step counter and motion, so the rays get their
  // chance without Think choosing the attack.
  r.state = R::kLightning;
  r.m_nAttackStep = 0;
  r.motion->PlayOnce(4, 1.0f);
  for (int i = 0; i < 80 && (r.state == R::kLightning || r.state == R::kBurst); ++i) r.Update();
  EXPECT_TRUE(field.hits.capsules.empty());
  field.hits.attacks.clear();
  r.state = R::kIdle;
  r.StartCloseAttack();
  for (int i = 0; i < 80 && r.state == R::kTailSweep; ++i) r.Update();
  // Kind 7 is the sweep's blow; blows of other kinds may still be recorded.
  for (const KindHits::Attack& a : field.hits.attacks) EXPECT_NE(a.attack.kind, 7u);
  // The local world is destroyed before field, so the global binding goes back to the field's own
  // world, which also serves while the boss is torn down.
  BindEnemyWorld(&field.world);
}

}  // namespace
}  // namespace enemies_test
