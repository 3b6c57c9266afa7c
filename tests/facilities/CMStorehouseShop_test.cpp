// The storehouse counter's dialogues over a real player status and the
// storehouse singleton: money and items both ways, the expansion, the lists
// and the cursor stack, and a seeded run of random visits that must conserve
// every unit and every coin but the fees.
#include "facilities/CMStorehouseShop.h"

#include <map>
#include <random>

#include "facilities/CMShopAmountEntry.h"
#include "facilities/CMStorehouse.h"
#include "tests/facilities/ShopDialogueFixture.h"

namespace {

using Counter = shoptest::Recorded<CMStorehouseScreen>;

// One pouch entry for World to set. A mark other than 0 keeps its item out of the deposit list.
struct PouchEntry {
  int32_t entry, item, count, mark;
};
// One lot to put into the storehouse. World names no slot for it, so the storehouse picks the
// place.
struct StoreEntry {
  int32_t item, count;
};

class StorehouseShopTest : public shoptest::ShopDialogueTest {
 protected:
  void SetUp() override {
    ShopDialogueTest::SetUp();
    CMStorehouse::Create();
  }
  // The storehouse is created after the base fixture, so it is destroyed before it.
  void TearDown() override {
    CMStorehouse::Destroy();
    ShopDialogueTest::TearDown();
  }
  static CMStorehouse* Store() { return CMStorehouse::Get(); }
  // Sets the whole state a visit depends on, so that nothing of the previous case remains. The
  // storehouse is cleared and upgraded before anything goes in, since its money cap and its slots
  // grow with the level.
  void World(int32_t money, int32_t level, int32_t stored, const std::vector<PouchEntry>& pouch,
             const std::vector<StoreEntry>& kept, bool fillPouch = false) {
    // Every entry is rewritten, either emptied or filled with ten of item 1 to leave no room. The
    // entries given are then put over this.
    for (int32_t e = 0; e < kPouchEntries; ++e) Put(e, fillPouch ? 1 : 0, fillPouch ? 10 : 0);
    for (const PouchEntry& h : pouch) Put(h.entry, h.item, h.count, h.mark);
    SetMoney(money);
    Store()->Clear();
    for (int32_t i = 0; i < level; ++i) Store()->Upgrade();
    Store()->AddMoney(stored);
    for (const StoreEntry& k : kept) Store()->AddItem(k.item, k.count);
  }
  // Adds up all slots, because one item can lie in several of them, as the case with ten lots of
  // item 1 does.
  int32_t Stored(int32_t item) const {
    int32_t n = 0;
    for (int32_t s = 0; s < Store()->GetCapacity(); ++s)
      if (Store()->GetItemId(s) == item) n += Store()->GetItemCount(s);
    return n;
  }
};

TEST_F(StorehouseShopTest, DialoguesFromOpenToClose) {
  // Each row is one visit from a fresh state. In "three of five in", ddc picks the third menu
  // entry, c picks the item, uu raises the quantity from 1 to 3 and c confirms, leaving 2 held and
  // 3 kept. The last keys answer the closing questions.
  const struct Case {
    const char* name;
    int32_t money, level, stored;
    std::vector<PouchEntry> pouch;
    std::vector<StoreEntry> kept;
    bool fillPouch;
    // Here c confirms, x cancels, and u and d move up and down.
    const char* script;
    std::vector<int32_t> lines;
    int32_t moneyAfter, storedAfter, levelAfter;
    int32_t item, heldAfter, keptAfter;  // the item watched
  } cases[] = {
      {"deposit money at the cap", 500, 0, 1000, {}, {}, false, "c c dc c", {0, 1, 22, 9, 10}, 500, 1000, 0, 0, 0, 0},
      {"withdraw money with none stored", 500, 0, 0, {}, {}, false, "dc c dc c", {0, 1, 28, 9, 10}, 500, 0, 0, 0, 0,
       0},
      {"only sword and quick-slot items", 500, 0, 0, {{0, 61, 1, 0}, {1, 2, 5, 1}}, {}, false, "ddc c dc c",
       {0, 1, 8, 9, 10}, 500, 0, 0, 2, 5, 0},
      {"an empty storehouse", 500, 0, 0, {}, {}, false, "dddc c dc c", {0, 1, 20, 9, 10}, 500, 0, 0, 0, 0, 0},
      {"a single item skips the quantity", 500, 0, 0, {{0, 30, 1, 0}}, {}, false, "ddc c dc c", {0, 1, 7, 9, 10}, 500,
       0, 0, 30, 0, 1},
      {"three of five in", 500, 0, 0, {{0, 2, 5, 0}}, {}, false, "ddc c uu c dc c", {0, 1, 7, 25, 9, 10}, 500, 0, 0, 2,
       2, 3},
      {"no room in the storehouse", 500, 0, 0, {{0, 2, 1, 0}},
       {{1, 10}, {1, 10}, {1, 10}, {1, 10}, {1, 10}, {1, 10}, {1, 10}, {1, 10}, {1, 10}, {1, 10}}, false,
       "ddc c c dc c", {0, 1, 7, 22, 9, 10}, 500, 0, 0, 2, 1, 0},
      {"a single item out", 500, 0, 0, {}, {{30, 1}}, false, "dddc c dc c", {0, 1, 11, 9, 10}, 500, 0, 0, 30, 1, 0},
      {"two of three out", 500, 0, 0, {}, {{2, 3}}, false, "dddc c u c dc c", {0, 1, 11, 26, 9, 10}, 500, 0, 0, 2, 2,
       1},
      {"no room in the pouch", 500, 0, 0, {}, {{30, 1}}, true, "dddc c c dc c", {0, 1, 11, 24, 9, 10}, 500, 0, 0, 30,
       0, 1},
      {"an empty slot row does nothing", 500, 0, 0, {}, {{2, 3}}, false, "dddc d c x x c", {0, 1, 11, 1, 10}, 500, 0,
       0, 2, 0, 3},
      {"an amount of 0 moves nothing", 500, 0, 0, {}, {}, false, "c c dc c", {0, 1, 18, 9, 10}, 500, 0, 0, 0, 0, 0},
      {"three coins in", 500, 0, 0, {}, {}, false, "c uuu c dc c", {0, 1, 18, 9, 10}, 497, 3, 0, 0, 0, 0},
      {"cancelling the money entry", 500, 0, 0, {}, {}, false, "c x x c", {0, 1, 18, 1, 10}, 500, 0, 0, 0, 0, 0},
      {"two coins out", 100, 0, 50, {}, {}, false, "dc uu c dc c", {0, 1, 19, 9, 10}, 102, 48, 0, 0, 0, 0},
      {"expand at the top level", 5000, 4, 0, {}, {}, false, "ddddc c x c", {0, 1, 23, 1, 10}, 5000, 0, 4, 0, 0, 0},
      {"expand without the fee", 499, 0, 0, {}, {}, false, "ddddc c c c dc c", {0, 1, 13, 14, 15, 9, 10}, 499, 0, 0,
       0, 0, 0},
      {"expand for exactly the fee", 500, 0, 0, {}, {}, false, "ddddc c c dc c", {0, 1, 13, 14, 9, 10}, 0, 0, 1, 0, 0,
       0},
      {"no to the expansion", 500, 0, 0, {}, {}, false, "ddddc c dc dc c", {0, 1, 13, 14, 9, 10}, 500, 0, 0, 0, 0, 0},
      {"cancel in the menu", 500, 0, 0, {}, {}, false, "x c", {0, 1, 10}, 500, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World(c.money, c.level, c.stored, c.pouch, c.kept, c.fillPouch);
    // Built after World, with a new screen for each case, so no cursor or recorded line carries
    // over.
    Counter counter(&status, 0);
    // The closed state proves that the script played the dialogue to its end and did not stop
    // halfway.
    EXPECT_EQ(Play(counter, c.script), CMStorehouseScreen::kClosed);
    EXPECT_EQ(counter.Lines(), c.lines);
    EXPECT_EQ(status.GetMoney(), c.moneyAfter);
    EXPECT_EQ(Store()->GetMoney(), c.storedAfter);
    EXPECT_EQ(Store()->GetLevel(), c.levelAfter);
    // Item 0 means that the row watches no item.
    if (c.item != 0) {
      EXPECT_EQ(Held(c.item), c.heldAfter);
      EXPECT_EQ(Stored(c.item), c.keptAfter);
    }
  }
}

TEST_F(StorehouseShopTest, TheSoundsOfEachStep) {
  const struct Case {
    const char* name;
    int32_t money, level;
    std::vector<PouchEntry> pouch;
    std::vector<StoreEntry> kept;
    const char* script;
    // An event number, not a sound id: the screen base plays event 10 as sound 253.
    int32_t sound;  // the UI event the step plays
  } cases[] = {
      {"expand at the top level", 500, 4, {}, {}, "ddddc c x c", 1},
      {"an item in", 500, 0, {{0, 30, 1, 0}}, {}, "ddc c dc c", 11},
      {"an item out", 500, 0, {}, {{30, 1}}, "dddc c dc c", 12},
      {"an expansion", 500, 0, {}, {}, "ddddc c c dc c", 10},
      {"money in", 500, 0, {}, {}, "c u c dc c", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World(c.money, c.level, 0, c.pouch, c.kept);
    Counter counter(&status, 0);
    Play(counter, c.script);
    bool heard = false;
    // The visit plays other events too, so the wanted one may come anywhere among them.
    for (const auto& e : counter.events) heard |= e.first == c.sound;
    EXPECT_TRUE(heard);
  }
}

TEST_F(StorehouseShopTest, TheExpandEntryIsGreyOnlyAtTheTopLevel) {
  // Level 3 can still grow to 4, which makes it the last level where the entry is not grey.
  for (int32_t level : {0, 3, 4}) {
    World(500, level, 0, {}, {});
    Counter counter(&status, 0);
    // The empty script presses no key and just brings the counter to its menu.
    Play(counter, "");
    ASSERT_TRUE(counter.Choice(0)->IsShown());
    // Row 4 is the fifth entry, the one the scripts reach with dddd.
    const CMWindowText* expand = counter.Choice(0)->RowText(4);
    EXPECT_EQ(Red(expand), level == 4 ? 128 : 255) << level;
  }
}

TEST_F(StorehouseShopTest, TheSlotListShowsTheLevelsSlots) {
  // The slots go from 10 at level 0 to 50 at level 4. At five rows a page that makes 2 and 10
  // pages.
  for (const auto& [level, slots, pages] : {std::tuple{0, 10, 2}, std::tuple{4, 50, 10}}) {
    World(500, level, 0, {}, {{30, 1}, {2, 4}});
    Counter counter(&status, 0);
    // Builds the list directly, without playing the dialogue up to it. One idle frame then lets
    // the list window take it in.
    counter.BuildWithdrawList();
    Idle(counter, 1);
    const CMStorehouseListWindow* list = counter.SlotList();
    EXPECT_EQ(list->GetPageCount(), pages) << level;
    EXPECT_EQ(list->GetRowCount(), 5);
    // Item 30 went in first, yet item 2 is listed first, so the list does not follow the order of
    // arrival.
    EXPECT_EQ(list->EntryAt(0).item, 2u);
    EXPECT_EQ(list->EntryAt(0).count, 4);
    EXPECT_EQ(list->EntryAt(1).item, 30u);
    EXPECT_EQ(list->EntryAt(1).count, -1) << "an unstackable item shows no count";
    // The last slot is listed too although it is empty, because the list shows slots and not only
    // items.
    EXPECT_EQ(list->EntryAt(slots - 1).item, 0u);
  }
}

TEST_F(StorehouseShopTest, CancellingAQuantityReturnsToTheSameRowAndPage) {
  std::vector<PouchEntry> pouch;
  // Seven entries at five rows a page put items 17 and 18 on page 2, so row 1 there is item 18.
  for (int32_t e = 0; e < 7; ++e) pouch.push_back({e, 12 + e, 3, 0});  // stackable ids
  World(500, 0, 0, pouch, {});
  Counter counter(&status, 0);
  // After ddc opens the list, four steps down reach row 4, the fifth turns to page 2 and the sixth
  // reaches row 1. The last key opens the quantity.
  Play(counter, "ddc ddddd d c");  // page 2, row 1
  ASSERT_EQ(counter.Lines().back(), 25);
  const uint32_t cursor = counter.GetListCursor();
  EXPECT_EQ(cursor, CMShopScreen::Cursor(1, 2));
  Play(counter, "x");
  EXPECT_EQ(counter.Lines().back(), 7) << "back in the list";
  EXPECT_EQ(counter.GetListCursor(), cursor);
  // The position kept for the way back has been taken off the stack again, so nothing is left to
  // return to.
  EXPECT_TRUE(counter.HasNoEvents());
  // Works only if the cursor really came back to item 18: u raises the quantity to 2, leaving one
  // of its three in the pouch.
  Play(counter, "c u c");  // the same row, two of it
  EXPECT_EQ(Held(18), 1);
  EXPECT_EQ(Stored(18), 2);
}

TEST_F(StorehouseShopTest, TheExpansionOfferNamesTheNextLevel) {
  World(5000, 1, 0, {}, {});
  Counter counter(&status, 0);
  Play(counter, "ddddc");
  ASSERT_EQ(counter.Lines().back(), 13);
  // From level 1 the offer is for level 2: its fee of 1000, its 30 slots and its money cap of
  // 10000.
  EXPECT_EQ(counter.NumberOf(13), 1000);
  EXPECT_EQ(counter.second.back(), 30);
  EXPECT_EQ(counter.third.back(), 10000);
}

TEST_F(StorehouseShopTest, TransfersWithZeroMoveNothing) {
  World(500, 0, 100, {}, {});
  Counter counter(&status, 0);
  // Calls the transfers without any amount typed. They report false, and neither side changes.
  EXPECT_FALSE(counter.DepositMoney());
  EXPECT_FALSE(counter.WithdrawMoney());
  EXPECT_EQ(status.GetMoney(), 500);
  EXPECT_EQ(Store()->GetMoney(), 100);
}

// Random visits from random holdings: every transfer moves both sides
// together, so each item's units in pouch and storehouse and the money
// carried and stored add up as before, less only the fees of the levels
// gained.
TEST_F(StorehouseShopTest, RandomVisitsConserveUnitsAndMoney) {
  // The seed is fixed, so a round that fails can be run again.
  std::mt19937 rng(20261228);
  // Indexed by the level reached: going from 0 to 1 costs 500.
  const int32_t fees[5] = {0, 500, 1000, 2000, 4000};
  // Keys are drawn evenly from this string, so its repeats are weights. Four of the eleven are
  // confirms, which helps a visit get as far as a trade.
  const char keys[] = "ccccuuddxlr";
  int moved = 0;  // visits that changed what is stored
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::vector<PouchEntry> pouch;
    for (int32_t e = 0; e < 6; ++e) {
      const int32_t item = 1 + static_cast<int32_t>(rng() % 40);
      // An item with a stack limit of 1 comes singly; the others come as 1 to 10.
      pouch.push_back({e, item, GetItemStackLimit(item) == 1 ? 1 : 1 + static_cast<int32_t>(rng() % 10), 0});
    }
    std::vector<StoreEntry> kept;
    for (int32_t k = 0; k < 4; ++k) kept.push_back({1 + static_cast<int32_t>(rng() % 40), 1});
    // Stored money stays below 900, so it fits even the cap of 1000 at level 0.
    World(static_cast<int32_t>(rng() % 6000), static_cast<int32_t>(rng() % 5), static_cast<int32_t>(rng() % 900),
          pouch, kept);
    std::map<int32_t, int32_t> units;
    // Counted after World from what is really there, so the comparison does not rely on every lot
    // having found a place.
    for (int32_t item = 1; item <= 75; ++item) units[item] = Held(item) + Stored(item);
    const int32_t money = status.GetMoney() + Store()->GetMoney();
    const int32_t level = Store()->GetLevel();
    const int32_t storedBefore = Store()->GetMoney();
    int32_t keptBefore = 0;
    for (int32_t item = 1; item <= 75; ++item) keptBefore += Stored(item);

    Counter counter(&status, 1);
    std::string script;
    // The array ends with a null character, which the -1 keeps out of the draw.
    for (int i = 0; i < 40; ++i) script += keys[rng() % (sizeof keys - 1)];
    Play(counter, script);

    // A random script may stop in the middle of a dialogue, so the sums have to hold at any point
    // and not only after closing.
    for (int32_t item = 1; item <= 75; ++item) EXPECT_EQ(Held(item) + Stored(item), units[item]) << item;
    int32_t paid = 0;
    // Adds the fee of each level gained: going from 1 to 3 pays 1000 + 2000.
    for (int32_t l = level + 1; l <= Store()->GetLevel(); ++l) paid += fees[l];
    EXPECT_EQ(status.GetMoney() + Store()->GetMoney() + paid, money);
    EXPECT_LE(Store()->GetMoney(), Store()->GetMoneyCap());
    EXPECT_LE(status.GetMoney(), kMaxMoney);
    int32_t keptAfter = 0;
    for (int32_t item = 1; item <= 75; ++item) keptAfter += Stored(item);
    if (keptAfter != keptBefore || Store()->GetMoney() != storedBefore || Store()->GetLevel() != level) ++moved;
  }
  // Without this the test would also pass if no visit ever traded, since the sums would trivially
  // match.
  EXPECT_GT(moved, 10) << "the visits should trade";
}

}  // namespace
