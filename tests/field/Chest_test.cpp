// The item chest and the stone pillar: a chest already opened by its flag,
// the 39-step opening of the lid, the kept pickup that sets the chest's flag,
// placement on the ground; the pillar's attacks, particles and random draws.
#include "field/CTItemChest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "WorldFixture.h"
#include "core/Random.h"
#include "graphics/CTMotionPlayer.h"
#include "rules/CTCharStatus.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/VtgWriter.h"

namespace {

using field::CTItemChest;
using field::CTStonePillar;

// Places a chest or a pillar in the world fixture's object list, advances it with Step and reads
// the outcome from its fields, the list count, the call log and the recorded particles. Each test
// relocates its own copy of the model file in place, and the chests point into that copy.
constexpr float kPi = 3.14159265f;

class ChestTest : public world::WorldTest {
 protected:
  static writers::ModelDesc ChestModel() {
    writers::ModelDesc d = SampleModel();
    // The lid is named on node 2, and LidAngle reads local matrix 2; the two indices must change
    // together.
    d.nodes[2].name = CTItemChest::kLid;
    return d;
  }
  void SetUp() override {
    world::WorldTest::SetUp();
    model = copy.As<VtgModelFile>();
    VtgModelFile__Relocate(model, copy.size);
  }
  CTItemChest* Place(float x, float y, float z) {
    auto* c = new CTItemChest(model, nullptr);
    c->position = {x, y, z, 1.0f};
    c->rotation.y = 0.5f;
    list.Append(c);
    return c;
  }
  // The lid's turn about x, from its local matrix.
  static float LidAngle(CTItemChest* c) {
    const VtgMatrix& m = c->motion->localMatrices[2];
    // For a turn about x, column 1 is (0, cos, sin), so atan2 of z and y gives the signed angle.
    return std::atan2(m.col[1].z, m.col[1].y);
  }

