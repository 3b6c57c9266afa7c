// The menu tests' stand-in status answers as the status rules do, and the
// game's menu status reads each answer from the player's status.
#include <gtest/gtest.h>

#include "MenuStatusStandIn.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuStatus.h"
#include "rules/CTCharStatus.h"

namespace {

using menutest::MenuStatusStandIn;

TEST(MenuStatusStandIn, MainValuesCapAtTwoHundredAndALoweringKeepsOne) {
  struct Case {
    int base, buff, bonus, downStat, down, parts, want;
  } cases[] = {
      {50, 0, 0, 0, 0, 3, 50},     {50, 10, 5, 0, 0, 1, 50},    {50, 10, 5, 0, 0, 2, 15},
      {50, 10, 5, 0, 0, 3, 65},    {195, 50, 20, 0, 0, 3, 200}, {195, 50, 20, 1, 0, 3, 200},
      {80, 0, 0, 0, 30, 3, 50},    {80, 0, 0, 0, 30, 1, 80},    {80, 0, 0, 1, 30, 3, 80},
      {20, 0, 0, 0, 49, 3, 1},     {255, 0, 0, 0, 0, 1, 200},
  };
  for (const Case& c : cases) {
    MenuStatusStandIn s;
    s.base[0] = c.base, s.buff[0] = c.buff, s.accessoryBonus[0] = c.bonus;
    s.statDownStat = c.downStat, s.statDown = c.down;
    EXPECT_EQ(s.GetStat(0, c.parts), c.want) << c.base << "+" << c.buff << "+" << c.bonus << " parts " << c.parts;
  }
  MenuStatusStandIn s;
  EXPECT_EQ(s.GetStat(3, 3), 0);
}

TEST(MenuStatusStandIn, HpCountsOneWhileAnyIsLeft) {
  struct Case {
    float hp;
    int want;
  } cases[] = {{0.0f, 0}, {0.5f, 1}, {1.0f, 1}, {80.7f, 80}, {999.0f, 999}};
  for (const Case& c : cases) {
    MenuStatusStandIn s;
    s.hp = c.hp;
    EXPECT_EQ(s.GetHp(), c.want) << c.hp;
  }
}

TEST(MenuStatusStandIn, ElementChangesNeedALevelUnlessForced) {
  struct Case {
    int from, to, levelOfTo;
    bool forced, changes;
  } cases[] = {{0, 3, 1, false, true}, {0, 3, 0, false, false}, {0, 3, 0, true, true},
               {2, 2, 3, false, false}, {0, 5, 3, true, false}};
  for (const Case& c : cases) {
    MenuStatusStandIn s;
    s.element = c.from;
    if (c.to < 5) s.elementLevel[c.to] = c.levelOfTo;
    EXPECT_EQ(s.ChangeElement(c.to, c.forced), c.changes) << c.from << "->" << c.to;
    EXPECT_EQ(s.GetElement(), c.changes ? c.to : c.from);
  }
}

TEST(MenuStatusStandIn, WornItemsAnswerFromEitherSlot) {
  struct Case {
    int slot0, slot1;
    bool w54, w55, w56, w57;
  } cases[] = {{0, 0, false, false, false, false},
               {54, 0, true, false, false, false},
               {0, 55, false, true, false, false},
               {56, 57, false, false, true, true}};
  for (const Case& c : cases) {
    MenuStatusStandIn s;
    s.accessory[0] = c.slot0, s.accessory[1] = c.slot1;
    EXPECT_EQ(s.WearsItem54(), c.w54);
    EXPECT_EQ(s.WearsItem55(), c.w55);
    EXPECT_EQ(s.WearsItem56(), c.w56);
    EXPECT_EQ(s.WearsItem57(), c.w57);
  }
}

// The game's menu status over a real player status: each timed effect and
// each worn ward reaches exactly its own query.
class PlayerMenuStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    status = new CTCharStatus(kPlayerTypeId, 0);
    Player() = status;
    CMHudWorld w;
    w.playerStatus = [] { return Player(); };
    BindHudWorld(w);
  }
  void TearDown() override {
    BindHudWorld({});
    Player() = nullptr;
    delete status;
  }
  static CTCharStatus*& Player() {
    static CTCharStatus* p = nullptr;
    return p;
  }
  CTCharStatus* status = nullptr;
};

TEST_F(PlayerMenuStatusTest, TimedEffectsAndWardsMapOneToOne) {
  CMMenuStatus* m = GetMenuStatus();
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* what;
    uint16_t item17, regen, gaugeRegen;
    bool t96, t98, t100;
  } timers[] = {{"none", 0, 0, 0, false, false, false},
                {"item 17", 450, 0, 0, true, false, false},
                {"regeneration", 0, 90, 0, false, true, false},
                {"gauge regeneration", 0, 0, 30, false, false, true}};
  for (const Case& c : timers) {
    SCOPED_TRACE(c.what);
    status->item17Timer = c.item17, status->regenTimer = c.regen, status->gaugeRegenTimer = c.gaugeRegen;
    EXPECT_EQ(m->HasBuffTimer96(), c.t96);
    EXPECT_EQ(m->HasTimer98(), c.t98);
    EXPECT_EQ(m->HasTimer100(), c.t100);
  }
  for (int item = 54; item <= 57; ++item) {
    status->accessory[0] = 0, status->accessory[1] = static_cast<uint8_t>(item);
    EXPECT_EQ(m->WearsItem54(), item == 54);
    EXPECT_EQ(m->WearsItem55(), item == 55);
    EXPECT_EQ(m->WearsItem56(), item == 56);
    EXPECT_EQ(m->WearsItem57(), item == 57);
  }
}

TEST_F(PlayerMenuStatusTest, ABoundStatusTakesThePlayersPlaceUntilUnbound) {
  MenuStatusStandIn standIn;
  standIn.level = 17;
  BindMenuStatus(&standIn);
  EXPECT_EQ(GetMenuStatus()->GetLevel(), 17);
  BindMenuStatus(nullptr);
  EXPECT_EQ(GetMenuStatus()->GetLevel(), status->level);
  Player() = nullptr;
  EXPECT_EQ(GetMenuStatus(), nullptr);
}

}  // namespace
