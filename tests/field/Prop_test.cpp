// Character props: the bouncing sword's end, swords stuck in the boss, in a
// body and in a seal, targets that go, and the activation rings by level.
#include "field/CTSwordProp.h"
#include "field/CTTutProp.h"

#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"

namespace {

using field::CTActivationModel;
using field::CTSwordProp;
// Puts props into the fixture's object list, steps the world and checks how many steps each one
// lasts and what it leaves behind. Sword and StuckSword build props field by field to reach one
// state, while the last test goes through CTSwordProp's own makers and expects the same timings.
// StepsToEnd measures a life by waiting for the whole list to empty, so it suits a test only while
// the prop in question is the last to go. Target and Wearer stand in for the characters that props
// hang on, and some are deleted midway to show that a prop survives losing them.
class PropTest : public world::WorldTest {
 protected:
  // Gives 0 for an empty list and the limit itself if something never ends, so a stuck prop fails
  // a count and does not hang the test.
  int32_t StepsToEnd(int32_t limit) {
    int32_t steps = 0;
    while (!list.Empty() && steps < limit) Step(), ++steps;
    return steps;
  }
};

// Stands at the origin and gives the same matrix for every node, so the bone number does not
// change where a sword sits. The stuck flag is set from the start; a test clears it to let the
// sword go.
class Target final : public field::CTPropTarget {
 public:
  Target() { VtgMath__MtxIdentity(&world); }
  const VtgMatrix* GetWorldMatrix() override { return &world; }
  const VtgMatrix* GetNodeMatrix(int32_t) override { return &world; }
  float GetYaw() override { return 0.0f; }
  uint32_t GetRecordFlags() override { return flags; }
  void ClearRecordFlag(uint32_t f) override { flags &= ~f; }
  VtgMatrix world;
  uint32_t flags = field::kRecordSwordStuck;
};

// The list holds the sword from Append on; the returned pointer is good only until the step that
// drops it.
CTSwordProp* Sword(ObjList& list, world::TestOwner* thrower) {
  auto* s = new CTSwordProp(nullptr);
  s->thrower = thrower;
  s->scale = {0.1f, 0.1f, 0.1f, 1.0f};
  list.Append(s);
  return s;
}

// A sword its thrower has stuck in the target.
CTSwordProp* StuckSword(ObjList& list, world::TestOwner* thrower, field::CTPropTarget* target) {
  CTSwordProp* s = Sword(list, thrower);
  s->attachTarget = target;
  s->hadTarget = true;
  return s;
}

TEST_F(PropTest, ABouncingSwordEndsWhenItFallsFastOrItsTimerRunsOut) {
  for (bool versus : {false, true}) {
    host.versus = versus;
    CTSwordProp* s = Sword(list, nullptr);
    s->state = CTSwordProp::kFalling;
    s->fallVelocity = {0.3f, -1.2f, 0.0f, 0.0f};
    s->rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    s->velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    // The same throw lasts 33 steps in the ordinary game and 7 in versus.
    EXPECT_EQ(StepsToEnd(100), versus ? 7 : 33);
    ASSERT_EQ(particles.OfKind(73).size(), 1u) << "one glow, kept across the steps";
    EXPECT_EQ(particles.OfKind(73)[0]->m_nFlags, 0u);  // the glow was killed
    // Restarts the fixture by hand so the second pass finds an empty list and counts just its own
    // glow. SetUp has to come last, as the fixture's closing TearDown still follows.
    TearDown(), SetUp();
  }
}

// The glow is kept across steps while others may end it and its pool hand
// it to someone else: the sword then makes a new glow and leaves the other
// particle alone.
TEST_F(PropTest, AGlowEndedElsewhereIsNotTouchedOnceItServesAnother) {
  CTSwordProp* s = Sword(list, nullptr);
  s->state = CTSwordProp::kFalling;
  s->fallVelocity = {0.3f, -1.2f, 0.0f, 0.0f};
  s->rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  s->velocity = {0.0f, 0.0f, 0.0f, 1.0f};
  Step();
  ASSERT_EQ(particles.OfKind(73).size(), 1u);
  CTParticle* glow = particles.OfKind(73)[0];
  // Clearing the flags ends the particle, and the update hands it back to the pool. Without both,
  // the spawn below would not get the same one.
  glow->m_nFlags = 0;
  particles.Update();
  const VtgVector at{1.0f, 2.0f, 3.0f, 1.0f};
  CTParticle* other = SpawnParticle(1, 1, &at);
  ASSERT_EQ(other, glow) << "the pool hands the same particle on";
  StepsToEnd(100);
  EXPECT_TRUE(other->IsAlive()) << "not killed with the sword's glow";
  // Position and velocity are still those of the spawn, so the sword did not steer it either.
  EXPECT_EQ(other->m_vPosition.x, 1.0f);
  EXPECT_EQ(other->m_vVelocity.x, 0.0f);
  // The reused particle is now of another kind, so the one found here is the sword's second glow.
  ASSERT_EQ(particles.OfKind(73).size(), 1u) << "a glow of its own";
  EXPECT_EQ(particles.OfKind(73)[0]->m_nFlags, 0u);
}

TEST_F(PropTest, ASwordInTheBossEndsByTimerOrTheCallBackBit) {
  world::TestOwner thrower;
  Target boss;
  CTSwordProp* s = StuckSword(list, &thrower, &boss);
  s->bone = 3;
  boss.flags = 0;  // record flags do not matter to a sword in a bone
  EXPECT_EQ(StepsToEnd(400), 180);
  EXPECT_EQ(thrower.calls, "unstuck ");

  s = StuckSword(list, &thrower, &boss);
  s->bone = 3;
  // Set before the first step, yet the sword waits: after 16 steps 180 - 16 = 164 remain, which is
  // not fewer than 164, and the 17th step leaves 163.
  thrower.throwWord = 0x40;
  EXPECT_EQ(StepsToEnd(400), 17);  // not before fewer than 164 steps remain
}

TEST_F(PropTest, ABodyStuckSwordEndsWithTheFlagOrItsTarget) {
  world::TestOwner thrower;
  Target body;
  StuckSword(list, &thrower, &body);
  for (int k = 0; k < 5; ++k) Step();
  // This sword has no bone set, so unlike the one in the boss it depends on the record flag and
  // goes on the next step.
  body.flags = 0;
  EXPECT_EQ(StepsToEnd(400), 1);

  // On the heap so that it can go while the sword still points at it. The first sword has left the
  // list, so the count below is this one's alone.
  auto* gone = new Target;
  StuckSword(list, &thrower, gone);
  Step();
  delete gone;
  EXPECT_EQ(StepsToEnd(400), 1);
}

TEST_F(PropTest, ASwordInASealKeepsItsCopyOfTheSealMatrix) {
  world::TestOwner thrower;
  auto* seal = new VtgMatrix;
  VtgMath__MtxIdentity(seal);
  seal->col[3] = {5.0f, -30.0f, -48.0f, 1.0f};
  CTSwordProp* s = Sword(list, &thrower);
  // Has to copy the matrix: the seal is freed before the first step, and the anchor is still read
  // after that.
  s->AttachToMatrix(*seal);
  delete seal;  // the seal shattered
  Step();
  EXPECT_EQ(s->anchor.x, 5.0f);
  // The sword stands 8 short of the seal's point along z: -48 - 8 = -56.
  EXPECT_NEAR(s->worldMatrix.col[3].z, -56.0f, 1e-5f);
  EXPECT_EQ(StepsToEnd(400), 180 - 1);  // its first step was taken above
}

TEST_F(PropTest, ActivationRingsByLevel) {
  // Rows are levels 1 to 3, columns the rings. Level 1 shows ring 9 alone, level 2 adds rings 0 to
  // 2, level 3 shows all ten.
  const bool shown[3][10] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  for (int level = 1; level <= 3; ++level)
    for (int ring = 0; ring < 10; ++ring) EXPECT_EQ(CTActivationModel::RingShown(level, ring), shown[level - 1][ring]);

  world::TestOwner owner;
  owner.state = 114;
  auto* a = new CTActivationModel(nullptr, nullptr, nullptr);
  a->activeOwner = &owner;
  a->followPoint = &owner.position;
  a->level = 3;
  a->scale = {1.5f, 1.5f, 1.5f, 0.0f};
  list.Append(a);
  for (int k = 0; k < 40; ++k) Step();
  // Ring 7 is shown at level 3 but never reaches full alpha here, so it is the one exception after
  // 40 steps.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a->nodeAlpha[i] >= 1.0f, i != 7) << i;
  EXPECT_EQ(a->position.y, -13.0f);
  // Leaving state 114 starts the end, which takes some steps of fading and is not immediate.
  owner.state = 103;
  const int32_t steps = StepsToEnd(100);
  EXPECT_GT(steps, 5);
  EXPECT_LT(steps, 12);
}

}  // namespace

