// The money box and the storehouse's amount entry: the digit count by the
// storehouse's cap, the digit keys with their limits, the money shown, and
// the opening and closing with their settle reports.
#include "facilities/CMShopAmountEntry.h"

#include <memory>

#include "ShopWidgetFixture.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMStorehouse.h"
#include "rules/CTCharStatus.h"
#include "rules/CTPossessions.h"

namespace {

// Tests the amount entry by tapping pad keys at it and reading back its digits, its money results
// and its panel. World sets the three inputs the limits come from: carried money, storehouse level
// and stored money. Open then runs the entry until it accepts keys, and Keys types into it. The
// inventory, the storehouse singleton and the entry are shared by these steps, so World has to
// come before Open. The opening and closing test steps the updates itself instead, because it
// checks what each one returns.
class AmountEntryTest : public shoptest::ShopWidgetTest {
 protected:
  void SetUp() override {
    ShopWidgetTest::SetUp();
    CMStorehouse::Create();
    entry = std::make_unique<CMShopAmountEntry>(&inventory);  // after the sprite manager
  }
  // Undoes SetUp in reverse. The entry is released by hand because a fixture's members outlive
  // TearDown, and it would otherwise be destroyed after the storehouse and the base fixture were
  // gone.
  void TearDown() override {
    entry.reset();
    CMStorehouse::Destroy();
    ShopWidgetTest::TearDown();
  }
  // Carried money, the storehouse's level and stored money.
  void World(int32_t carried, int32_t level, int32_t stored) {
    // AddMoney takes a change, not a balance, so the difference is added. Going from 3000 to 50
    // adds -2950, which lets a loop call World again for its next case.
    status.GetPossessions()->AddMoney(carried - status.GetMoney());
    CMStorehouse* s = CMStorehouse::Get();
    s->Clear();
    // The levels are counted up from a cleared storehouse and come before the money, since the cap
    // grows with the level: 5000 would not fit under the 1000 of level 0.
    for (int32_t i = 0; i < level; ++i) s->Upgrade();
    s->AddMoney(stored);
  }
  // Opens the entry in a mode and runs it until it settles open.
  void Open(int32_t mode) {
    entry->SetVisible(true);
    entry->SetMode(mode);
    entry->Begin(true);
    // The bound keeps an entry that never settles from hanging the test; the check after the loop
    // then fails instead. Opening normally takes seven updates.
    for (int32_t i = 0; i < 20 && entry->GetState() != CMShopAmountEntry::kOpen; ++i) Frame(*entry);
    ASSERT_EQ(entry->GetState(), CMShopAmountEntry::kOpen);
    ASSERT_TRUE(entry->IsEditing());
    // Drops the sounds made while opening, so a test counts only those of its own keys.
    TakeSounds();
  }
  void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) Tap(*entry, k);
  }

  // Members are built in this order, and the inventory takes the addresses of the status and the
  // prices, so those two must stay above it.
  CTCharStatus status{kPlayerTypeId, 0};
  CMShopPriceTable prices;
  CMShopInventory inventory{&status, &prices};
  std::unique_ptr<CMShopAmountEntry> entry;
};

