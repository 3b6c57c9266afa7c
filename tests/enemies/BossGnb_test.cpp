/*
 * Steps a CTBossGnb through its public members and checks the states, counters, sounds and
 * collision flags that result. Apart from the missing-node case, the tests start from a GnbFight,
 * write states, weights or timers straight into the beast, then run one step such as
 * UpdateFlippers or ProcessHit, or whole frames through Frames. The main path is the flippers':
 * intact, through flinch or breaking, to broken and regrown, with a second broken flipper
 * collapsing the whole beast. Strike only lands a blow; its effect comes with the next ProcessHit
 * or frame.
 */
#include <gtest/gtest.h>

#include "GnbFixture.h"
#include "enemies/EnemyState.h"
#include "graphics/CTMotionPlayer.h"
#include "math/MathUtil.h"

namespace enemies_test {
namespace {

using enemies::CTBossGnb;
using G = CTBossGnb;

TEST(BossGnb, SetUpFindsEverySphereAndTrack) {
  GnbFight f;
  for (int s = 0; s < G::kSpheres; ++s) EXPECT_NE(f.gnb->m_aSphere[s], nullptr) << s;
  EXPECT_EQ(f.gnb->m_pHitObj, f.gnb->m_aSphere[G::kBody]);
  // Flippers take the first sphere indices, so one index serves a flipper's sphere, state, weight,
  // player and damage slot alike.
  for (int s = 0; s < G::kFlippers; ++s) EXPECT_TRUE(f.Sphere(s)->flags & 0x200);
  for (void* e : f.gnb->m_aExtra) EXPECT_TRUE(KindHits::S(e)->flags & 8);
  EXPECT_EQ(f.gnb->state, G::kIdle);
  EXPECT_GE(f.gnb->m_nRootTrack, 0);
  for (auto& tracks : f.gnb->m_aFlipperTrack)
    for (int8_t t : tracks) EXPECT_GE(t, 0);
}

// A model without the head and tail nodes: those spheres and the mist are
// left out instead of reading a node that is not there.
TEST(BossGnb, MissingNodesSwitchTheirSpheresOff) {
  std::vector<std::string> nodes;
  for (const std::string& n : GnbNodes())
    if (n != "kubi_Bone08_smplf3" && n != "sippo_Bone07_smplf3") nodes.push_back(n);
  KindField field;
  GnbModel model(nodes);
  // GnbFight is not used because its model has every node, so the target is set by hand before the
  // first Update.
  CTBossGnb g(model.model, model.package.get(), nullptr, "gnb", 40);
  g.m_cSense.m_pTarget = &field.player;
  for (int i = 0; i < 130; ++i) g.Update();
  EXPECT_EQ(g.m_aSphere[G::kHead], nullptr);
  EXPECT_EQ(g.m_aSphere[G::kTail], nullptr);
  EXPECT_EQ(g.m_aSphereNode[G::kHead], -1);
  EXPECT_NE(g.m_aSphere[G::kBody], nullptr);
}

TEST(BossGnb, DestructorLetsTheFieldFreeEverySphere) {
  GnbFight f;
  const size_t before = f.field.hits.spheres.size();
  // Pins the list's size first; over an empty list the loop below would pass without checking a
  // sphere.
  ASSERT_EQ(before, size_t(G::kSpheres + G::kExtras));
  f.gnb.reset();
  for (KindHits::Sphere* s : f.field.hits.spheres) {
    // The destructor does not take the spheres out of the field's list: it clears bit 1 and raises
    // 0x10, and the entries stay readable after the beast is gone.
    EXPECT_FALSE(s->flags & 1);
    EXPECT_TRUE(s->flags & 0x10);
  }
}

// One row sets up flipper 1, and UpdateFlippers then runs once. A negative phase leaves the player
// untouched, and a negative wantWeight skips the weight check.
struct FlipperCase {
  const char* name;
  uint8_t state;
  bool hpZero;
  bool bossDead;
  float weight;
  float phase;       // the flipper player's phase, < 0 leaves it
  uint16_t timer;    // broken timer
  uint8_t want;
  float wantWeight;  // < 0: not checked
};

// One frame of the flipper's step from each state.
TEST(BossGnb, FlipperStateTable) {
  // The weights show the easing per frame: recovery takes off 0.04 (0.5 to 0.46) and stops at zero
  // (0.03 to 0), regrowth takes off 0.05 (0.5 to 0.45). Regrowth needs both conditions to end: at
  // phase 0.3 it goes on with weight 0.5 and ends with weight 0.
  const FlipperCase cases[] = {
      {"intact stays", G::kIntact, false, false, 0.5f, -1, 0, G::kIntact, 0.0f},
      {"intact breaks at hp 0", G::kIntact, true, false, 0, -1, 0, G::kBreaking, -1},
      {"intact breaks with the boss", G::kIntact, false, true, 0, -1, 0, G::kBreaking, -1},
      {"flinch holds early", G::kFlipperFlinch, false, false, 1, 0.01f, 0, G::kFlipperFlinch, -1},
      {"flinch recovers", G::kFlipperFlinch, false, false, 1, 0.3f, 0, G::kRecover, -1},
      {"flinch breaks at hp 0", G::kFlipperFlinch, true, false, 1, 0.3f, 0, G::kBreaking, -1},
      {"recover eases", G::kRecover, false, false, 0.5f, -1, 0, G::kRecover, 0.46f},
      {"recover ends", G::kRecover, false, false, 0.03f, -1, 0, G::kIntact, 0.0f},
      {"broken waits", G::kBroken, true, false, 1, -1, 100, G::kBroken, -1},
      {"broken regrows", G::kBroken, true, false, 1, -1, 900, G::kRegrow, -1},
      {"regrow eases", G::kRegrow, true, false, 0.5f, 0.1f, 0, G::kRegrow, 0.45f},
      {"regrow waits for weight", G::kRegrow, true, false, 0.5f, 0.3f, 0, G::kRegrow, 0.45f},
      {"regrow ends", G::kRegrow, true, false, 0, 0.3f, 0, G::kIntact, -1},
  };
  for (const FlipperCase& c : cases) {
    SCOPED_TRACE(c.name);
    GnbFight f;
    CTBossGnb& g = *f.gnb;
    g.m_aFlipperState[1] = c.state;
    g.m_aFlipperWeight[1] = c.weight;
    g.m_aBrokenTimer[1] = c.timer;
    // The count has to agree with the state set by hand, since regrowing takes one off it and the
    // row expects 1 to become 0.
    g.m_nBroken = c.state == G::kBroken ? 1 : 0;
    if (c.hpZero) f.Break(1);
    if (c.bossDead) g.status->hp = 0;
    if (c.phase >= 0) {
      // Play comes before SetPhase, so that the phase applies to the motion the state expects: 6
      // for regrowth, 31 otherwise.
      g.m_aFlipperPlayer[1].Play(c.state == G::kRegrow ? 6 : 31, 1.0f);
      g.m_aFlipperPlayer[1].SetPhase(c.phase);
    }
    g.UpdateFlippers();
    EXPECT_EQ(g.m_aFlipperState[1], c.want);
    if (c.wantWeight >= 0) {
      EXPECT_NEAR(g.m_aFlipperWeight[1], c.wantWeight, 1e-5f);
    }
    if (c.want == G::kBreaking && c.hpZero) {
      EXPECT_TRUE(f.Sphere(1)->flags & 8);
    }
    if (c.state == G::kBroken && c.want == G::kRegrow) {
      EXPECT_EQ(g.m_nBroken, 0);
      EXPECT_EQ(f.field.sound.Count(112), 1);
    }
    // Regrown means usable again: hit points are back above zero and bit 8, raised when the
    // flipper broke, is cleared.
    if (c.state == G::kRegrow && c.want == G::kIntact) {
      EXPECT_GT(g.m_aFlipperStatus[1]->GetHp(), 0);
      EXPECT_FALSE(f.Sphere(1)->flags & 8);
    }
    if (c.state == G::kFlipperFlinch && c.want == G::kBreaking) {
      EXPECT_EQ(f.field.sound.Count(116), 1);
    }
    // The other flippers have not moved, unless the boss is dead.
    EXPECT_EQ(g.m_aFlipperState[0], c.bossDead ? G::kBreaking : G::kIntact);
  }
}

TEST(BossGnb, BreakingEndsBrokenAndCounted) {
  GnbFight f;
  CTBossGnb& g = *f.gnb;
  f.Break(2);
  g.UpdateFlippers();
  ASSERT_EQ(g.m_aFlipperState[2], G::kBreaking);
  // Counts the steps spent in the breaking state; the cap of 200 turns a motion that never ends
  // into a failed check instead of a hang.
  int frames = 0;
  while (g.m_aFlipperState[2] == G::kBreaking && frames < 200) g.UpdateFlippers(), ++frames;
  EXPECT_EQ(g.m_aFlipperState[2], G::kBroken);
  EXPECT_EQ(g.m_nBroken, 1);
  EXPECT_EQ(g.m_nLastBroken, 2);
  EXPECT_GT(frames, 30);  // the breaking motion plays out first
}

TEST(BossGnb, BrokenFlipperWaitsWhileCollapsed) {
  GnbFight f;
  CTBossGnb& g = *f.gnb;
  g.m_aFlipperState[0] = G::kBroken;
  g.m_bActive = 0;
  // 1000 steps are more than the 900 at which the table's broken flipper regrows, so only the
  // cleared m_bActive can hold the timer at 0.
  for (int i = 0; i < 1000; ++i) g.UpdateFlippers();
  EXPECT_EQ(g.m_aFlipperState[0], G::kBroken);
  EXPECT_EQ(g.m_aBrokenTimer[0], 0);
}

TEST(BossGnb, HarmlessHitFreezesTheFlipperWithoutAFlinch) {
  GnbFight f;
  CTBossGnb& g = *f.gnb;
  ASSERT_TRUE(f.Strike(0, false));
  f.Frames(1);
  EXPECT_EQ(g.m_aFlipperState[0], G::kIntact);
  EXPECT_EQ(g.m_aFreeze[0], 1);  // set to 2 by the hit, then counted once by the step
  EXPECT_EQ(g.state, G::kIdle);
  EXPECT_EQ(g.m_nLastHitSphere, 0);
}

TEST(BossGnb, DamagingHitFlinchesTheFlipperButNotInTheStomp) {
  for (bool stomp : {false, true}) {
    SCOPED_TRACE(stomp ? "stomp" : "idle");
    GnbFight f;
    CTBossGnb& g = *f.gnb;
    // Enough hit points that the blow cannot break the flipper, which would hide the choice
    // between flinching and staying intact.
    g.m_aFlipperStatus[3]->maxHp = 1000, g.m_aFlipperStatus[3]->hp = 1000;
    if (stomp) g.state = G::kStomp, g.m_nStepCounter = 100;
    ASSERT_TRUE(f.Strike(3, true));
    // Read after Strike and before ProcessHit, because it is ProcessHit that takes the damage off.
    // Calling it alone also leaves the freeze at its full 2, where a whole frame would count it
    // down to 1.
    const int32_t hp = g.m_aFlipperStatus[3]->GetHp();
    g.ProcessHit();
    ASSERT_LT(g.m_aFlipperStatus[3]->GetHp(), hp);  // the blow dealt damage
    EXPECT_EQ(g.m_aFlipperState[3], stomp ? G::kIntact : G::kFlipperFlinch);
    EXPECT_EQ(g.m_aFreeze[3], 2);
    EXPECT_EQ(g.m_aDamage[3].delay, 120);
    EXPECT_EQ(g.m_aDamage[3].damage, uint16_t(hp - g.m_aFlipperStatus[3]->GetHp()));
  }
}

TEST(BossGnb, ASphereIsHitAtMostOnceEveryThreeFrames) {
  GnbFight f;
  // The player's blows land after the beast's update, every frame they can.
  std::vector<int> landed;
  for (int frame = 0; frame < 12; ++frame) {
    f.Frames(1);
    // Strike reports whether the blow landed. Landings at 0, 3, 6 and 9 would pass; 0 and 2 would
    // be too close, and 0 and 5 would reopen too late.
    if (f.Strike(1, false)) landed.push_back(frame);
  }
  ASSERT_GE(landed.size(), 3u);
  for (size_t i = 1; i < landed.size(); ++i) EXPECT_GE(landed[i] - landed[i - 1], 3);
  EXPECT_LE(landed[1] - landed[0], 4);  // and it opens again
}

TEST(BossGnb, SecondBrokenFlipperCollapsesAtOnce) {
  GnbFight f;
  CTBossGnb& g = *f.gnb;
  // State, count, hit points and last index are all set to describe one flipper already broken, so
  // breaking flipper 2 brings the count to two.
  g.m_aFlipperState[0] = G::kBroken;
  g.m_nBroken = 1;
  f.Break(0);
  g.m_nLastBroken = 0;
  f.Break(2);
  int guard = 0;
  while (g.m_bActive && guard++ < 200) f.Frames(1);
  ASSERT_EQ(g.m_bActive, 0);
  EXPECT_EQ(g.state, G::kCollapsed);
  EXPECT_EQ(g.m_nLastBroken, 2);
  // The tolerance of one allows for the timer having been counted once already in the frame that
  // began the collapse.
  EXPECT_NEAR(g.m_nCollapseTimer, G::kCollapseFrames, 1);
  // The intact ones break too; the broken one stays broken.
  EXPECT_EQ(g.m_aFlipperState[0], G::kBroken);
  EXPECT_EQ(g.m_aFlipperState[1], G::kBreaking);
  EXPECT_EQ(g.m_aFlipperState[3], G::kBreaking);
  EXPECT_FALSE(f.Sphere(G::kHead)->flags & 8);
  EXPECT_FALSE(f.Sphere(G::kTail)->flags & 8);
  EXPECT_EQ(f.field.sound.Count(161), 1);
}

TEST(BossGnb, CollapseEndsInRegrowthAfter720Frames) {
  GnbFight f;
  f.flags.fight = true;
  CTBossGnb& g = *f.gnb;
  g.m_nBroken = 2;
  g.m_aFlipperState[0] = g.m_aFlipperState[1] = G::kBroken;
  f.Break(0), f.Break(1);
  // With two flippers counted as broken, a single ProcessHit starts the collapse; no blow is
  // needed.
  g.ProcessHit();
  ASSERT_EQ(g.m_bActive, 0);
  // Stops one frame short to pin the length exactly: still down after kCollapseFrames - 1, active
  // again on the next frame.
  f.Frames(G::kCollapseFrames - 1);
  EXPECT_EQ(g.m_bActive, 0);
  f.Frames(1);
  EXPECT_EQ(g.m_bActive, 1);
  EXPECT_EQ(g.m_nBroken, 0);
  for (uint8_t s : g.m_aFlipperState) EXPECT_TRUE(s == G::kRegrow || s == G::kIntact) << int(s);
}

TEST(BossGnb, CollapseMotionAlternatesAcrossBeasts) {
  GnbFight f;
  // The alternation is kept in the shared enemy state and not in a beast, so it starts from a
  // known 0 here. Three calls over two beasts then give 19, 3, 19.
  enemies::GetEnemyState().collapseAlternate = 0;
  auto other = f.Make();
  std::vector<uint32_t> got;
  for (CTBossGnb* g : {f.gnb.get(), other.get(), f.gnb.get()}) {
    g->m_nLastBroken = 1;
    got.push_back(g->ChooseCollapseMotion());
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{19, 3, 19}));
  f.gnb->m_nLastBroken = 7;
  EXPECT_EQ(f.gnb->ChooseCollapseMotion(), 2u);
  enemies::ResetEnemyState();
  EXPECT_EQ(enemies::GetEnemyState().collapseAlternate, 0);
}

// Spheres 6 and 7 have no number slot: a blow there touches none.
TEST(BossGnb, BodyAndNeckHitsWriteNoDamageSlot) {
  GnbFight f;
  CTBossGnb& g = *f.gnb;
  const float pitch = g.m_fNeckPitch;
  for (int s : {G::kBody, G::kNeckBase}) {
    // Marks the sphere as struck by hand: bit 8, which a broken flipper's sphere carries, is
    // cleared and the hit bit 0x80 is raised.
    f.Sphere(s)->flags = (f.Sphere(s)->flags & ~8u) | 0x80;
    g.ProcessHit();
  }
  for (const auto& d : g.m_aDamage) {
    EXPECT_EQ(d.delay, 0);
    EXPECT_EQ(d.damage, 0);
  }
  EXPECT_EQ(g.m_fNeckPitch, pitch);
  EXPECT_EQ(g.m_nLastHitSphere, G::kNeckBase);
}

TEST(BossGnb, BeforeTheFightFlagItOnlyIdles) {
  GnbFight f;
  // The player stands 40 in front, well within reach, so it is the unset fight flag that keeps the
  // beast idle.
  f.field.player.at = {150, 0, -40, 0};
  for (int i = 0; i < 300; ++i) {
    f.Frames(1);
    ASSERT_EQ(f.gnb->state, G::kIdle) << i;
    ASSERT_EQ(enemies::CurrentMotion(*f.gnb), 7) << i;
  }
  EXPECT_EQ(f.field.sound.played.size(), 0u);
}

TEST(BossGnb, TargetBehindAlwaysGetsTheTailSweep) {
  // Twenty fresh fights, so that an answer depending on a random draw has twenty chances to show
  // itself.
  for (int run = 0; run < 20; ++run) {
    GnbFight f;
    f.flags.fight = true;
    f.field.player.at = {150, 0, 80, 0};  // straight behind, 80 away
    f.gnb->m_cSense.m_nTimer = 40;  // past any wait
    f.gnb->Think();
    ASSERT_EQ(f.gnb->state, G::kTailSweep) << run;
    EXPECT_EQ(enemies::CurrentMotion(*f.gnb), 22);
  }
}

TEST(BossGnb, StompSkipsBrokenAndRegrowingFlippers) {
  GnbFight f;
  CTBossGnb& g = *f.gnb;
  g.m_aFlipperState[1] = G::kBroken;
  g.m_aFlipperState[2] = G::kRegrow;
  g.state = G::kStomp;
  g.m_nStepCounter = 0;
  // The stomp state is entered by hand, so its motion has to be started by hand too before
  // StateStomp is stepped.
  enemies::Blend(g, 14, 0.5f, 1.0f, true);
  for (int i = 0; i < 61; ++i) g.StateStomp(), f.field.world.Tick();
  // Four flippers less the broken and the regrowing one leave two blows, each with one shake and
  // one sound.
  EXPECT_EQ(f.field.field.shakes.size(), 2u);  // mt and ha only
  EXPECT_EQ(f.field.sound.Count(163), 2);
}

TEST(BossGnb, TurnPlaysBackwardsForPositiveErrorsAndTurnsByTheRoot) {
  for (float side : {1.0f, -1.0f}) {
    SCOPED_TRACE(side);
    GnbFight f;
    CTBossGnb& g = *f.gnb;
    // A target to one side: yaw 0 faces -z.
    f.field.player.at = {150 - 80 * side, 0, -10, 0};
    const float error = enemies::AngleError(g);
    // Checks the premise: the sign of the error has to follow side, or the speed and direction
    // checks below would prove nothing.
    ASSERT_GT(error * side, 0);
    g.StartTurn();
    EXPECT_EQ(g.state, G::kTurn);
    EXPECT_EQ(enemies::CurrentMotion(g), 36);
    EXPECT_EQ(g.m_pRootPlayer->GetMotion(), 37u);
    EXPECT_EQ(g.motion->GetSpeed() < 0, side > 0);
    EXPECT_EQ(g.m_pRootPlayer->GetSpeed() < 0, side > 0);
    const float before = enemies::Yaw(g);
    int guard = 0;
    while (g.state == G::kTurn && enemies::CurrentMotion(g) == 36 && !enemies::MotionEnded(g) && guard++ < 200)
      f.Frames(1);
    // The root track turned by its whole swing; played backwards, the other way.
    const float turned = WrapAngle(enemies::Yaw(g) - before);
    EXPECT_NEAR(std::fabs(turned), kRootTurn, 0.1f);
    // A positive error is closed by a negative turn, which is why the motion and the root track
    // run at negative speed for it.
    EXPECT_EQ(turned < 0, side > 0);
  }
}

TEST(BossGnb, DeathFadeLasts200FramesAfterTheMotion) {
  GnbFight f;
  f.flags.fight = true;
  CTBossGnb& g = *f.gnb;
  g.status->hp = 0;
  g.state = G::kFlinch;
  // Starts at phase 0.99 so the flinch ends almost at once and hands over to dying, since the hit
  // points are already 0.
  enemies::PlayFrom(g, 15, 1.0f, 0.99f, true);
  int guard = 0;
  while (g.state != G::kDying && guard++ < 100) f.Frames(1);
  ASSERT_EQ(g.state, G::kDying);
  while (g.m_nStepCounter == 0 && guard++ < 200) f.Frames(1);
  // The step counter stays 0 while the death motion plays, and its first count marks the start of
  // the fade. The guard carries on from the loop before.
  ASSERT_EQ(g.m_nStepCounter, 1);
  int fade = 0;
  while (g.state == G::kDying && fade < 400) f.Frames(1), ++fade;
  EXPECT_NEAR(fade, 200, 1);
  EXPECT_EQ(g.state, G::kGone);
  EXPECT_EQ(f.world.drops, 1);
  EXPECT_TRUE(enemies::TestAndSetDefeatFlag(467));
  // The camera is given back one frame after the beast is gone, not in the frame that ends the
  // fade.
  f.Frames(1);
  EXPECT_EQ(f.world.cameraWord, 1);
  EXPECT_EQ(g.m_bCameraOn, 0);
}

// The flinching flipper's tracks show its own player's pose in the body's
// pose table; the body's other tracks keep the body motion's rest pose.
TEST(BossGnb, FlinchingFlipperLayersItsPoseOverTheBody) {
  GnbFight f;
  CTBossGnb& g = *f.gnb;
  g.m_aFlipperStatus[0]->maxHp = 1000, g.m_aFlipperStatus[0]->hp = 1000;
  ASSERT_TRUE(f.Strike(0, true));
  g.ProcessHit();
  ASSERT_EQ(g.m_aFlipperState[0], G::kFlipperFlinch);
  // Frozen for two frames: the flipper player holds, its pose copied whole.
  const float held = g.m_aFlipperPlayer[0].GetPhase();
  // The order matters: Update writes the body's pose table and OverrideBones then layers the
  // flipper over it. The other way round, the body's pose would overwrite the flipper's.
  g.motion->Update();
  g.OverrideBones();
  EXPECT_EQ(g.m_aFlipperPlayer[0].GetPhase(), held);
  const int8_t own = g.m_aFlipperTrack[0][0], other = g.m_aFlipperTrack[1][0];
  EXPECT_NEAR(g.motion->poses[own].rotation.x, g.m_aFlipperPlayer[0].poses[own].rotation.x, 1e-5f);
  // Ten rounds outlast the two-frame freeze and the flinch. Even if all ten eased by 0.04 from
  // full weight, 0.6 would be left, which is why more than half of the flipper's rotation is
  // expected below.
  for (int i = 0; i < 10; ++i) {
    g.motion->Update();
    g.OverrideBones();
  }
  EXPECT_GT(g.m_aFlipperPlayer[0].GetPhase(), held);
  EXPECT_EQ(g.m_aFlipperState[0], G::kRecover);
  // Recovering, it eases back toward the body: part of the way there.
  const float layered = g.motion->poses[own].rotation.x, flipper = g.m_aFlipperPlayer[0].poses[own].rotation.x;
  EXPECT_GT(std::fabs(flipper), 0.05f);
  EXPECT_GT(std::fabs(layered), 0.5f * std::fabs(flipper));
  EXPECT_LT(std::fabs(layered), std::fabs(flipper));
  EXPECT_NEAR(g.motion->poses[other].rotation.x, 0, 1e-5f);
}

}  // namespace
}  // namespace enemies_test
