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
      {50, 0, 0, 0, 0, 3, 50},     {50, 10, 5, 0, 0, 1, 50},    {50, 10, 5, 0, 0, 2, 15},  {50, 10, 5, 0, 0, 3, 65},
      {195, 50, 20, 0, 0, 3, 200}, {195, 50, 20, 1, 0, 3, 200}, {80, 0, 0, 0, 30, 3, 50},  {80, 0, 0, 0, 30, 1, 80},
      {80, 0, 0, 1, 30, 3, 80},    {20, 0, 0, 0, 49, 3, 1},     {255, 0, 0, 0, 0, 1, 200},
  };
  for (const Case& c : cases) {
    MenuStatusStandIn s;
    s.base[0] = c.base, s.buff[0] = c.buff, s.accessoryBonus[0] = c.bonus;
    s.statDownStat = c.downStat, s.statDown = c.down;
    EXPECT_EQ(s.GetStat(0, c.parts), c.want) << c.base << "+" << c.buff << "+" << c.bonus << " parts " << c.parts;
  }
  // The base value defaults to 50, so a 0 here can only come from the index check.
  MenuStatusStandIn s;
  EXPECT_EQ(s.GetStat(3, 3), 0);
}

TEST(MenuStatusStandIn, HpCountsOneWhileAnyIsLeft) {
  // Fractions are cut, not rounded: 80.7 reads 80. The row with 0.5 would read 0 by that rule and
  // is raised to 1.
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
  // Every element starts at level 1, so the refusal has to write level 0 first. The last two rows
  // are refused for other reasons: the element is already set, or 5 is out of range even when
  // forced.
  struct Case {
    int from, to, levelOfTo;
    bool forced, changes;
  } cases[] = {{0, 3, 1, false, true},
               {0, 3, 0, false, false},
               {0, 3, 0, true, true},
               {2, 2, 3, false, false},
               {0, 5, 3, true, false}};
  for (const Case& c : cases) {
    MenuStatusStandIn s;
    s.element = c.from;
    // Element 5 has no level to set; writing it would run past the array.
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
    // Written straight to the fields, which is enough here because the ward queries look only at
    // the two slots.
    s.accessory[0] = c.slot0, s.accessory[1] = c.slot1;
    EXPECT_EQ(s.WearsItem54(), c.w54);
    EXPECT_EQ(s.WearsItem55(), c.w55);
    EXPECT_EQ(s.WearsItem56(), c.w56);
    EXPECT_EQ(s.WearsItem57(), c.w57);
  }
}

