// Effect discs: kinds past the table, slash waves that fly off by themselves
// or on release and leave children, the thrown sword that cannot strike in
// its first two steps, the element textures, auras and symbols that fade when
// their owner leaves its state or goes.
#include "field/CTMoonDisc.h"

#include <gtest/gtest.h>

#include <string>

#include "WorldFixture.h"
#include "actors/CTValObj.h"
#include "field/CTPlayerWorldImp.h"

namespace {

using field::CTMoonDisc;
using DiscTest = world::WorldTest;

using Owner = world::TestOwner;

CTMoonDisc* Disc(ObjList& list, int32_t kind, Owner* owner) {
  auto* d = new CTMoonDisc(nullptr);
  d->kind = kind;
  d->SetOwner(owner);
  if (owner) d->target = &owner->position;
  list.Append(d);
  return d;
}

TEST_F(DiscTest, KindsPastTheTableNeitherMoveNorEnd) {
  CTMoonDisc* d = Disc(list, 17, nullptr);
  d->drift = {1.0f, 1.0f, 1.0f, 0.0f};
  for (int s = 0; s < 100; ++s) Step();
  EXPECT_EQ(list.count, 1u);
  EXPECT_EQ(d->position.x, 0.0f);
  EXPECT_EQ(d->alpha, 0.0f);
}

TEST_F(DiscTest, AnUnreleasedSlashWaveFliesOffAtStepFortySix) {
  Owner owner;
  ObjList children;
  CTMoonDisc* d = Disc(list, 10, &owner);
  d->childList = &children;
  int32_t steps = 0;
  while (d->state != 2 && steps < 100) {
    Step(), ++steps;
    if (d->state != 2) {
      EXPECT_EQ(d->position.x, -10.0f);
    }
  }
  EXPECT_EQ(steps, 46);
  EXPECT_EQ(children.count, 6u);  // counts 0, 8, ... 40
  const float x = d->position.x;
  Step();
  EXPECT_GT(d->position.x, x);
  int32_t more = 0;
  while (!list.Empty() && more < 50) Step(), ++more;
  EXPECT_TRUE(list.Empty());
  while (!children.Empty()) {
    field::CTObj* c = children.First()->value.get();
    children.Erase(children.First());
    delete c;
  }
}

TEST_F(DiscTest, AReleasedWaveFliesAtOnceAndItsOwnerMayGo) {
  auto* owner = new Owner;
  owner->release = 1u << 9;  // slot 1's bit
  CTMoonDisc* d = Disc(list, 11, owner);
  d->slot = 1;
  d->drift = {0.0f, 0.0f, 1.0f, 0.0f};
  Step();
  EXPECT_EQ(d->state, 0);
  EXPECT_GT(d->position.z, 0.0f);
  delete owner;  // a wave whose owner went flies off as released
  for (int s = 0; s < 20 && !list.Empty(); ++s) Step();
  EXPECT_TRUE(list.Empty());
}

TEST_F(DiscTest, TheThrownSwordCannotStrikeInItsFirstTwoSteps) {
  Owner owner;
  room::OwnerMatrix hand(-40.0f, -5.0f, -10.0f), aim(-36.0f, -5.0f, -10.0f);
  owner.record = registry.AddSphere(hand.m, 0, 1.0f);
  registry.AddSphere(aim.m, 4, 2.0f);  // right in front of the throw
  CTMoonDisc* d = Disc(list, 1, &owner);
  d->target = nullptr;
  d->position = {-40.0f, -5.0f, -10.0f, 1.0f};
  d->drift = {2.0f, 0.0f, 0.0f, 0.0f};
  Step(), Step();
  EXPECT_EQ(owner.calls, "");
  EXPECT_EQ(particles.Kinds(), "34,28");
  Step();
  EXPECT_EQ(owner.calls, "attack(4) ");
  EXPECT_EQ(d->slot, 0);  // a record of no object: the flight goes on, no prop
  EXPECT_EQ(d->spare, 1000.0f);
  EXPECT_EQ(d->classFlag, 1);
  for (int s = 0; s < 20 && !list.Empty(); ++s) Step();
  EXPECT_EQ(overlays.count, 1u);  // one ring, from the first step
}

// The thrown sword's trail and its end burst belong to the thrower; one that
// has gone by the end leaves the burst without an owner.
TEST_F(DiscTest, TheTrailAndTheEndBurstBelongToTheThrowerWhileItIsThere) {
  for (bool stays : {true, false}) {
    SCOPED_TRACE(stays);
    TearDown(), SetUp();
    auto* owner = new Owner;
    CTMoonDisc* d = Disc(list, 1, owner);
    d->owner = owner;
    d->target = nullptr;
    d->drift = {0.0f, 0.0f, 1.0f, 0.0f};
    d->lifetime = 2.0f;
    Step();
    ASSERT_EQ(particles.OfKind(34).size(), 1u);
    CTParticle* trail = particles.OfKind(34)[0];
    EXPECT_EQ(trail->m_pOwner, owner);
    EXPECT_EQ(trail->m_pFollow, &d->position) << "the trail follows the disc";
    if (!stays) delete owner;
    for (int s = 0; s < 30 && !list.Empty(); ++s) Step();
    EXPECT_TRUE(list.Empty());
    ASSERT_EQ(particles.OfKind(15).size(), 1u);
    EXPECT_EQ(particles.OfKind(15)[0]->m_pOwner, stays ? owner : nullptr);
    EXPECT_EQ(trail->m_nPhase, 2) << "the trail is told to end";
    if (stays) delete owner;
  }
}

TEST_F(DiscTest, TheCallBackBitEndsTheFlight) {
  Owner owner;
  room::OwnerMatrix hand(-40.0f, -5.0f, -10.0f);
  owner.record = registry.AddSphere(hand.m, 0, 1.0f);
  owner.throwWord = 0x40;
  CTMoonDisc* d = Disc(list, 1, &owner);
  d->target = nullptr;
  d->drift = {0.5f, 0.0f, 0.0f, 0.0f};
  int32_t steps = 0;
  while (d->spare < 999.0f && steps < 30) Step(), ++steps;
  EXPECT_EQ(steps, 10);  // the first step that starts past 8
  const std::string calls = owner.calls;
  EXPECT_EQ(calls, "attack(4) attack(4) attack(4) attack(4) attack(4) attack(4) attack(4) ");  // steps 3..9
  Step();
  EXPECT_EQ(owner.calls, calls);
}

TEST_F(DiscTest, ElementTexturesAndTheirBlendPresets) {
  const char* names[5] = {"tuki1", "tuki5", "tuki4", "tuki2", "tuki3"};
  for (int e = 0; e < 5; ++e) {
    EXPECT_STREQ(CTMoonDisc::ElementTexture(e), names[e]);
    EXPECT_EQ(CTMoonDisc::ElementPreset(e), e == 2 ? 16u : 17u);
  }
  CTMoonDisc::PreloadPhases();  // no picture chain: every slot absent
  for (int e = 0; e < 5; ++e) EXPECT_EQ(CTMoonDisc::PhaseSlot(e), -1);
}

TEST_F(DiscTest, AurasFadeWhenTheOwnerLeavesItsStateOrGoes) {
  Owner owner;
  CTMoonDisc* a = Disc(list, 2, &owner);
  for (int s = 0; s < 10; ++s) Step();
  EXPECT_EQ(a->state, 0);
  EXPECT_EQ(a->position.x, -10.0f);
  owner.state = 100;
  int32_t steps = 0;
  while (!list.Empty() && steps < 50) Step(), ++steps;
  EXPECT_EQ(steps, 7);  // the step that saw it, then the fade (five 0.2 steps leave a float crumb)

  auto* gone = new Owner;
  gone->state = 114;
  CTMoonDisc* s = Disc(list, 5, gone);
  for (int k = 0; k < 100; ++k) Step();
  EXPECT_EQ(s->state, 1);
  EXPECT_EQ(s->alpha, 1.0f);
  delete gone;  // the followed point went with it
  Step();
  EXPECT_EQ(s->state, 2);
  steps = 0;
  while (!list.Empty() && steps < 50) Step(), ++steps;
  EXPECT_TRUE(list.Empty());
}

}  // namespace

