// The goods shop's dialogues from opening to closing, its lists and its
// cursor stack, over a real player status and the real price table.
#include "facilities/CMGoodsShop.h"

#include <random>

#include "facilities/CMShopInventory.h"
#include "facilities/CMShopMessageWindow.h"
#include "ui/CMWindowMessage.h"
#include "facilities/CMShopSpinner.h"
#include "facilities/CMShopWindow.h"
#include "facilities/ShopParts.h"
#include "tests/facilities/ShopDialogueFixture.h"

namespace {

using shoptest::Recorded;
using Shop = Recorded<CMGoodsShopScreen>;

// Region 2's goods of set 0 start with id 2 (57 a piece); id 30 does not
// stack and fetches 450 / 2 there.
constexpr int32_t kRegion = 2;
constexpr int32_t kFirstItem = 2;
constexpr int32_t kFirstPrice = 57;

// A mark of 1 puts the entry in a quick slot, which keeps it out of the sell list.
struct PouchEntry {
  int32_t entry, item, count, mark;
};

// One visit to the shop. In the script c confirms, x cancels and u, d and r move; the lines are
// the numbers of the messages said, in order, from the greeting 0 to the farewell 8.
struct Dialogue {
  const char* name;
  int32_t money;
  std::vector<PouchEntry> pouch;
  bool fillPouch;  // every entry full of id 1 first
  const char* script;
  std::vector<int32_t> lines;
  int32_t moneyAfter;
  int32_t item, itemAfter;  // the item watched and its count afterwards
  bool tradeSound;
};

class GoodsShopTest : public shoptest::ShopDialogueTest {};

TEST_F(GoodsShopTest, DialoguesFromOpenToClose) {
  const Dialogue cases[] = {
      {"cancel in the menu", 500, {}, false, "x c", {0, 1, 8}, 500, kFirstItem, 0, false},
      {"buy three", 1000, {}, false, "c c c uu c c c dc dc c", {0, 1, 2, 26, 3, 28, 5, 6, 8}, 1000 - 3 * kFirstPrice,
       kFirstItem, 3, true},
      {"too little money", 100, {}, false, "c c c uu c c c dc dc c", {0, 1, 2, 26, 3, 7, 5, 6, 8}, 100, kFirstItem, 0,
       false},
      {"a full pouch", 1000, {}, true, "c c c c c c dc c", {0, 1, 2, 26, 3, 30, 6, 8}, 1000, kFirstItem, 0, false},
      {"an empty pouch", 500, {}, false, "dc c x c", {0, 1, 20, 1, 8}, 500, kFirstItem, 0, false},
      {"only unsellable and quick-slot items", 500, {{0, 33, 1, 0}, {1, 2, 5, 1}}, false, "dc c x c", {0, 1, 20, 1, 8},
       500, kFirstItem, 5, false},
      {"a single item skips the quantity", 500, {{0, 30, 1, 0}}, false, "dc c c x x x c", {0, 1, 9, 10, 1, 8}, 500, 30,
       1, false},
      {"sell one of a single item", 500, {{0, 30, 1, 0}}, false, "dc c c c c dc dc c", {0, 1, 9, 10, 28, 12, 6, 8},
       500 + 225, 30, 0, true},
      {"selling credits only up to the cap", 89990, {{0, kFirstItem, 1, 0}}, false, "dc c c c c dc dc c",
       {0, 1, 9, 10, 28, 12, 6, 8}, 90000, kFirstItem, 0, true},
  };
  for (const Dialogue& d : cases) {
    SCOPED_TRACE(d.name);
    // The status is shared by the cases, so each entry is rewritten, empty or full, before the
    // case's own entries go in; goods bought in one case would otherwise show up in the next.
    for (int32_t e = 0; e < kPouchEntries; ++e) Put(e, d.fillPouch ? 1 : 0, d.fillPouch ? 10 : 0);
    for (const PouchEntry& h : d.pouch) Put(h.entry, h.item, h.count, h.mark);
    SetMoney(d.money);
    // Throws away the sounds of the case before, so that the count of sound 254 covers this visit
    // only.
    TakeSounds();
    Shop shop(&status, 0, kRegion);
    EXPECT_EQ(Play(shop, d.script), CMGoodsShopScreen::kClosed);
    EXPECT_EQ(shop.Lines(), d.lines);
    EXPECT_EQ(status.GetMoney(), d.moneyAfter);
    EXPECT_EQ(Held(d.item), d.itemAfter);
    const std::vector<int32_t> sounds = TakeSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 254) == 1, d.tradeSound);
  }
}

