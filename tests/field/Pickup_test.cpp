// Drops and item pickups: the launch pattern and the count clamp, the rolls
// and their random draws, falling and bouncing on the synthetic room's floor,
// resting, fading, the placement check, collection by the nearer character,
// refused rewards, the shared sound cooldown, the boss arenas' flags and versus
// play.
#include "field/CTPickupItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "core/Random.h"
#include "core/Trace.h"
#include "field/COFieldProcImp.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "tests/common/WorldHostStandIn.h"
#include "tests/rules/StatusLinksDouble.h"

namespace {

using field::CTPickupItem;

using PickupTest = world::WorldTest;
using world::Spot;

// Each part of this test ends by rebuilding the fixture, so the next one counts its pickups from
// an empty list.
TEST_F(PickupTest, LaunchPatternAndTheCountClamp) {
  Spot spot(-10.0f, 0.0f, -10.0f);
  const DropPair one[1] = {{1, 1}};
  EXPECT_EQ(spot.SpawnDrops(one, 1, 0, 0, 1), 1);
  ASSERT_EQ(Pickups().size(), 1u);
  CTPickupItem* p = Pickups()[0];
  // A single drop goes straight up, with no sideways speed. Up is negative y: -1.2 rises, and the
  // start at -4 lies 4 above the spot.
  EXPECT_EQ(p->dropVelocity.x, 0.0f);
  EXPECT_EQ(p->dropVelocity.z, 0.0f);
  EXPECT_EQ(p->dropVelocity.y, -1.2f);
  EXPECT_EQ(p->position.y, -4.0f);
  EXPECT_EQ(p->scale.x, 0.28f);
  EXPECT_EQ(p->keep, 1);
  EXPECT_EQ(p->itemNo, 1u);
  TearDown(), SetUp();

  const DropPair four[2] = {{1, 3}, {2, 1}};
  EXPECT_EQ(spot.SpawnDrops(four, 2, 0, 0, 0), 4);
  // Four drops are spread a quarter turn apart, beginning at half a turn: the first flies to x
  // -0.17 and the second to z -0.17. The pairs are used up in order, so the three of item 1 take
  // the first angles and item 2 the last.
  const float angles[4] = {3.14159265f, -1.5707963f, 0.0f, 1.5707963f};
  ASSERT_EQ(Pickups().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Pickups()[i]->dropVelocity.x, std::cos(angles[i]) * 0.17f, 1e-6f) << i;
    EXPECT_NEAR(Pickups()[i]->dropVelocity.z, std::sin(angles[i]) * 0.17f, 1e-6f) << i;
    EXPECT_EQ(Pickups()[i]->keep, 0);
  }
  EXPECT_EQ(Pickups()[3]->itemNo, 2u);
  TearDown(), SetUp();

  const DropPair many[1] = {{12, 25}};
  // The return value is the number asked for, not the number made: 25 comes back although only 10
  // pickups exist.
  EXPECT_EQ(spot.SpawnDrops(many, 1, 0, 0, 0), 25);
  EXPECT_EQ(Pickups().size(), 10u);
  TearDown(), SetUp();

  // An item without a model stops the drop; what was made stays.
  const DropPair bad[2] = {{1, 2}, {500, 1}};
  // The two of item 1 are made before item 500 fails, so a return of 0 does not mean that nothing
  // was dropped.
  EXPECT_EQ(spot.SpawnDrops(bad, 2, 0, 0, 0), 0);
  EXPECT_EQ(Pickups().size(), 2u);
}

