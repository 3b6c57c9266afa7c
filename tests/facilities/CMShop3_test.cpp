// The destination service's dialogues over a real player status: the towns
// its options switch on, the price, and the town it reports.
#include "facilities/CMShop3.h"

#include "facilities/CMShopWindow.h"
#include "tests/facilities/ShopDialogueFixture.h"

namespace {

using Trip = shoptest::Recorded<CMShop3Screen>;

class TripTest : public shoptest::ShopDialogueTest {};

TEST_F(TripTest, DialoguesReportTheTownBought) {
  const struct Case {
    const char* name;
    CMShop3Options options;
    int32_t money;
    const char* script;
    std::vector<int32_t> lines;
    int32_t moneyAfter, chosen;
  } cases[] = {
      // Towns 1, 3, 4 and 5 listed: row 1 is town 3.
      {"a paid trip reports the row's town", shoptest::Towns("010111"), 500, "dc c", {0, 1, 2}, 200, 3},
      {"exactly the price", shoptest::Towns("100000"), 300, "c c", {0, 1, 2}, 0, 0},
      {"the leave row", shoptest::Towns("010111"), 500, "ddddc", {0, 1}, 500, CMShop3Screen::kNone},
      {"cancel in the menu", shoptest::Towns("111111"), 500, "x", {0, 1}, 500, CMShop3Screen::kNone},
      {"no in the confirmation", shoptest::Towns("111111"), 500, "c dc", {0, 1, 2}, 500, CMShop3Screen::kNone},
      {"too little money", shoptest::Towns("111111"), 299, "c c c", {0, 1, 2, 5}, 299, CMShop3Screen::kNone},
      {"cancel in the confirmation goes back to the menu", shoptest::Towns("110000"), 500, "dc x uc c", {0, 1, 2, 1, 2},
       200, 0},
      {"no towns: only the leave row", shoptest::Towns("000000"), 500, "c", {0, 1}, 500, CMShop3Screen::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMoney(c.money);
    Trip trip(&status, &c.options, 2);
    EXPECT_EQ(Play(trip, c.script), CMShop3Screen::kClosed);
    EXPECT_EQ(trip.Lines(), c.lines);
    EXPECT_EQ(status.GetMoney(), c.moneyAfter);
    // kNone unless a trip was paid for: a town that was picked but then refused or not affordable
    // must not be reported.
    EXPECT_EQ(trip.GetChosen(), c.chosen);
  }
}

// The towns that are on fill the rows from 0 without gaps and leave follows them, so its row
// equals the number of towns: "101001" has three, so leave is row 3 and there are 4 rows.
TEST_F(TripTest, TheMenuListsTheSwitchedTownsThenLeave) {
  const struct Case {
    CMShop3Options options;
    int32_t rows, pages, leave;
  } cases[] = {
      {shoptest::Towns("111111"), 7, 2, 6},
      {shoptest::Towns("000000"), 1, 1, 0},
      {shoptest::Towns("101001"), 4, 1, 3},
  };
  for (const Case& c : cases) {
    Trip trip(&status, &c.options, 0);
    trip.BuildMenu();
    Idle(trip, 1);
    EXPECT_EQ(trip.Choice(0)->GetPageCount(), c.pages);
    EXPECT_EQ(trip.GetLeaveRow(), c.leave);
    // Counts up to the first row that answers -1. The leave row answers kNone, which is a
    // different value, so it is counted too.
    int32_t rows = 0;
    while (trip.RowEntry(rows) != -1) ++rows;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(trip.RowEntry(c.leave), CMShop3Screen::kNone);
  }
}

TEST_F(TripTest, TheHandleReportsTheChosenEntryAndThePriceIsFlat) {
  const CMShop3Options options = shoptest::Towns("111111");
  for (int32_t region = 0; region < 6; ++region) {
    CMShop3 handle(&status, &options, region);
    EXPECT_EQ(handle.GetScreen()->GetPrice(), 300);
    // Before a choice the handle reports 6, one past the last town, so the caller can tell it from
    // towns 0 to 5.
    EXPECT_EQ(handle.GetChosenEntry(), 6);
    handle.GetScreen()->SetChosen(4);
    EXPECT_EQ(handle.GetChosenEntry(), 4);
  }
}

TEST(Shop3Options, EachSwitchHasItsOwnSetterAndGetterAndClearTurnsAllOff) {
  using Set = void (CMShop3Options::*)(uint8_t);
  using Get = uint8_t (CMShop3Options::*)() const;
  // Entry k of both tables belongs to the same town. A setter wired to the wrong switch then shows
  // up below as a 1 at another j.
  const Set sets[6] = {&CMShop3Options::SetSwitch0, &CMShop3Options::SetSwitch1, &CMShop3Options::SetSwitch2,
                       &CMShop3Options::SetSwitch3, &CMShop3Options::SetSwitch4, &CMShop3Options::SetSwitch5};
  const Get gets[6] = {&CMShop3Options::GetSwitch0, &CMShop3Options::GetSwitch1, &CMShop3Options::GetSwitch2,
                       &CMShop3Options::GetSwitch3, &CMShop3Options::GetSwitch4, &CMShop3Options::GetSwitch5};
  for (int32_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    CMShop3Options o;
    (o.*sets[k])(1);
    // Looks at all six switches, not just the one set, through the named getter and through the
    // numbered one, which have to agree.
    for (int32_t j = 0; j < 6; ++j) {
      EXPECT_EQ((o.*gets[j])(), j == k ? 1 : 0) << "switch " << j;
      EXPECT_EQ(o.GetSwitch(j), j == k ? 1 : 0) << "switch " << j << " by number";
    }
    o.Clear();
    for (int32_t j = 0; j < 6; ++j) EXPECT_EQ((o.*gets[j])(), 0);
  }
  CMShop3Options o;
  // Numbers on either side of 0 to 5 must be ignored without touching a neighbouring switch.
  o.SetSwitch(6, 1), o.SetSwitch(-1, 1);
  for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(o.GetSwitch(j), 0) << "no town outside 0..5";
  EXPECT_EQ(o.GetSwitch(6), 0);
}

}  // namespace