namespace {

class Wearer final : public field::CTTutHost {
 public:
  float GetFadeGlow() override { return glow; }
  float GetBrightness() override { return 0.8f; }
  const VtgMatrix* GetWorldMatrix() override { return VtgMath__GetIdentityMatrix(); }
  void Pose(CTMotionPlayer*, const VtgModelFile*) override {}
  float glow = 0.5f;
};

TEST_F(PropTest, TheEnemyOverlayFadesWithItsHostAndStopsWithoutOne) {
  auto* wearer = new Wearer;
  auto* tut = new field::CTTutProp(nullptr);
  tut->host = wearer;
  list.Append(tut);
  tut->DrawOpaque(nullptr);
  // A glow of 0.5 gives 0.7, and the glow of 2.0 below gives 1.0, so alpha stops at full.
  EXPECT_FLOAT_EQ(tut->alpha, 0.7f);
  EXPECT_EQ(tut->brightness, 0.8f);
  wearer->glow = 2.0f;
  tut->DrawOpaque(nullptr);
  EXPECT_EQ(tut->alpha, 1.0f);
  delete wearer;  // the enemy went without releasing it
  // A marker value: a draw that still used the host would overwrite it.
  tut->alpha = 0.25f;
  tut->DrawOpaque(nullptr);
  EXPECT_EQ(tut->alpha, 0.25f);
  Step();
  EXPECT_EQ(list.count, 1u);
  // Losing the host did not take the overlay off the list; this word does.
  tut->removeWord = 1;
  Step();
  EXPECT_TRUE(list.Empty());
}

}  // namespace