TEST_F(PickupTest, RollsDecideWhatDropsAndMoneyAndIronDrawRThenY) {
  Spot spot(-10.0f, 0.0f, -10.0f);
  // Type 24's item roll gives an entry: no money, no iron.
  World().rolls = std::deque<uint32_t>(64, 0u);
  const int32_t n = spot.DropItems(24, 0);
  ASSERT_GT(n, 0);
  // 294 is money and 295 is iron, so a smaller number is an ordinary item.
  for (CTPickupItem* p : Pickups()) EXPECT_LT(p->itemNo, 294u);
  TearDown(), SetUp();

  // Through the status: items, money and iron together.
  spot.status = new CTCharStatus(24, 0);
  World().rolls = std::deque<uint32_t>(64, 0u);
  // Saved so that the launch draws can be repeated below from the same starting point.
  const RandomState before = SaveRandomState();
  const int32_t total = spot.DropItems(0, 1);
  const RandomState after = SaveRandomState();
  std::vector<CTPickupItem*> made = Pickups();
  ASSERT_EQ(int32_t(made.size()), total);
  ASSERT_GE(total, 3);
  // The items come first, then money, then iron, so these two are found by counting from the end.
  CTPickupItem* money = made[made.size() - 2];
  CTPickupItem* iron = made.back();
  EXPECT_EQ(money->itemNo, 294u);
  EXPECT_EQ(money->count, 25);
  EXPECT_EQ(money->keep, 0);  // keep is for the items only
  EXPECT_EQ(iron->itemNo, 295u);
  EXPECT_EQ(iron->count, 1);
  EXPECT_EQ(made[0]->keep, 1);

  RestoreRandomState(before);
  // The declarators are evaluated left to right, so the sideways speed is drawn before the upward
  // one, and money before iron. The speed falls between 0.15 and 0.2, the launch between -0.5 and
  // -1.5.
  const float r1 = 0.15f + GetRandomFloat(0.05f), y1 = -0.5f - GetRandomFloat(1.0f);
  const float r2 = 0.15f + GetRandomFloat(0.05f), y2 = -0.5f - GetRandomFloat(1.0f);
  const RandomState replayed = SaveRandomState();
  // Equal states after four replayed draws show that the drop used these four and no others; one
  // more draw anywhere in the drop code would break this.
  EXPECT_EQ(std::memcmp(&replayed, &after, sizeof after), 0);
  EXPECT_EQ(money->dropVelocity.y, y1);
  EXPECT_EQ(iron->dropVelocity.y, y2);
  // Only the length of the sideways velocity is compared, not its direction.
  EXPECT_NEAR(std::hypot(money->dropVelocity.x, money->dropVelocity.z), r1, 1e-6f);
  EXPECT_NEAR(std::hypot(iron->dropVelocity.x, iron->dropVelocity.z), r2, 1e-6f);
}

TEST_F(PickupTest, BouncesFourTimesRestsThenFades) {
  CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f);
  int32_t bounces = 0;
  float lastVy = 0.0f;
  for (int s = 0; s < 200 && p->state == CTPickupItem::kFalling; ++s) {
    Step();
    // While the pickup falls, frameCount holds its bounces, so a change marks the step on which it
    // touched the floor.
    if (p->frameCount != bounces) {
      bounces = p->frameCount;
      // On a bounce the pickup is set 0.01 above the floor and its speed is turned upward again.
      EXPECT_NEAR(p->position.y, -0.01f, 1e-6f);
      EXPECT_LT(p->dropVelocity.y, 0.0f);
      lastVy = p->dropVelocity.y;
    }
  }
  EXPECT_EQ(bounces, 4);
  EXPECT_EQ(p->state, CTPickupItem::kResting);
  EXPECT_EQ(p->alpha, 1.0f);
  // lastVy began at 0, so a negative value also proves that the loop saw a bounce.
  EXPECT_LT(lastVy, 0.0f);
  EXPECT_EQ(p->groundY, 0.0f);

  int32_t rested = 0;
  while (p->state == CTPickupItem::kResting) Step(), ++rested;
  EXPECT_EQ(rested, 297);
  EXPECT_EQ(p->state, CTPickupItem::kVanishing);
  int32_t fading = 0;
  while (!list.Empty()) Step(), ++fading;
  EXPECT_EQ(fading, 25);
  // Sparkles on the resting counts 8, 16, ... 296.
  ASSERT_EQ(particles.OfKind(24).size(), 37u);
  // 296 / 8 is 37, and the equal total shows that no other particle was spawned on the way.
  EXPECT_EQ(particles.All().size(), 37u);
  EXPECT_EQ(particles.All()[0]->m_nTexSet, 20);
  EXPECT_EQ(particles.All()[0]->m_vScale.x, 3.5f);
  EXPECT_EQ(particles.All()[0]->m_vVelocity.z, 3.0f);
}

TEST_F(PickupTest, KeptPickupsRestForeverAndTheGlintIsTranslucent) {
  CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f);
  // Set before landing, so the whole rest runs under the keep rule.
  p->keep = 1;
  Land(p);
  int32_t translucent = 0;
  for (int s = 0; s < 1000; ++s) {
    Step();
    // Alpha below 1 is how a glint step shows itself. It comes on every 32nd count, and 1000 / 32
    // gives 31 whole periods.
    if (p->alpha < 1.0f) {
      ++translucent;
      EXPECT_EQ(p->glow, 16.0f);
    }
  }
  // An ordinary pickup would have started to vanish after 297 steps, so 1000 is well past that
  // point.
  EXPECT_EQ(p->state, CTPickupItem::kResting);
  EXPECT_EQ(translucent, 31);  // counts 32, 64, ... 992
}

