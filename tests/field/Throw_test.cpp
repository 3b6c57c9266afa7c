// Thrown items: three items 22 that settle one after another and go off, the
// lure that burns and holds the item block, the bounce coefficients, the lob
// over no ground and the thrower's counter.
#include "field/CTThrowObj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WorldFixture.h"
#include "actors/CTValObj.h"
#include "field/CTPlayerWorldImp.h"

namespace {

using field::CTThrowObj;
using ThrowTest = world::WorldTest;

// Throws CTThrowObj items into the test room, steps the lists and judges them by their flight, the
// call log, the particles and the step on which they leave the list. Throw fills in the kind, rest
// count and position before Start, which works from them, and then hands the object to the list,
// which deletes it when it ends. The bounce and counter tests use objects that are in no list, and
// the last tests go through the player's world interface instead of Throw.
CTThrowObj* Throw(ObjList& list, int32_t kind, float yaw, int32_t rest, float x = -20.0f) {
  auto* t = new CTThrowObj(nullptr, nullptr);
  t->kind = kind;
  t->restCount = rest;
  t->position = {x, -3.0f, -25.0f, 1.0f};
  t->Start(yaw);
  list.Append(t);
  return t;
}

TEST_F(ThrowTest, ThreeItemsSettleAndGoOffOneAfterAnother) {
  CTThrowObj* items[3] = {Throw(list, CTThrowObj::kItem22, 0.3f, 0), Throw(list, CTThrowObj::kItem22, 0.0f, 2),
                          Throw(list, CTThrowObj::kItem22, -0.3f, 4)};
  int32_t gone[3] = {0, 0, 0}, flashes = 0;
  for (int s = 1; s <= 200 && !list.Empty(); ++s) {
    // An item is read only while it has no step of leaving: Step deletes it when it ends, and the
    // pointer kept here is then dead.
    for (int i = 0; i < 3; ++i)
      if (!gone[i] && items[i]->flash != 0.0f) ++flashes;
    Step();
    for (int i = 0; i < 3; ++i) {
      bool present = false;
      // Compares addresses without touching the item, which may already be deleted. Steps count
      // from 1, so 0 in gone means still there.
      for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get()) present |= n->value.get() == items[i];
      if (!present && gone[i] == 0) gone[i] = s;
    }
  }
  EXPECT_TRUE(list.Empty());
  // The higher the starting rest count, the sooner the item goes: the one thrown with 4 is first,
  // then 2, then 0.
  EXPECT_GT(gone[0], gone[1]);
  EXPECT_GT(gone[1], gone[2]);
  EXPECT_GT(flashes, 3);
  const std::string t = log.Text();
  int32_t bangs = 0;
  for (size_t at = t.find("se(73,0)"); at != std::string::npos; at = t.find("se(73,0)", at + 1)) ++bangs;
  EXPECT_EQ(bangs, 3);
}

TEST_F(ThrowTest, TheLureBurnsFourHundredFortyOneStepsHoldingTheItemBlock) {
  Throw(list, CTThrowObj::kLure, 0.0f, 0);
  int32_t steps = 0;
  while (!list.Empty() && steps < 600) {
    // Cleared before each step so that a 1 afterwards was set by the lure in that very step.
    host.itemBlock = 0;
    Step(), ++steps;
    if (!list.Empty()) {
      EXPECT_EQ(host.itemBlock, 1) << steps;
    }
  }
  // The block is held after 441 steps, and the 442nd takes the lure out of the list without
  // setting it again.
  EXPECT_EQ(steps, 442);
  EXPECT_EQ(host.itemBlock, 0);
  EXPECT_EQ(log.Text().find("se("), std::string::npos);  // never goes off
}