TEST_F(GoodsShopTest, ConfirmationLinesShowTheTotals) {
  SetMoney(1000);
  Shop shop(&status, 0, kRegion);
  Play(shop, "c c c uu c");
  EXPECT_EQ(shop.NumberOf(3), 3 * kFirstPrice);
  // The quantity confirmed with the pad plays event 0, the trade event 7.
  Play(shop, "c");
  // With fewer than two events the unsigned size() - 2 below would wrap around and index far
  // outside the list, so the test has to stop here.
  ASSERT_GE(shop.events.size(), 2u);
  EXPECT_EQ(shop.events[shop.events.size() - 2].first, 0);
  EXPECT_EQ(shop.events.back().first, 7);
}

TEST_F(GoodsShopTest, SteppingBackRestoresQuantityThenRowAndPage) {
  SetMoney(5000);
  Shop shop(&status, 0, kRegion);
  // Page 2, row 1, quantity 3, then cancel the confirmation.
  Play(shop, "c c r d c uu c x");
  EXPECT_EQ(shop.Lines().back(), 26);
  // Cancelling the confirmation goes back one level only: the spinner is active again and still
  // holds 3.
  EXPECT_EQ(shop.GetSpinnerValue(), 3);
  EXPECT_TRUE(shop.Spinner()->IsActive());
  Play(shop, "x");
  // Cursor takes the row, counted from 0, and then the page, counted from 1: row 1 of page 2 is
  // where the item was picked.
  EXPECT_EQ(shop.GetListCursor(), CMShopScreen::Cursor(1, 2));
  EXPECT_TRUE(shop.List()->IsActive());
  EXPECT_TRUE(shop.HasNoEvents());
  // After a purchase the next one starts at the top with quantity 1.
  Play(shop, "c c c c");
  EXPECT_EQ(shop.Lines().back(), 5);
  Play(shop, "c c");
  EXPECT_EQ(shop.GetListCursor(), CMShopScreen::Cursor(0, 1));
}

TEST_F(GoodsShopTest, SingleItemConfirmationCancelsBackToTheSameRow) {
  Put(0, 1, 4);
  Put(1, 30, 1);
  Shop shop(&status, 0, kRegion);
  Play(shop, "dc c d c");
  EXPECT_EQ(shop.Lines().back(), 10);
  EXPECT_EQ(shop.NumberOf(10), 225);
  // No quantity was asked, so a single cancel has to lead straight back to the list.
  Play(shop, "x");
  EXPECT_EQ(shop.GetListCursor(), CMShopScreen::Cursor(1, 1));
  EXPECT_TRUE(shop.List()->IsActive());
}

TEST_F(GoodsShopTest, QuantityLimits) {
  SetMoney(5000);
  Put(0, 1, 4);
  Shop shop(&status, 0, kRegion);
  // Twelve ups from quantity 1 would reach 13, but buying stops at 10. Money is not what limits
  // it: 5000 would pay for 87 pieces at 57.
  Play(shop, "c c c uuuuuuuuuuuu");
  EXPECT_EQ(shop.GetSpinnerValue(), 10);
  // Back out to the menu and over to selling, where the same twelve ups stop at the 4 pieces held.
  Play(shop, "x x dc c c uuuuuuuuuuuu");
  EXPECT_EQ(shop.Lines().back(), 27);
  EXPECT_EQ(shop.GetSpinnerValue(), 4);
}

