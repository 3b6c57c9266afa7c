// Ailment codes, wards and cures; the gauge curve, release, proficiency and
// the element switch.
#include <gtest/gtest.h>

#include "StatusLinksDouble.h"
#include "graphics/CMGimMemMngPsp.h"
#include "rules/CTCharStatus.h"

namespace {

using AilmentTest = StatusTest;

// The last digit of a code picks the kind and the rest is the chance in tens, where no tens or ten
// of them means certain. 51 is kind A at 50, so roll 49 hits and 50 misses; 5 and 105 inflict A, B
// and C even on roll 99. Codes 9, 50 and 100 name no kind and draw nothing.
TEST_F(AilmentTest, CodeSplitsIntoKindAndChance) {
  struct Case {
    int32_t code;
    uint32_t roll;
    bool a, b, c, down;
    // Counts the random draws too: a stat-down that hits takes two more, for the stat and the
    // amount, so 14 draws three and 26, with C as well, four.
    int32_t draws;
  } cases[] = {
      {51, 0, true, false, false, false, 1},   {51, 49, true, false, false, false, 1},
      {51, 50, false, false, false, false, 1}, {21, 19, true, false, false, false, 1},
      {52, 10, false, true, false, false, 1},  {53, 99, false, false, false, false, 1},
      {50, 0, false, false, false, false, 0},  {100, 0, false, false, false, false, 0},
      {9, 0, false, false, false, false, 0},   {5, 99, true, true, true, false, 3},
      {105, 99, true, true, true, false, 3},   {14, 9, false, false, false, true, 3},
      {26, 0, false, false, true, true, 4},    {3, 99, false, false, true, false, 1},
  };
  for (const Case& c : cases) {
    CTCharStatus s(kPlayerTypeId, 0);
    World().draws = 0;
    World().rolls = {c.roll, c.roll, c.roll, c.roll};
    s.ApplyAilment(c.code);
    EXPECT_EQ(s.HasAilmentA(), c.a) << c.code << " roll " << c.roll;
    EXPECT_EQ(s.HasAilmentB(), c.b) << c.code << " roll " << c.roll;
    EXPECT_EQ(s.HasAilmentC(), c.c) << c.code << " roll " << c.roll;
    EXPECT_EQ(s.HasStatDown(), c.down) << c.code << " roll " << c.roll;
    EXPECT_EQ(World().draws, c.draws) << c.code;
  }
}

TEST_F(AilmentTest, CodeFiftyOneHalfTheRolls) {
  int32_t hits = 0;
  for (uint32_t r = 0; r < 100; ++r) {
    CTCharStatus s(5, 0);
    World().rolls = {r};
    s.ApplyAilment(51);
    hits += s.HasAilmentA();
  }
  EXPECT_EQ(hits, 50);
}

TEST_F(AilmentTest, TimersEffectsAndWards) {
  CTCharStatus s(kPlayerTypeId, 0);
  s.InflictAilmentA(100);
  s.InflictAilmentB(100);  // no poison effect while the HUD hides target 2
  s.InflictAilmentC(100);
  EXPECT_EQ(s.ailmentA, 7200);
  EXPECT_EQ(s.ailmentB, 300);
  EXPECT_EQ(s.ailmentC, 3600);
  ASSERT_EQ(World().effects.size(), 2u);
  EXPECT_EQ(World().effects[0].second, 27);
  EXPECT_EQ(World().effects[1].second, 28);
  World().hudMode2 = 1;
  s.InflictAilmentB(100);
  EXPECT_EQ(World().effects.back().second, 26);

  // The rolls are spent in order: 0 passes the chance, 2 picks the stat and 39 gives the amount
  // 49, ten more than the roll.
  World().rolls = {0, 2, 39};
  s.InflictStatDown(100);
  EXPECT_EQ(s.statDownStat, 2);
  EXPECT_EQ(s.statDownAmount, 49);

  // A ward holds, but its roll is still drawn.
  CTCharStatus w(kPlayerTypeId, 0);
  w.SetAccessory(0, 57);
  w.SetAccessory(1, 54);
  World().draws = 0;
  // Each warded call spends just its chance roll, so the stat-down stops before drawing a stat and
  // an amount: 1 + 1 = 2 draws.
  w.InflictStatDown(100);
  w.InflictAilmentA(100);
  EXPECT_FALSE(w.HasStatDown());
  EXPECT_FALSE(w.HasAilmentA());
  EXPECT_EQ(World().draws, 2);
  EXPECT_TRUE(w.HasWardStatDown());
  EXPECT_TRUE(w.HasWardA());
  EXPECT_FALSE(w.HasWardB());
}

// Tries the lowest and the highest roll at both ends: chance 100 succeeds even on 99, chance 0
// fails even on 0, and a failed cure leaves the timer as it was.
TEST_F(AilmentTest, CuresAtFullAndNoChance) {
  CTCharStatus s(5, 0);
  for (uint32_t r : {0u, 99u}) {
    s.ailmentA = 10;
    World().rolls = {r};
    EXPECT_EQ(s.CureAilmentA(100), 1);
    EXPECT_EQ(s.ailmentA, 0);
    s.ailmentC = 10;
    World().rolls = {r};
    EXPECT_EQ(s.CureAilmentC(0), 0);
    EXPECT_EQ(s.ailmentC, 10);
  }
}

class GaugeTest : public StatusTest {
 protected:
  // The VRAM mode is static and outlives a test, and mode 3 turns the gauge off, so each test
  // starts from mode 0.
  void SetUp() override {
    StatusTest::SetUp();
    CMGimMemMngPsp::SetVramMode(0);
  }
  // A player holding the sword, the gauge empty, element 0 at the level.
  static void Ready(CTCharStatus& p, int32_t level) {
    p.GiveReward(61, 1);
    p.elementLevel[0] = static_cast<uint8_t>(level);
    p.gauge = 0;
    p.gaugeTicks = 0;
  }
};

// In the first step the gauge is 100 - (30 - t)^2 / 9 after t ticks: 15 ticks give 100 - 25 = 75
// and 30 give 100. The next two steps take 60 and 84 ticks, and at the cap of 300 a tick adds
// nothing and returns false.
TEST_F(GaugeTest, ChargeFollowsTheCurve) {
  CTCharStatus p(kPlayerTypeId, 0);
  Ready(p, 3);
  for (int f = 0; f < 15; ++f) EXPECT_FALSE(p.ChargeGaugeTick());
  EXPECT_EQ(p.gauge, 75);
  bool crossed = false;
  for (int f = 15; f < 30; ++f) crossed = p.ChargeGaugeTick();
  EXPECT_TRUE(crossed);
  EXPECT_EQ(p.gauge, 100);
  for (int f = 0; f < 60 + 84; ++f) p.ChargeGaugeTick();
  EXPECT_EQ(p.gauge, 300);
  EXPECT_FALSE(p.ChargeGaugeTick());
  EXPECT_EQ(p.gauge, 300);
}

TEST_F(GaugeTest, ChargeStopsAtTheElementLevel) {
  CTCharStatus p(kPlayerTypeId, 0);
  Ready(p, 1);
  for (int f = 0; f < 40; ++f) p.ChargeGaugeTick();
  EXPECT_EQ(p.gauge, 100);
  EXPECT_TRUE(p.IsGaugeFull());
  EXPECT_EQ(p.GetChargeLevel(), 1);
  // A special weapon, or VRAM mode 3, turns the gauge off.
  CMGimMemMngPsp::SetVramMode(3);
  EXPECT_FALSE(p.IsGaugeEnabled());
  EXPECT_EQ(p.gauge, 0);
  CMGimMemMngPsp::SetVramMode(0);
}

// AddGauge returns the resulting gauge, not the amount added: from 78, adding 300 returns 300. The
// ticks are set to the matching place on the curve, 75 back to 15, so that the next charge tick
// carries on from there.
TEST_F(GaugeTest, AddGaugeSetsTheTicksToMatch) {
  CTCharStatus p(kPlayerTypeId, 0);
  Ready(p, 1);
  EXPECT_EQ(p.AddGauge(150), 100);
  EXPECT_EQ(p.gaugeTicks, 30);
  Ready(p, 3);
  EXPECT_EQ(p.AddGauge(75), 75);
  EXPECT_EQ(p.gaugeTicks, 15);
  p.ChargeGaugeTick();
  EXPECT_EQ(p.gauge, 78);  // 100 - 14^2 / 9
  // A full gauge has no fourth step: the ticks end the third.
  EXPECT_EQ(p.AddGauge(300), 300);
  EXPECT_EQ(p.gaugeTicks, 30 + 60 + 84);
}

// The charge is gauge / 100 and the remainder stays. Proficiency rises by one only when the charge
// equals the level the proficiency stands for: 250/150 releases charge 2 at level 2 and goes to
// 151, while 150/150 releases only 1 and stays. It stops at 300.
TEST_F(GaugeTest, ReleaseAndProficiency) {
  struct Case {
    uint16_t gauge, proficiency;
    int32_t charge, left, ticks, proficiencyAfter, levelAfter;
  } cases[] = {
      {250, 150, 2, 50, 15, 151, 2}, {150, 150, 1, 50, 15, 150, 2}, {300, 250, 3, 0, 0, 251, 3},
      {290, 250, 2, 90, 27, 250, 3}, {99, 10, 0, 99, 29, 10, 1},    {100, 99, 1, 0, 0, 100, 2},
      {300, 300, 3, 0, 0, 300, 3},
  };
  for (const Case& c : cases) {
    CTCharStatus p(kPlayerTypeId, 0);
    Ready(p, 1);
    p.gauge = c.gauge;
    p.proficiency[0] = c.proficiency;
    EXPECT_EQ(p.ReleaseCharge(), c.charge) << c.gauge << "/" << c.proficiency;
    EXPECT_EQ(p.gauge, c.left) << c.gauge;
    // The ticks left are 30 * left / 100 rounded down, a straight line and not the charge curve:
    // 99 leaves 29.
    EXPECT_EQ(p.gaugeTicks, c.ticks) << c.gauge;
    EXPECT_EQ(p.proficiency[0], c.proficiencyAfter) << c.gauge << "/" << c.proficiency;
    EXPECT_EQ(p.elementLevel[0], c.levelAfter) << c.gauge << "/" << c.proficiency;
    EXPECT_EQ((p.flags & kStatusChargeReleased) != 0, c.charge > 0);
  }
  CTCharStatus p(kPlayerTypeId, 0);
  Ready(p, 1);
  p.gauge = 100;
  p.proficiency[0] = 99;
  p.ReleaseCharge();
  EXPECT_EQ(p.TakeElementLevelUp(), 1);
  EXPECT_EQ(p.TakeElementLevelUp(), 0);
}

TEST_F(GaugeTest, SwitchingElements) {
  CTCharStatus p(kPlayerTypeId, 0);
  Ready(p, 3);
  p.gauge = 300;
  EXPECT_FALSE(p.ChangeElement(0, false));
  EXPECT_FALSE(p.ChangeElement(2, false));  // not learned
  EXPECT_TRUE(p.LearnElement(2));
  EXPECT_FALSE(p.LearnElement(2));
  EXPECT_TRUE(p.ChangeElement(2, false));
  // The newly learned element is at level 1, so its cap cuts 300 to 100 and the ticks follow.
  EXPECT_EQ(p.gauge, 100);
  EXPECT_EQ(p.gaugeTicks, 30);
  EXPECT_EQ(p.GetElement(), 2);
  EXPECT_TRUE(p.ChangeElement(4, true));

  // The boss of type 96 keeps one HP value per element.
  CTCharStatus boss(96, 0);
  boss.element = 0;
  boss.hp = 700;
  EXPECT_TRUE(boss.ChangeElement(5, false));
  EXPECT_EQ(boss.GetHp(), 1500);
  EXPECT_EQ(boss.maxHp, 1500);
  // Emptying element 5 and switching back stores its 0 and brings back the 700 saved for element
  // 0, so the boss lives on.
  boss.hp = 0;
  boss.ChangeElement(0, false);
  EXPECT_EQ(boss.GetHp(), 700);
  EXPECT_EQ(GetElementHp(5), 0);
  EXPECT_TRUE(boss.IsAlive());
}

}  // namespace