namespace {

// The charge's two aura discs follow the player's hand while it charges and
// fade once it leaves the charge state, or when it goes.
TEST_F(DiscTest, PlayerAurasFollowTheHandUntilTheChargeEnds) {
  for (bool goes : {false, true}) {
    SCOPED_TRACE(goes);
    auto* player = new actors::CTValObj(nullptr, nullptr, nullptr, 0);
    player->rec.state = 113;
    const VtgVector hand{5.0f, -10.0f, 3.0f, 1.0f};
    actors::CTAuraDiscs a;
    a.yaw = 0.5f;
    a.target = &hand;
    a.stateWord = &player->rec.state;
    ASSERT_TRUE(field::GetFieldPlayerWorld()->CreateAuras(*player, a));
    ASSERT_EQ(list.count, 2u);
    for (int s = 0; s < 10; ++s) Step();
    ASSERT_EQ(list.count, 2u);
    auto* first = static_cast<CTMoonDisc*>(list.First()->value.get());
    EXPECT_EQ(first->kind, 3);
    EXPECT_EQ(first->position.x, hand.x);
    EXPECT_GT(first->alpha, 0.0f);
    if (goes) {
      delete player;
      player = nullptr;
    } else {
      player->rec.state = 103;
    }
    for (int s = 0; s < 40 && list.count; ++s) Step();
    EXPECT_EQ(list.count, 0u);
    delete player;
  }
}

}  // namespace