TEST_F(PickupTest, PlacementCheckOnTheFirstStep) {
  const VtgVector player{-10.0f, 0.0f, -10.0f, 1.0f};
  // The host keeps the address, so the vector must live as long as the steps that use it.
  host.positions[0] = &player;
  struct Case {
    float x, y, z;
    bool stays;
  } cases[] = {
      {-10.0f, -4.0f, -10.0f, true},    // over the floor
      {100.0f, -4.0f, -10.0f, false},   // over no ground
      {-10.0f, 3.0f, -10.0f, false},    // under the floor
      {-10.0f, -20.0f, -75.0f, false},  // on the slope, more than 5.0 above the player
  };
  for (const Case& c : cases) {
    CTPickupItem* p = Drop(c.x, c.y, c.z);
    // A set classFlag asks for the placement check, and a pickup that passes has it cleared on the
    // first step.
    p->classFlag = 1;
    Step();
    // A refused pickup is out of the list within that one step, so p is read again only in the
    // case where it stays.
    EXPECT_EQ(list.Empty(), !c.stays) << c.x << "," << c.y << "," << c.z;
    if (c.stays) {
      EXPECT_EQ(p->classFlag, 0);
    }
    TearDown(), SetUp();
    // The rebuilt fixture has forgotten the position, so it is set again for the next case.
    host.positions[0] = &player;
  }
  EXPECT_EQ(log.Text(), "");
}

TEST_F(PickupTest, CollectionDistanceAndTheNearerCharacter) {
  CTCharStatus player(kPlayerTypeId, 0), partner(kPlayerTypeId, 0);
  host.statuses[0] = &player;
  host.statuses[1] = &partner;
  const VtgVector far{200.0f, 0.0f, 0.0f, 1.0f};
  const int32_t start = player.GetMoney(), partnerStart = partner.GetMoney();
  struct Case {
    VtgVector at;
    // The limit lies between 12.9 and 13.1. Height counts for less: 43 up counts as 12.9, a factor
    // of 0.3, so 44 up makes 13.2 and is too far.
    bool collected;
  } cases[] = {
      {{-22.9f, 0.0f, -10.0f, 1.0f}, true},    // 12.9 away
      {{-23.1f, 0.0f, -10.0f, 1.0f}, false},   // 13.1
      {{-10.0f, -43.0f, -10.0f, 1.0f}, true},  // 43 up counts 12.9
      {{-10.0f, -44.0f, -10.0f, 1.0f}, false},
  };
  for (const Case& c : cases) {
    CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f, 294);
    p->count = 40;
    host.positions[0] = &c.at;
    // The second character is kept out of reach, so only the first one's distance decides.
    host.positions[1] = &far;
    Land(p);
    for (int s = 0; s < 3; ++s) Step();
    EXPECT_EQ(p->state == CTPickupItem::kCollected, c.collected) << c.at.x << "," << c.at.y;
    TearDown(), SetUp();
    // The statuses are locals and keep their money across the rebuilt fixture, but the host has to
    // be told of them again.
    host.statuses[0] = &player;
    host.statuses[1] = &partner;
  }
  // Two of the four cases collect 40 each.
  EXPECT_EQ(player.GetMoney(), start + 80);

  // The partner stands nearer: the money goes to the partner.
  const VtgVector near{-10.0f, 0.0f, -5.0f, 1.0f}, nearer{-10.0f, 0.0f, -8.0f, 1.0f};
  // 5 away against 2 away: both are within reach, so nearness alone has to choose.
  host.positions[0] = &near;
  host.positions[1] = &nearer;
  CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f, 294);
  p->count = 7;
  for (int s = 0; s < 60 && !list.Empty(); ++s) Step();
  EXPECT_EQ(partner.GetMoney(), partnerStart + 7);
  EXPECT_EQ(player.GetMoney(), start + 80);
  // The sound comes before the notice, and the notice carries the item number and the amount.
  EXPECT_EQ(log.Text(), "se(77,0) itemget(294,7)");
}

