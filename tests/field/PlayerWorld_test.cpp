// The field's answers to the player's fighting: the front probe over the
// hit registry, the records a locked beast strikes and the item counts.
#include "field/CTPlayerWorldImp.h"

#include <gtest/gtest.h>

#include <vector>

#include "SyntheticRoom.h"
#include "field/CTThrowObj.h"
#include "iface/CMEffectMng.h"
#include "tests/common/PointEffects.h"

namespace {

using room::OwnerMatrix;
using room::Registry;

// Drives the world object from GetFieldPlayerWorld against a short-lived hit registry, the
// thrown-item counters and a double of the effect manager. Record handlers can't report back to a
// test directly, so they write these globals: HandledBy arms a record and zeroes the count, a
// world call may run the handler, and the test then reads what it left. The item count and the
// effect manager outlive a test, so the tests that set them put them back.
int g_calls = 0;
void* g_owner = nullptr;
CTHitObj* g_attacker = nullptr;
void Record(CTHitObj* attacker, void* owner) { ++g_calls, g_owner = owner, g_attacker = attacker; }
// The record, owned by `owner`, runs Record when struck; no call counted yet.
void HandledBy(CTHitObj* record, int* owner) {
  record->ownerObject = owner;
  record->hitCallback = Record;
  // The owner and attacker globals keep what an earlier test left, so check them only once the
  // count shows a call.
  g_calls = 0;
}

TEST(PlayerWorld, ProbeReportsTheFirstRecordAndRunsAKind12Handler) {
  Registry reg;
  OwnerMatrix playerAt(0, 0, 0), boxAt(0, -20, -3), leverAt(0, -3, 30);
  CTHitObj* player = reg.AddSphere(playerAt.m, 0, 4.0f);
  CTHitObj* box = reg.AddSphere(boxAt.m, 11, 2.0f);
  CTHitObj* lever = reg.AddSphere(leverAt.m, 12, 2.0f);
  int owner = 0;
  HandledBy(lever, &owner);
  actors::CTPlayerWorld& w = *field::GetFieldPlayerWorld();
  // Centred on the box. The lever is about 37 units off, far beyond 6 + 2, so 11 can only be the
  // box.
  EXPECT_EQ(w.ProbeSphere(player, {0, -20, -3, 0}, 6.0f, actors::kProbeMask), 11);
  EXPECT_EQ(box->flags & kHitStruck, 0u);  // reported, not marked
  EXPECT_EQ(w.ProbeSphere(player, {0, -3, 30, 0}, 6.0f, actors::kProbeMask), 12);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_owner, &owner);
  EXPECT_EQ(w.ProbeSphere(player, {100, -3, 0, 0}, 6.0f, actors::kProbeMask), -1);
  EXPECT_EQ(g_calls, 1);
}

TEST(PlayerWorld, ConeFindsTheTargetAheadOnly) {
  Registry reg;
  OwnerMatrix playerAt(0, 0, 0), enemyAt(0, 0, -50);
  CTHitObj* player = reg.AddSphere(playerAt.m, 3, 4.0f);
  reg.AddSphere(enemyAt.m, 4, 4.0f);
  actors::CTPlayerWorld& w = *field::GetFieldPlayerWorld();
  VtgVector at{};
  const VtgVector origin{0, 0, 0, 1};
  // Bit 4 of the mask stands for the target's kind 4; the player's own kind 3 is not asked for.
  EXPECT_TRUE(w.FindInCone(player, origin, -1.5707964f, 1u << 4, &at));
  EXPECT_EQ(at.z, -50.0f);
  // Half a turn from the first heading, so the same target now lies behind.
  EXPECT_FALSE(w.FindInCone(player, origin, 1.5707964f, 1u << 4, &at));
}

TEST(PlayerWorld, StruckRecordTakesTheBeastKindAndItsHandlerRuns) {
  Registry reg;
  OwnerMatrix at(0, 0, 0);
  CTHitObj* player = reg.AddSphere(at.m, 0, 4.0f);
  CTHitObj* target = reg.AddSphere(at.m, 10, 4.0f);
  int owner = 0;
  HandledBy(target, &owner);
  actors::CTPlayerWorld& w = *field::GetFieldPlayerWorld();
  // The record has an owner, but it is a plain int, so no actor may come back.
  EXPECT_EQ(w.TargetActor(target), nullptr);
  w.StrikeRecord(target, player);
  EXPECT_EQ(target->attackKind, 21);
  EXPECT_NE(target->flags & kHitStruck, 0u);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_attacker, player);
  uint16_t counter = 7;
  w.ClearTargetCounter(&counter);
  EXPECT_EQ(counter, 0);
}

TEST(PlayerWorld, ItemCountsAreTheThrownObjectsCounts) {
  actors::CTPlayerWorld& w = *field::GetFieldPlayerWorld();
  field::ThrownItemCount(1) = 2;
  EXPECT_EQ(w.ThrownItems(1), 2);
  // Counting up through the world shows in the field's own counter, because both are references to
  // one value.
  ++w.ThrownItems(1);
  EXPECT_EQ(field::ThrownItemCount(1), 3);
  field::ThrownItemCount(1) = 0;
}

TEST(PlayerWorld, BeastEffectStandsAtTheMatrixPoint) {
  actors::CTPlayerWorld& w = *field::GetFieldPlayerWorld();
  VtgMatrix m;
  VtgMath__MtxIdentity(&m);
  m.col[3] = {4.0f, -12.0f, 9.0f, 1.0f};
  EXPECT_EQ(w.CreateEffectAt(41, m).effect, nullptr);  // no manager
  CMPointEffectsDouble fx;
  SetEffectMng(&fx);
  w.CreateEffectAt(41, m);
  m.col[3].x = 8.0f;
  w.CreateEffectAt(42, m);
  // Unset before the checks: an ASSERT may return early, and the manager pointer must not outlive
  // fx.
  SetEffectMng(nullptr);
  ASSERT_EQ(fx.kinds, (std::vector<int32_t>{41, 42}));
  EXPECT_EQ(fx.copies[0].x, 4.0f);  // the first point is kept where it was
  EXPECT_EQ(fx.copies[0].y, -12.0f);
  EXPECT_EQ(fx.copies[1].x, 8.0f);
}

}  // namespace