// Level 0 holds 1000 and so needs four digits; levels 2 and 3 need five. The digit cursor counts
// from 1 at the units and stops at both ends.
TEST_F(AmountEntryTest, DigitCountFollowsTheStorehouseCap) {
  struct Case {
    int32_t level, digits;
  } cases[] = {{0, 4}, {2, 5}, {3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    World(1000, c.level, 0);
    Open(CMShopAmountEntry::kDeposit);
    EXPECT_EQ(entry->GetDigitCount(), c.digits);
    Keys({kPadLeft, kPadLeft, kPadLeft, kPadLeft, kPadLeft});
    EXPECT_EQ(entry->GetDigitCursor(), c.digits);
    // Only a press that moves the cursor sounds. From digit 1, four digits allow three moves and
    // five allow four, so the rest of the five presses stay silent.
    EXPECT_EQ(TakeSounds().size(), static_cast<size_t>(c.digits - 1));
    Keys({kPadRight, kPadRight, kPadRight, kPadRight, kPadRight});
    EXPECT_EQ(entry->GetDigitCursor(), 1);
  }
}

TEST_F(AmountEntryTest, DownOnAZeroDigitBorrowsFromTheHigherDigits) {
  World(100, 3, 5000);
  Open(CMShopAmountEntry::kWithdraw);
  // With an amount of 0 there is no higher digit to borrow from, so the key changes nothing and
  // makes no sound.
  Keys({kPadDown});
  EXPECT_EQ(entry->GetAmount(), 0);
  EXPECT_TRUE(TakeSounds().empty());
  Keys({kPadLeft, kPadLeft, kPadLeft, kPadUp});  // thousands digit
  ASSERT_EQ(entry->GetAmount(), 1000);
  // The step takes 10 from the whole amount: 1000 - 10 = 990, so the thousands fall to 0 while the
  // hundreds and tens become 9.
  Keys({kPadRight, kPadRight, kPadDown});  // tens digit
  EXPECT_EQ(entry->GetAmount(), 990);
  EXPECT_EQ(entry->GetDigit(1), 0);
  EXPECT_EQ(entry->GetDigit(2), 9);
  EXPECT_EQ(entry->GetDigit(3), 9);
  // Level 3 has five digits; a position above them reads 0.
  EXPECT_EQ(entry->GetDigit(6), 0);
  EXPECT_EQ(entry->GetStoredAfter(), 5000 - 990);
  EXPECT_EQ(entry->GetResultMoney(), 100 + 990);
}

// A deposit is limited by the smaller of the money carried and the free room, a withdrawal by the
// smaller of the money stored and the room left under the carried cap. For example 1000 - 940 =
// 60, and 90000 - 89500 = 500.
TEST_F(AmountEntryTest, UpStopsAtWhatTheMoneyAllows) {
  struct Case {
    const char* what;
    int32_t mode, carried, level, stored, limit;
  } cases[] = {
      {"deposit: the free room", CMShopAmountEntry::kDeposit, 3000, 0, 940, 60},
      {"deposit: the money carried", CMShopAmountEntry::kDeposit, 50, 3, 0, 50},
      {"withdraw: the money stored", CMShopAmountEntry::kWithdraw, 0, 3, 700, 700},
      {"withdraw: the carried cap", CMShopAmountEntry::kWithdraw, 89500, 3, 5000, 500},
      {"withdraw at the carried cap", CMShopAmountEntry::kWithdraw, 90000, 3, 5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World(c.carried, c.level, c.stored);
    Open(c.mode);
    // A step of 1000 exceeds every limit in the table. It must land on the limit and not be
    // refused, because the three single steps that follow could never reach 50 alone.
    Keys({kPadLeft, kPadLeft, kPadLeft, kPadUp, kPadUp});
    Keys({kPadRight, kPadRight, kPadRight, kPadUp, kPadUp, kPadUp});
    EXPECT_EQ(entry->GetAmount(), c.limit);
    EXPECT_LE(entry->GetResultMoney(), kMaxMoney);
    EXPECT_GE(entry->GetResultMoney(), 0);
    EXPECT_LE(entry->GetStoredAfter(), CMStorehouse::Get()->GetMoneyCap());
    EXPECT_GE(entry->GetStoredAfter(), 0);
  }
}

TEST_F(AmountEntryTest, OtherModesShowTheMoneyCarried) {
  World(4321, 3, 5000);
  Open(CMShopAmountEntry::kWithdraw);
  Keys({kPadUp, kPadUp});
  EXPECT_EQ(entry->GetResultMoney(), 4323);
  // The two coins typed above count only in the withdraw mode: 4321 + 2 = 4323 there, but plain
  // 4321 in these modes.
  for (int32_t mode : {CMShopAmountEntry::kMoney, CMShopAmountEntry::kMoneyAndIron, CMShopAmountEntry::kMoneyAndStored}) {
    entry->SetMode(mode);
    Frame(*entry);
    EXPECT_EQ(entry->GetResultMoney(), 4321) << mode;
    EXPECT_EQ(Label(entry->Panel()->Text(0)), "131.4") << mode;
  }
  // Money only: a box of one line, the second-line pieces hidden.
  entry->SetMode(CMShopAmountEntry::kMoney);
  Frame(*entry);
  EXPECT_TRUE(entry->Panel()->Sprite(0)->flags & kSpriteVisible);
  EXPECT_FALSE(entry->Panel()->Sprite(4)->flags & kSpriteVisible);
  EXPECT_FALSE(entry->Panel()->Sprite(12)->flags & kSpriteVisible);
  EXPECT_EQ(Label(entry->Panel()->Text(3)), "");
  // The same entry goes from one line back to two, so what the money mode blanked has to return.
  entry->SetMode(CMShopAmountEntry::kMoneyAndIron);
  Frame(*entry);
  EXPECT_EQ(Label(entry->Panel()->Text(3)), "131.10");
  EXPECT_EQ(entry->Panel()->Sprite(8)->height, 20);
}

TEST_F(AmountEntryTest, OpeningAndClosingSettleWithTheirReports) {
  World(1000, 3, 0);
  entry->SetVisible(true);
  entry->SetMode(CMShopAmountEntry::kDeposit);
  entry->Begin(true);
  std::vector<int32_t> results;
  // Starts below any real progress, so the first comparison holds.
  float lastProgress = -1;
  bool grew = true;
  // One update more than settling needs, so the final 0 proves that the report is given once and
  // not on every later frame.
  for (int32_t i = 0; i < 8; ++i) {
    Pad(0);
    results.push_back(entry->Update());
    grew &= entry->Panel()->Progress() >= lastProgress;
    lastProgress = entry->Panel()->Progress();
  }
  EXPECT_TRUE(grew);
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 3, 0}));
  EXPECT_EQ(entry->GetState(), CMShopAmountEntry::kOpen);
  EXPECT_TRUE(entry->IsEditing());
  EXPECT_EQ(entry->Panel()->Progress(), 1.0f);
  EXPECT_TRUE(entry->Panel()->Sprite(22)->flags & kSpriteVisible);  // the digit cursor
  EXPECT_EQ(Label(entry->Panel()->Text(5)), "131.12");

  // Editing ends and the digit cursor hides at once, before any update has run.
  entry->Begin(false);
  EXPECT_FALSE(entry->IsEditing());
  EXPECT_FALSE(entry->Panel()->Sprite(22)->flags & kSpriteVisible);
  results.clear();
  bool settledSeen = false;
  for (int32_t i = 0; i < 8; ++i) {
    Pad(0);
    results.push_back(entry->Update());
    // The settled flag holds only for a while: it must be seen during the closing and be gone
    // again after the last update.
    settledSeen |= entry->IsSettled();
  }
  EXPECT_TRUE(settledSeen);
  EXPECT_FALSE(entry->IsSettled());
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 2, 0}));
  EXPECT_EQ(entry->GetState(), CMShopAmountEntry::kClosed);
  EXPECT_EQ(entry->Panel()->Progress(), 0.0f);
  EXPECT_FALSE(entry->Panel()->Sprite(12)->flags & kSpriteVisible);
  // Keys do nothing once closed.
  Keys({kPadUp});
  EXPECT_EQ(entry->GetAmount(), 0);
}

TEST_F(AmountEntryTest, TheDigitCursorStandsOverItsDigit) {
  World(1000, 3, 0);
  entry->SetPosition(284, 60);
  Open(CMShopAmountEntry::kDeposit);
  const CMSprite2D* corner = entry->Panel()->Sprite(22);
  // The cells are 12 wide and run from the highest digit to the units. With five digits the units
  // stand in cell 4, at 284 + 93 + 48 = 425; one step left gives 413.
  EXPECT_EQ(corner->x, 284 + 93 + 12 * 4);
  EXPECT_EQ(corner->y, 60 + 28);
  Keys({kPadLeft});
  EXPECT_EQ(corner->x, 284 + 93 + 12 * 3);
  const CMSprite2D* left = entry->Panel()->Sprite(30);
  EXPECT_EQ(left->x, 284 - 25);
  Frame(*entry, kPadLeft);
  Frame(*entry, 0);
  EXPECT_EQ(entry->GetDigitCursor(), 3);
}

}  // namespace