TEST_F(PickupTest, CollectableFromTheThirdBounceAndCollectedFlight) {
  CTCharStatus player(kPlayerTypeId, 0);
  const int32_t start = player.GetMoney();
  const VtgVector at{-10.0f, 0.0f, -10.0f, 1.0f};
  host.statuses[0] = &player;
  host.positions[0] = &at;
  CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f, 294);
  while (p->state == CTPickupItem::kFalling) Step();
  EXPECT_EQ(p->state, CTPickupItem::kCollected);
  // The character stands on the spot from the start, yet nothing is taken before the third bounce.
  EXPECT_EQ(p->frameCount, 3);
  EXPECT_EQ(p->glow, 200.0f);
  EXPECT_EQ(p->dropVelocity.y, -2.82842f);
  const float yaw = p->rotation.y;
  Step();
  EXPECT_NEAR(p->rotation.y - yaw, 0.5f, 1e-5f);
  // Starts at 1 for the step already made for the spin check. 1.0 / 0.08 is 12.5, so the
  // thirteenth step ends the flight.
  int32_t steps = 1;
  while (!list.Empty()) Step(), ++steps;
  EXPECT_EQ(steps, 13);  // alpha 1.0 less 0.08 a step
  EXPECT_EQ(player.GetMoney(), start + 1);
}

TEST_F(PickupTest, RefusedRewardHopsAndBouncesTwiceMore) {
  CTCharStatus enemy(5, 0);  // no possessions: every reward is refused
  const VtgVector at{-10.0f, 0.0f, -10.0f, 1.0f};
  host.statuses[0] = &enemy;
  host.positions[0] = &at;
  CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f, 1);
  // The hop speed is a fixed constant, so the exact comparison finds the step on which the reward
  // was refused.
  for (int s = 0; s < 200 && p->dropVelocity.y != -1.41421f; ++s) Step();
  EXPECT_EQ(p->state, CTPickupItem::kFalling);
  // The refusal sets the bounce count from 3 back to 1, so two more bounces make the pickup
  // collectable again and the next refusal follows.
  EXPECT_EQ(p->frameCount, 1);
  EXPECT_EQ(p->dropVelocity.y, -1.41421f);
  // The loop above has already seen the first refusal.
  int32_t refusals = 1;
  for (int s = 0; s < 400 && refusals < 3; ++s) {
    Step();
    if (p->frameCount == 1 && p->dropVelocity.y == -1.41421f) ++refusals;
    // The third bounce and the refusal happen in the same step, so a count of 3 is never visible
    // from outside.
    EXPECT_LT(p->frameCount, 3);
  }
  EXPECT_EQ(refusals, 3);
  // A refused reward makes neither a sound nor a notice.
  EXPECT_EQ(log.Text(), "");
}

TEST_F(PickupTest, OneSoundForTwoCollectionsAndTheFlags) {
  CTCharStatus player(kPlayerTypeId, 0);
  const VtgVector at{-10.0f, 0.0f, -10.0f, 1.0f};
  host.statuses[0] = &player;
  host.positions[0] = &at;
  host.mapNo = 25;
  SetDefeatFlag(467, true);
  // Cleared first, so that finding it set at the end can only be the pickups' doing.
  SetDefeatFlag(0, false);
  CTPickupItem* a = Drop(-10.0f, -4.0f, -10.0f, 294);
  CTPickupItem* b = Drop(-9.0f, -4.0f, -10.0f, 294);
  // The other pickup keeps flag number 0, which gives the test both a named placement and an
  // unnamed one.
  a->flagNo = 300;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::string unknown;
  ASSERT_TRUE(SetTraceTopics("spawns", out, &unknown));
  // The frame number opens each trace line, which is the leading 1 in the text expected below.
  SetTraceFrame(1);
  Step(), Step();
  EXPECT_EQ(a->state, CTPickupItem::kFalling);
  while (a->state == CTPickupItem::kFalling) Step();
  // Tracing is stopped before the file is rewound and read back.
  ClearTrace();
  EXPECT_EQ(b->state, CTPickupItem::kCollected);
  // Both were collected, as the two notices show, but the second found the sound still on its
  // cooldown.
  EXPECT_EQ(log.Text(), "se(77,0) itemget(294,1) itemget(294,1)");
  EXPECT_TRUE(TestEventFlag(300));
  EXPECT_TRUE(TestDefeatFlag(300));
  // Map 25 is one of the boss arenas and placement 467 is marked defeated, so its own flag 392
  // comes on top of the pickup's.
  EXPECT_TRUE(TestEventFlag(392));
  // Flag number 0 sets event flag 0 and defeat flag 0, but names no
  // placement: the spawns trace shows only flag 300 taken.
  EXPECT_TRUE(TestEventFlag(0));
  EXPECT_TRUE(TestDefeatFlag(0));
  std::rewind(out);
  std::string traced;
  for (int c; (c = std::fgetc(out)) != EOF;) traced += char(c);
  std::fclose(out);
  EXPECT_EQ(traced, "1 spawns defeat=300\n");
  SetDefeatFlag(300, false);
}