TEST(MenuStatusStandIn, PouchEntriesAndTheirMarks) {
  struct Case {
    const char* what;
    void (*act)(MenuStatusStandIn& s);
    int item0, count0, mark0, item1, count1, mark1;
    int quick0, quick1;  // pouch entry + 1 of quick slots 0 and 1
  } cases[] = {
      {"a slot points at a consumable", [](MenuStatusStandIn& s) { s.SetQuickSlot(1, 0); }, 3, 2, 2, 40, 1, 0, 0, 1},
      {"an accessory takes no slot", [](MenuStatusStandIn& s) { s.SetQuickSlot(0, 1); }, 3, 2, 0, 40, 1, 0, 0, 0},
      {"255 empties the slot", [](MenuStatusStandIn& s) { s.SetQuickSlot(0, 0), s.SetQuickSlot(0, 255); }, 3, 2, 0, 40,
       1, 0, 0, 0},
      {"a second slot takes the entry from the first",
       [](MenuStatusStandIn& s) { s.SetQuickSlot(0, 0), s.SetQuickSlot(1, 0); }, 3, 2, 2, 40, 1, 0, 0, 1},
      {"mark 0 empties the slot", [](MenuStatusStandIn& s) { s.SetQuickSlot(0, 0), s.SetPouchQuickMark(0, 0); }, 3, 2,
       0, 40, 1, 0, 0, 0},
      {"a swap keeps the slot on its item",
       [](MenuStatusStandIn& s) { s.SetQuickSlot(0, 0), s.SwapPouchEntries(0, 1); }, 40, 1, 0, 3, 2, 1, 2, 0},
      {"the last unit takes the item id", [](MenuStatusStandIn& s) { s.TakePouchItem(1), s.TakePouchItem(1); }, 3, 2, 0,
       0, 0, 0, 0, 0},
      {"counts stop at 10", [](MenuStatusStandIn& s) { s.SetPouchEntry(0, 3, 14); }, 3, 10, 0, 40, 1, 0, 0, 0},
      {"quick slots swap with their marks", [](MenuStatusStandIn& s) { s.SetQuickSlot(0, 0), s.SwapQuickSlots(0, 1); },
       3, 2, 2, 40, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuStatusStandIn s;
    // Item 3 lies in the range 1 to 29 that a quick slot takes, item 40 does not. Each row starts
    // again from these two entries with all quick slots empty.
    s.Put(0, 3, 2);
    s.Put(1, 40, 1);
    // In the swap row quick slot 0 goes from 1 to 2 while mark 1 moves with item 3 to entry 1. In
    // the last-unit row the second take finds nothing, and the count must stay 0 rather than fall
    // to -1.
    c.act(s);
    EXPECT_EQ(s.GetPouchItem(0), c.item0);
    EXPECT_EQ(s.GetPouchCount(0), c.count0);
    EXPECT_EQ(s.GetPouchQuickMark(0), c.mark0);
    EXPECT_EQ(s.GetPouchItem(1), c.item1);
    EXPECT_EQ(s.GetPouchCount(1), c.count1);
    EXPECT_EQ(s.GetPouchQuickMark(1), c.mark1);
    EXPECT_EQ(s.GetQuickSlotEntry(0), c.quick0);
    EXPECT_EQ(s.GetQuickSlotEntry(1), c.quick1);
  }
  MenuStatusStandIn s;
  EXPECT_FALSE(s.TakePouchItem(0));
  // The pouch has entries 0 to 29, so 30 and -1 lie just past its two ends.
  EXPECT_EQ(s.GetPouchItem(30), 0);
  EXPECT_EQ(s.GetPouchQuickMark(-1), 0);
}

TEST(MenuStatusStandIn, StackLimitsAccessoriesAndTheWeapon) {
  // Both sides of each edge are listed: 4 and 5, 11 and 12, 28 and 29. Item 29 may go on a quick
  // slot yet does not stack.
  struct Limit {
    int item, limit;
  } limits[] = {{1, 10}, {4, 10}, {5, 1}, {11, 1}, {12, 10}, {28, 10}, {29, 1}, {40, 1}, {61, 1}, {0, 1}};
  MenuStatusStandIn s;
  for (const Limit& l : limits) EXPECT_EQ(s.GetItemStackLimit(l.item), l.limit) << l.item;

  s.SetAccessory(0, 59);
  s.SetAccessory(1, 70);
  EXPECT_EQ(s.GetAccessory(0), 59);
  EXPECT_EQ(s.GetAccessory(1), 0);  // past 67
  EXPECT_EQ(s.GetAccessory(2), -1);
  EXPECT_TRUE(s.HasTimer98());
  // Slot 1 holds 0 after the refused item, so no other 59 is left to keep the timer running.
  s.SetAccessory(0, 0);
  EXPECT_FALSE(s.HasTimer98());

  s.swordLevel = 2;
  // 70 - 61 = 9. Item 61 below is no weapon item, so the form drops back to the sword level of 2.
  s.SetWeaponFromItem(70);
  EXPECT_EQ(s.GetWeaponForm(), 9);
  s.SetWeaponFromItem(61);
  EXPECT_EQ(s.GetWeaponForm(), 2);
  EXPECT_TRUE(s.equipChanged);
}

// The game's menu status over a real player status: each timed effect and
// each worn ward reaches exactly its own query.
class PlayerMenuStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    status = new CTCharStatus(kPlayerTypeId, 0);
    Player() = status;
    CMHudWorld w;
    // Reads Player() at each call, so a test can take the player away later without binding again.
    w.playerStatus = [] { return Player(); };
    BindHudWorld(w);
  }
  void TearDown() override {
    // Unbound before the delete, so the HUD world no longer leads to a freed status.
    BindHudWorld({});
    Player() = nullptr;
    delete status;
  }
  // A static rather than the fixture's member, because the callback above captures nothing and so
  // cannot reach the fixture.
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
    // One status serves all the rows, so each row writes all three timers to wipe what the row
    // before left.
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
  // TearDown deletes through the fixture's own pointer, so clearing this one does not leak the
  // status.
  Player() = nullptr;
  EXPECT_EQ(GetMenuStatus(), nullptr);
}

}  // namespace