namespace {

TEST_F(PropTest, TheThrownSwordsPropsStickAndBounce) {
  world::TestOwner thrower;
  VtgMatrix seal;
  VtgMath__MtxIdentity(&seal);
  seal.col[3] = {0.0f, -30.0f, -48.0f, 1.0f};
  CTSwordProp* stuck =
      CTSwordProp::MakeStuck(nullptr, &thrower, {1.0f, -5.0f, 2.0f, 1.0f}, 0.4f, &seal, nullptr, -1, false);
  EXPECT_EQ(stuck->rotation.y, 0.4f);
  // 180 less the two runs.
  EXPECT_EQ(stuck->timer, 178);  // run twice at its making
  // The anchor is the seal's height, not the -5 of the point passed in.
  EXPECT_EQ(stuck->anchor.y, -30.0f);
  CTSwordProp* bouncing =
      CTSwordProp::MakeBouncing(nullptr, &thrower, {0.0f, -3.0f, 0.0f, 1.0f}, {0.02f, 0.0f, -0.02f, 0.0f}, 0.0f);
  EXPECT_EQ(bouncing->state, CTSwordProp::kFalling);
  // From the start at -3 the sword is set 12 higher, to -15, and the run at its making moves it by
  // another -1.2.
  EXPECT_NEAR(bouncing->position.y, -15.0f - 1.2f, 1e-5f);
  EXPECT_EQ(list.count, 2u);
  int32_t steps = 1;  // the making ran the first
  bool present = true;
  while (present && steps < 60) {
    Step(), ++steps;
    present = false;
    // The stuck sword stays in the list far longer, so an empty list can't be the sign here. The
    // pointer is only compared, never followed, as the sword may be gone.
    for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get()) present |= n->value.get() == bouncing;
  }
  // The same life as the sword built by hand outside versus.
  EXPECT_EQ(steps, 33);
}

}  // namespace