TEST_F(PickupTest, BossArenasAddTheirFlagOnlyOnceTheBossPlacementIsDefeated) {
  // An arena's script learns of its boss's end by these flags: the boss's own
  // mark (placement 467) is the field's and is gone with the next field.
  const struct {
    int32_t map;
    bool defeated;
    // Map 0 is no arena and gets nothing even with the boss defeated; map 29 appears twice, to
    // show that the defeat is needed as well as the map.
    int32_t flag;  // -1: none
  } cases[] = {{25, true, 392}, {29, true, 396}, {34, true, 388}, {56, true, 390},
               {57, true, 417}, {0, true, -1},   {29, false, -1}};
  CTCharStatus player(kPlayerTypeId, 0);
  const VtgVector at{-10.0f, 0.0f, -10.0f, 1.0f};
  host.statuses[0] = &player;
  host.positions[0] = &at;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "map " << c.map << (c.defeated ? " defeated" : ""));
    // Otherwise the flag set by the row before would still be found by the check of all five.
    ClearAllEventFlags();
    SetDefeatFlag(467, c.defeated);
    host.mapNo = c.map;
    CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f, 294);
    Land(p);
    ASSERT_EQ(p->state, CTPickupItem::kCollected);
    // All five flags are read for every row, so an arena that sets another arena's flag fails too.
    // With -1 none of them may be set.
    for (int32_t flag : {392, 396, 388, 390, 417}) EXPECT_EQ(TestEventFlag(flag), flag == c.flag) << flag;
    // The collected flight has to end before the next row drops its own pickup; it takes 13 steps,
    // well under the limit.
    for (int i = 0; i < 50 && !list.Empty(); ++i) Step();
    ASSERT_TRUE(list.Empty());
  }
}

TEST_F(PickupTest, VersusActsAtOnceAndPlayerTwoGetsNoNotice) {
  CTCharStatus one(kPlayerTypeId, 0), two(kPlayerTypeId, 0);
  const VtgVector far{-40.0f, 0.0f, -40.0f, 1.0f}, at{-10.0f, 0.0f, -10.0f, 1.0f};
  host.versus = true;
  host.statuses[0] = &one;
  host.statuses[1] = &two;
  // Player one stands out of reach, so the pickup can only go to player two.
  host.positions[0] = &far;
  host.positions[1] = &at;
  CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f, 4);
  Land(p);
  EXPECT_EQ(p->state, CTPickupItem::kCollected);
  // The item calls its beast on collection, ahead of the sound, and the log ends there with no
  // itemget. The number is read from the status after the pickup, since the reward may have
  // changed the slot.
  EXPECT_EQ(log.Text(), "beast(1,1," + std::to_string(two.GetQuickSlotItem(two.quickCursor)) + ") se(77,0)");
  EXPECT_EQ(two.attack[0], 5);  // the current attack: the item in its quick slot
  TearDown(), SetUp();
  host.versus = true;
  host.statuses[0] = &one;
  host.positions[0] = &at;
  p = Drop(-10.0f, -4.0f, -10.0f, 12);
  Land(p);
  // Player one does get the notice, which shows that its absence above belongs to player two and
  // not to versus play as a whole.
  EXPECT_EQ(log.Text(), "se(77,0) itemget(12,1)");
}

TEST_F(PickupTest, NothingMovesWhileTheFieldIsLeft) {
  CTPickupItem* p = Drop(-10.0f, -4.0f, -10.0f);
  // Set before the first step, so not even the launch speed is applied and the height stays at the
  // -4 it was dropped from.
  host.leaving = true;
  for (int s = 0; s < 10; ++s) Step();
  EXPECT_EQ(p->position.y, -4.0f);
  EXPECT_EQ(p->state, CTPickupItem::kFalling);
}

}  // namespace
