// The smithy's dialogues: its goods, the menu with and without a sword and
// the sword upgrade with its forging sounds, over a real player status.
#include "facilities/CMShop5.h"

#include <random>

#include "facilities/CMShopWindow.h"
#include "tests/facilities/ShopDialogueFixture.h"

namespace {

using Smithy = shoptest::Recorded<CMShop5Screen>;

// Town 0 offers ids 69 (160) and 74 (56000).
constexpr int32_t kTown = 0;

class SmithyTest : public shoptest::ShopDialogueTest {
 protected:
  void GiveSword(int32_t level) { status.weapon = static_cast<uint8_t>(1 | level << 1); }
};

TEST_F(SmithyTest, MenuWithoutASwordHasTwoRowsAndTheSecondLeaves) {
  Smithy s(&status, kTown);
  Play(s, "");
  EXPECT_EQ(s.Choice(0)->GetRowCount(), 2);
  EXPECT_EQ(Play(s, "dc"), CMShop5Screen::kClosed);
  EXPECT_EQ(s.Lines(), (std::vector<int32_t>{0, 1}));
}

struct Upgrade {
  const char* name;
  int32_t level, money, iron;
  std::vector<int32_t> lines;
  int32_t levelAfter, moneyAfter, ironAfter;
};

TEST_F(SmithyTest, SwordUpgrade) {
  // From level 0 the next level costs 1000 money and 20 iron.
  const Upgrade cases[] = {
      {"top level", 6, 90000, 5000, {0, 1, 15}, 6, 90000, 5000},
      {"exactly enough", 0, 1000, 20, {0, 1, 9, 7}, 1, 0, 0},
      {"money and iron short", 0, 999, 19, {0, 1, 9, 16}, 0, 999, 19},
      {"money short", 0, 999, 20, {0, 1, 9, 8}, 0, 999, 20},
      {"iron short", 0, 1000, 19, {0, 1, 9, 12}, 0, 1000, 19},
  };
  for (const Upgrade& u : cases) {
    SCOPED_TRACE(u.name);
    GiveSword(u.level);
    SetMoney(u.money);
    SetIron(u.iron);
    Smithy s(&status, kTown);
    Play(s, "dc");
    // Yes, then the forging or paging through the shortage line, then no.
    int32_t r = Play(s, "c");
    if (u.level != 6) {
      Idle(s, 120);
      r = Play(s, u.levelAfter != u.level ? "dc" : "c");
    }
    EXPECT_EQ(r, CMShop5Screen::kClosed);
    EXPECT_EQ(s.Lines(), u.lines);
    EXPECT_EQ(status.GetSwordLevel(), u.levelAfter);
    EXPECT_EQ(status.GetMoney(), u.moneyAfter);
    EXPECT_EQ(status.GetIron(), u.ironAfter);
    if (u.level == 0) {
      EXPECT_EQ(s.NumberOf(9), 1000);
      EXPECT_EQ(s.second.back(), 20);
    }
  }
}

TEST_F(SmithyTest, ForgingPlaysTheHammerAtItsCounts) {
  GiveSword(2);
  SetMoney(7000);
  SetIron(100);
  Smithy s(&status, kTown);
  Play(s, "dc c");
  Idle(s, 120);
  std::vector<std::pair<int32_t, int32_t>> hammer;
  for (const auto& e : s.events)
    if (e.first == 8 || e.first == 9) hammer.push_back(e);
  const std::vector<std::pair<int32_t, int32_t>> want = {{8, 10}, {8, 15}, {8, 30}, {8, 45}, {9, 60}};
  EXPECT_EQ(hammer, want);
  EXPECT_EQ(s.Lines().back(), 7);  // anything else, once the timer fired
  EXPECT_EQ(status.GetSwordLevel(), 3);
}

TEST_F(SmithyTest, BuyingOnePiece) {
  {
    SetMoney(500);
    Smithy s(&status, kTown);
    EXPECT_EQ(Play(s, "c c c c dc"), CMShop5Screen::kClosed);
    EXPECT_EQ(s.Lines(), (std::vector<int32_t>{0, 1, 5, 6, 7}));
    EXPECT_EQ(s.NumberOf(6), 160);
    EXPECT_EQ(status.GetMoney(), 340);
    EXPECT_EQ(Held(69), 1);
  }
  {
    // A full pouch: line 14, back to the menu, nothing spent.
    for (int32_t e = 0; e < kPouchEntries; ++e) Put(e, 1, 10);
    SetMoney(500);
    Smithy s(&status, kTown);
    EXPECT_EQ(Play(s, "c c c c c x"), CMShop5Screen::kClosed);
    EXPECT_EQ(s.Lines(), (std::vector<int32_t>{0, 1, 5, 6, 14, 1}));
    EXPECT_EQ(status.GetMoney(), 500);
    EXPECT_EQ(Held(69), 0);
  }
  {
    // Too little money: line 8 and the smithy closes.
    SetMoney(100);
    for (int32_t e = 0; e < kPouchEntries; ++e) Put(e, 0, 0);
    Smithy s(&status, kTown);
    EXPECT_EQ(Play(s, "c c c c c"), CMShop5Screen::kClosed);
    EXPECT_EQ(s.Lines(), (std::vector<int32_t>{0, 1, 5, 6, 8}));
    EXPECT_EQ(status.GetMoney(), 100);
  }
}

TEST_F(SmithyTest, GoodsByTown) {
  Smithy none(&status, 5);
  EXPECT_EQ(none.Goods()[0], 0u);
  none.LayoutGoodsList();
  Idle(none, 2);
  EXPECT_EQ(none.List()->GetRowCount(), 0);
  EXPECT_EQ(none.GetTextBase(), 0);
}

TEST_F(SmithyTest, GoodsOfTownZero) {
  Smithy s(&status, kTown);
  EXPECT_EQ(s.Goods()[0], 69u);
  EXPECT_EQ(s.Goods()[1], 74u);
  EXPECT_EQ(s.Goods()[2], 0u);
  EXPECT_EQ(s.GetTextBase(), 138);
}

// Random input: money and pouch move only together, by the price said and
// one piece.
TEST_F(SmithyTest, RandomInputTradesOnlyWhatWasConfirmed) {
  const uint16_t keys[] = {0, 0, 0, kPadConfirm, kPadCancel, kPadUp, kPadDown, kPadLeft, kPadRight};
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    SetMoney(60000);
    Smithy s(&status, kTown);
    s.Open();
    for (int frame = 0; frame < 3000; ++frame) {
      const int32_t money = status.GetMoney(), pieces = Held(69) + Held(74);
      const bool open = Step(s, keys[rng() % std::size(keys)]) == CMShop5Screen::kOpen;
      if (money == status.GetMoney() && pieces == Held(69) + Held(74)) continue;
      ASSERT_EQ(Held(69) + Held(74), pieces + 1);
      ASSERT_EQ(money - status.GetMoney(), s.NumberOf(6));
      if (!open) s.Open();
    }
  }
}

}  // namespace