  GuestCopy copy{writers::WriteModel(ChestModel())};
  VtgModelFile* model = nullptr;
};

TEST_F(ChestTest, AChestWhoseFlagIsSetStandsOpenAndIgnoresBlows) {
  SetEventFlag(40);
  CTItemChest* c = Place(-10.0f, 0.0f, -10.0f);
  c->itemNo = 12;
  c->SetContent(40);
  EXPECT_NEAR(LidAngle(c), -kPi / 2.0f, 1e-5f);
  EXPECT_TRUE(c->hit->flags & kHitNoAttack);
  for (int s = 0; s < 60; ++s) Step();
  // The state stays kClosed even though the lid stands open; the lid's angle and kHitNoAttack are
  // what mark this chest as opened.
  EXPECT_EQ(c->state, CTItemChest::kClosed);
  EXPECT_EQ(list.count, 1u);
}

TEST_F(ChestTest, TheLidOpensOverThirtyNineStepsAndTheContentIsKept) {
  CTItemChest* c = Place(-10.0f, 0.0f, -10.0f);
  c->itemNo = 294;
  // Only the low part is the flag number: the pickup is later expected to carry 41, without the
  // high bit.
  c->SetContent(0x10000 | 41);
  Step();  // placement
  EXPECT_EQ(c->position.y, 0.0f);
  EXPECT_EQ(c->rotationIsQuat, 1);
  // Sets the struck bit by hand in place of a real blow; OnHit must clear it and refuse further
  // attacks.
  c->hit->flags |= kHitStruck;
  CTItemChest::OnHit(nullptr, c);
  EXPECT_EQ(c->hit->flags & (kHitStruck | kHitNoAttack), kHitNoAttack);
  int32_t steps = 0;
  float last = LidAngle(c), turn = 0.0f;
  while (c->state == CTItemChest::kOpening && steps < 100) {
    Step(), ++steps;
    turn = LidAngle(c) - last;
    last = LidAngle(c);
  }
  EXPECT_EQ(steps, 39);
  EXPECT_NEAR(turn, 0.0f, 1e-6f);
  float sum = 0.0f;
  // The turn per step follows 1 - cos over one full period. Step 38 reaches 0.988 and step 39
  // gives 1.014, capped at 1, where the turn is zero; hence 39 steps and a last turn of 0. The sum
  // is about -1.92 radians, further than the -pi/2 of a chest found open.
  for (int k = 1; k <= 39; ++k) sum += -0.05f * (1.0f - std::cos(2.0f * kPi * std::fmin(0.026f * float(k), 1.0f)));
  EXPECT_NEAR(last, sum, 1e-4f);
  EXPECT_EQ(list.count, 1u);
  // The pickup joins the list one step after the lid has stopped.
  Step();
  EXPECT_EQ(c->state, CTItemChest::kEmptied);
  ASSERT_EQ(list.count, 2u);
  auto* p = static_cast<field::CTPickupItem*>(list.First()->next->value.get());
  EXPECT_EQ(p->keep, 1);
  EXPECT_EQ(p->flagNo, 41);
  EXPECT_EQ(p->itemNo, 294u);

  CTCharStatus player(kPlayerTypeId, 0);
  // The player stands on the chest's spot, so the pickup is taken within the 60 steps; that sets
  // flag 41 and removes it from the list.
  const VtgVector at{-10.0f, 0.0f, -10.0f, 1.0f};
  host.statuses[0] = &player;
  host.positions[0] = &at;
  for (int s = 0; s < 60; ++s) Step();
  EXPECT_TRUE(TestEventFlag(41));
  EXPECT_EQ(list.count, 1u);
}

TEST_F(ChestTest, WithoutGroundTheChestKeepsItsHeightUpright) {
  CTItemChest* c = Place(100.0f, -7.0f, -10.0f);
  Step();
  EXPECT_EQ(c->position.y, -7.0f);
  EXPECT_NEAR(c->worldMatrix.col[1].y, 1.0f, 1e-6f);
  // The yaw of 0.5 given in Place must survive when no ground is found.
  EXPECT_NEAR(c->worldMatrix.col[0].x, std::cos(0.5f), 1e-5f);
}

TEST_F(ChestTest, ContentWithoutAModelDropsNothing) {
  CTItemChest* c = Place(-10.0f, 0.0f, -10.0f);
  c->itemNo = 999;
  CTItemChest::OnHit(nullptr, c);
  // 45 steps cover the 39 of the opening and the one that would drop the item.
  for (int s = 0; s < 45; ++s) Step();
  EXPECT_EQ(c->state, CTItemChest::kEmptied);
  EXPECT_EQ(list.count, 1u);
}

TEST_F(ChestTest, ThePillarAttacksTwentyFiveTimesAndDrawsGThenYThenTheBit) {
  host.bossAlive = true;
  auto* p = new CTStonePillar(nullptr, nullptr);
  p->position = {-10.0f, 0.0f, -10.0f, 1.0f};
  p->scale = {2.0f, 2.0f, 2.0f, 1.0f};
  list.Append(p);
  int32_t steps = 0;
  float highest = 0.0f;
  while (!list.Empty() && steps < 200) {
    const RandomState before = SaveRandomState();
    // Read before Step, which changes the counter; only steps that start on an odd count draw the
    // extra bit and add a particle.
    const bool odd = p->counter & 1;
    Step(), ++steps;
    if (list.Empty()) break;
    highest = std::fmin(highest, p->position.y);
    const RandomState after = SaveRandomState();
    // Rewinds the generator and repeats the expected draws. Equal states mean the step used just
    // as many, and the next step continues from the same place.
    RestoreRandomState(before);
    GetRandomFloat(2.0f * kPi);
    GetRandomFloat(5.0f);
    const uint32_t bit = odd ? GetRandom(0) & 1 : 0;
    const RandomState replayed = SaveRandomState();
    EXPECT_EQ(std::memcmp(&replayed, &after, sizeof after), 0) << steps;
    if (odd) {
      EXPECT_EQ(particles.All().back()->m_nTexSet, bit ? 1 : 77);
    }
  }
  // The 101st step empties the list and leaves the loop early. The 100 before it hold 50 odd
  // counts, hence 50 particles, and one attack for every four steps.
  EXPECT_EQ(steps, 101);
  std::string text = log.Text();
  int32_t attacks = 0;
  for (size_t at = text.find("boss(16,17)"); at != std::string::npos; at = text.find("boss(16,17)", at + 1)) ++attacks;
  EXPECT_EQ(attacks, 25);
  EXPECT_EQ(particles.All().size(), 50u);
  // y points down, so the highest point is the smallest y.
  EXPECT_LT(highest, -50.0f);
}

TEST_F(ChestTest, NoBossNoAttack) {
  auto* p = new CTStonePillar(nullptr, nullptr);
  list.Append(p);
  for (int s = 0; s < 8; ++s) Step();
  EXPECT_EQ(log.Text().find("boss"), std::string::npos);
}

}  // namespace