TEST_F(GoodsShopTest, ListsByTownAndPouch) {
  {
    // Town 5 offers nothing of either set.
    Shop shop(&status, 0, 5);
    // A 0 ends the list of ids, so a 0 in front means an empty list.
    EXPECT_EQ(shop.BuyList()[0], 0u);
    shop.BuildBuyListWindow();
    Idle(shop, 2);
    EXPECT_EQ(shop.List()->GetRowCount(), 0);
    EXPECT_LT(shop.List()->GetPageCount(), 2);
    EXPECT_EQ(Label(shop.List()->NameText(0)), "");
  }
  {
    // A goods set other than 0 and 1 counts as 0.
    Shop a(&status, 7, kRegion);
    EXPECT_EQ(a.GetGoodsSet(), 0);
    EXPECT_EQ(a.BuyList()[0], static_cast<uint32_t>(kFirstItem));
    EXPECT_EQ(a.GetTextBase(), 154);
  }
  {
    Shop set1(&status, 1, 4);
    EXPECT_EQ(set1.GetTextBase(), 162);
    EXPECT_GE(set1.BuyList()[0], 30u);
  }

  // Six sellable rows: id 1 stacks, the others do not.
  const int32_t ids[] = {1, 30, 31, 32, 34, 35};
  // A page holds five rows, so the six entries make two pages with 5 and 1 rows.
  for (int32_t e = 0; e < 6; ++e) Put(e, ids[e], e == 0 ? 3 : 1);
  Shop shop(&status, 0, kRegion);
  shop.BuildSellListWindow();
  Idle(shop, 2);
  shop.List()->SetVisible(true);
  Idle(shop, 2);
  EXPECT_EQ(shop.List()->GetPageCount(), 2);
  EXPECT_EQ(shop.List()->GetRowCount(), 5);
  EXPECT_EQ(Label(shop.List()->CountText(0)).empty(), false);  // id 1 stacks
  EXPECT_EQ(Label(shop.List()->CountText(1)), "");              // id 31 does not
  shop.List()->SetPage(2);
  shop.List()->MarkChanged(true);
  Idle(shop, 2);
  EXPECT_EQ(shop.List()->GetRowCount(), 1);
}

TEST_F(GoodsShopTest, OpenOnAnOpenShopDoesNothing) {
  Shop shop(&status, 0, kRegion);
  EXPECT_EQ(Idle(shop, 3), CMGoodsShopScreen::kIdle);
  shop.Open();
  Idle(shop, 40);
  const size_t said = shop.said.size();
  shop.Open();
  EXPECT_EQ(Idle(shop, 40), CMGoodsShopScreen::kOpen);
  // The second Open must be ignored entirely: no new message and no second greeting.
  EXPECT_EQ(shop.said.size(), said);
  EXPECT_EQ(shop.Lines(), (std::vector<int32_t>{0}));
}

// Random input never moves money without goods or goods without money, and
// a completed trade moves them by exactly what its confirmation said.
TEST_F(GoodsShopTest, RandomInputTradesOnlyWhatWasConfirmed) {
  // Three of the nine entries are no key, so about a third of the frames release the pad and
  // repeated keys can register as separate presses.
  const uint16_t keys[] = {0, 0, 0, kPadConfirm, kPadCancel, kPadUp, kPadDown, kPadLeft, kPadRight};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    // The generator's sequence for a given seed is fixed by the standard, so a failing seed can be
    // replayed.
    std::mt19937 rng(seed);
    for (int32_t e = 0; e < kPouchEntries; ++e) Put(e, 0, 0);
    // Ten pieces to begin with, mixing stacks with id 30, which does not stack, so random selling
    // can meet both the quantity and the direct confirmation.
    Put(0, 1, 6);
    Put(1, 30, 1);
    Put(2, 12, 3);
    SetMoney(2000);
    Shop shop(&status, 0, kRegion);
    shop.Open();
    for (int frame = 0; frame < 3000; ++frame) {
      // Money and goods are totalled before and after the step, which pins a change to the one
      // frame that caused it.
      const int32_t money = status.GetMoney();
      int32_t goods = 0;
      for (int32_t e = 0; e < kPouchEntries; ++e) goods += status.GetPouchCount(e);
      const size_t said = shop.said.size();
      const bool wasOpen = Step(shop, keys[rng() % std::size(keys)]) == CMGoodsShopScreen::kOpen;
      int32_t goodsNow = 0;
      for (int32_t e = 0; e < kPouchEntries; ++e) goodsNow += status.GetPouchCount(e);
      if (money == status.GetMoney() && goods == goodsNow) continue;
      ASSERT_NE(money, status.GetMoney());
      ASSERT_NE(goods, goodsNow);
      // The trade and its message have to fall in the same frame.
      ASSERT_GT(shop.said.size(), said);
      const int32_t count = shop.GetSpinnerValue();
      if (status.GetMoney() < money) {
        EXPECT_EQ(money - status.GetMoney(), shop.NumberOf(3));
        EXPECT_EQ(goodsNow - goods, count);
      } else {
        // A sale is credited up to the cap of 90000 only: with 89990 held, a total of 225 brings
        // in 10, while the goods still leave in full.
        EXPECT_EQ(status.GetMoney() - money, std::min(shop.NumberOf(10), 90000 - money));
        EXPECT_EQ(goods - goodsNow, count);
      }
      if (!wasOpen) shop.Open();
    }
  }
}

}  // namespace