TEST_F(ThrowTest, BounceCoefficients) {
  // Here e is the share of the given speed that is left: with speed 2 the new lengths are 0.6, 1.4
  // and 1.6. Head on costs the most.
  struct Case {
    VtgVector flight, contact;
    float e;
  } cases[] = {
      {{1.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 0.3f},   // head on into a wall
      {{1.0f, 0.02f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 0.7f},  // skimming a floor
      {{0.02f, 0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, 0.8f},  // skimming a wall
  };
  for (const Case& c : cases) {
    CTThrowObj t(nullptr, nullptr);
    t.flightVelocity = c.flight;
    const float speed = 2.0f;
    t.Bounce(c.contact, speed);
    const float l = std::sqrt(t.flightVelocity.x * t.flightVelocity.x + t.flightVelocity.y * t.flightVelocity.y +
                              t.flightVelocity.z * t.flightVelocity.z);
    EXPECT_NEAR(l, speed * c.e, 1e-4f) << c.e;
  }
  CTThrowObj t(nullptr, nullptr);
  t.flightVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(t.Bounce({0.0f, 0.0f, 0.0f, 0.0f}, 1.0f), 1.0f);  // no contact direction: no bounce
  EXPECT_EQ(t.flightVelocity.x, 1.0f);
}

TEST_F(ThrowTest, OverNoGroundTheItemIsLobbedFromFurtherBack) {
  // At x 100 the item is far past the room's edge at x 20, so there is no floor under it. It
  // starts 3.2 back and rises at 1.2, negative because y points down.
  CTThrowObj* t = Throw(list, CTThrowObj::kItem23, 0.0f, 0, 100.0f);
  EXPECT_NEAR(t->position.x, 100.0f - 3.2f, 1e-5f);
  EXPECT_EQ(t->flightVelocity.y, -1.2f);
  // The default x of -20 is over the floor, so this one gets no lob.
  CTThrowObj* flat = Throw(list, CTThrowObj::kItem23, 0.0f, 0);
  EXPECT_EQ(flat->flightVelocity.y, 0.0f);
  ASSERT_EQ(particles.Kinds(), "4,1 4,1");
  const CTParticle* shadow = particles.All()[0];
  EXPECT_EQ(shadow->m_vScale.x, 7.0f);
  EXPECT_TRUE(shadow->m_nFlags & 0x4000);
  EXPECT_EQ(shadow->m_pFollow, &t->position) << "the shadow follows the object";
}

TEST_F(ThrowTest, TheThrowersCounterFallsWhenTheItemGoes) {
  field::ThrownItemCount(0) = 2;
  auto* t = new CTThrowObj(nullptr, nullptr);
  t->playerNo = 0;
  delete t;
  EXPECT_EQ(field::ThrownItemCount(0), 1);
  // At 0 the counter must stay at 0 and not go negative. It is shared between tests, so this also
  // leaves it empty for the next one.
  field::ThrownItemCount(0) = 0;
  t = new CTThrowObj(nullptr, nullptr);
  t->playerNo = 0;
  delete t;
  EXPECT_EQ(field::ThrownItemCount(0), 0);
}

}  // namespace

namespace {

// The player's quick item as the field throws it: along the facing, twice as
// fast in a versus match, and with the fan's own fall speed.
TEST_F(ThrowTest, ABurningLureBlocksThePlayersNextOne) {
  Throw(list, CTThrowObj::kLure, 0.0f, 0);
  actors::CTPlayerWorld& w = *field::GetFieldPlayerWorld();
  // The throw alone does not block; the lure's first update does.
  EXPECT_FALSE(w.IsItemBlocked());
  Step();
  EXPECT_TRUE(w.IsItemBlocked());
  for (int s = 0; s < 600 && !list.Empty(); ++s) Step();
  EXPECT_FALSE(w.IsItemBlocked());
}

TEST_F(ThrowTest, PlayerItemsFlyAlongTheFacing) {
  // The base speed is 0.8: yaw 0 flies along -z, and a quarter turn to -1.57 along +x, where
  // doubling gives 1.6.
  struct Row {
    float yaw;
    bool doubled, ySpeed;
    float vx, vz, vy;
  } rows[] = {
      {0.0f, false, false, 0.0f, -0.8f, 0.0f},
      {-1.5707964f, true, false, 1.6f, 0.0f, 0.0f},
      {0.0f, false, true, 0.0f, -0.8f, -1.25f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.yaw);
    actors::CTItemThrow t;
    t.item = 22;
    t.kind = CTThrowObj::kItem22;
    t.start = {-20.0f, -3.0f, -25.0f, 1.0f};
    t.yaw = row.yaw;
    t.doubleSpeed = row.doubled;
    t.setYSpeed = row.ySpeed;
    // Filled in for every row, so the first two also show that it is ignored while setYSpeed is
    // false.
    t.ySpeed = -1.25f;
    t.playerNo = row.doubled ? 1 : -1;
    actors::CTValObj owner(nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(field::GetFieldPlayerWorld()->ThrowItem(owner, t));
    ASSERT_FALSE(list.Empty());
    // Items of earlier rows are still in the list, as nothing steps here, so the one just thrown
    // is the last.
    ObjList::Node* last = list.First();
    while (last->next.get() != list.End()) last = last->next.get();
    auto* o = static_cast<CTThrowObj*>(last->value.get());
    EXPECT_NEAR(o->flightVelocity.x, row.vx, 1e-5f);
    EXPECT_NEAR(o->flightVelocity.z, row.vz, 1e-5f);
    EXPECT_NEAR(o->flightVelocity.y, row.vy, 1e-5f);
    EXPECT_EQ(o->playerNo, t.playerNo);
  }
}

}  // namespace
