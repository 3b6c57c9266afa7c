// The cure's dialogues from opening to closing over a real player status,
// with the cure's draw taken from a scripted source.
#include "facilities/CMShop2.h"

#include "facilities/CMShopAmountEntry.h"
#include "facilities/CMShopWindow.h"
#include "tests/facilities/ShopDialogueFixture.h"

namespace {

using Cure = shoptest::Recorded<CMShop2Screen>;

// The number each draw returns. It is global because the source is a plain function with no object
// to read from.
uint32_t g_draw = 0;
uint32_t ScriptedDraw() { return g_draw; }

class CureTest : public shoptest::ShopDialogueTest {
 protected:
  void SetUp() override {
    ShopDialogueTest::SetUp();
    SetStatusRandomSource(ScriptedDraw);
  }
  // Takes the scripted source out again, so that tests run later do not draw from it.
  void TearDown() override {
    SetStatusRandomSource(nullptr);
    ShopDialogueTest::TearDown();
  }
  // Opens the cure (it has no greeting to page) and taps the script.
  static int32_t Run(Cure& s, const std::string& script) {
    // Forty frames let the opening finish before the first tap; keys pressed earlier could be
    // lost. Idle's result is handed to Tap as the state to start from.
    s.Open();
    return Tap(s, script, Idle(s, 40));
  }
  // Sets both the lowered stat and its amount, so that switching off leaves no trace of an earlier
  // case.
  void StatDown(bool on) {
    status.statDownStat = on ? 1 : 0;
    status.statDownAmount = on ? 5 : 0;
  }
};

// A draw cures when its remainder by 100 is below the grade's chance: for grade 1 with chance 60,
// 59 cures and 60 does not; for grade 2 with chance 20, 119 counts as 19 and cures. A failed cure
// is paid for as well: grade 2 takes 30 from 100 and leaves 70, cured or not.
TEST_F(CureTest, DialoguesFromOpenToClose) {
  // Region 0's prices: 85, 50 and 30 for grades 0, 1 and 2.
  const struct Case {
    const char* name;
    bool statDown;
    int32_t money;
    uint32_t draw;
    const char* script;
    std::vector<int32_t> lines;
    int32_t moneyAfter;
    bool cured;
  } cases[] = {
      {"nothing to cure", false, 500, 0, "c", {4}, 500, false},
      {"grade 0 with exactly its price", true, 85, 99, "c c c", {0, 5, 2}, 0, true},
      {"grade 1 below its chance", true, 50, 59, "dc c c", {0, 5, 2}, 0, true},
      {"grade 1 at its chance fails and keeps the money", true, 50, 60, "dc c x c", {0, 5, 9, 10}, 0, false},
      {"grade 2 below its chance", true, 100, 119, "ddc c c", {0, 5, 2}, 70, true},
      {"grade 2 fails, yes offers the menu again", true, 100, 20, "ddc c c x c", {0, 5, 9, 0, 10}, 70, false},
      {"grade 2 fails, no says farewell", true, 100, 20, "ddc c dc c", {0, 5, 9, 10}, 70, false},
      {"too little money", true, 84, 0, "c c c", {0, 5, 3}, 84, false},
      {"cancel in the confirmation returns to the menu", true, 500, 0, "c x x c", {0, 5, 0, 10}, 500, false},
      {"cancel in the menu", true, 500, 0, "x c", {0, 10}, 500, false},
      {"the leave row", true, 500, 0, "dddc c", {0, 10}, 500, false},
      {"no in the confirmation ends the visit", true, 500, 0, "c dc c", {0, 5, 10}, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatDown(c.statDown);
    SetMoney(c.money);
    g_draw = c.draw;
    Cure cure(&status, 0);
    EXPECT_EQ(Run(cure, c.script), CMShop2Screen::kClosed);
    EXPECT_EQ(cure.Lines(), c.lines);
    EXPECT_EQ(status.GetMoney(), c.moneyAfter);
    // The stat is whole afterwards either because the cure worked or because nothing was lowered
    // to begin with.
    EXPECT_EQ(!status.HasStatDown(), c.cured || !c.statDown);
  }
}

TEST_F(CureTest, NothingToCureShowsNeitherMenuNorMoney) {
  StatDown(false);
  Cure cure(&status, 1);
  cure.Open();
  Idle(cure, 40);
  EXPECT_FALSE(cure.Amount()->IsVisible());
  EXPECT_FALSE(cure.Choice(0)->IsShown());
  EXPECT_EQ(cure.Lines(), (std::vector<int32_t>{4}));
  EXPECT_EQ(cure.GetTextBase(), 142);
}

TEST_F(CureTest, PricesByRegionAndGrade) {
  // One row for each region, one column for each grade. The higher grades are cheaper and, as the
  // chances below show, less likely to work.
  const int32_t prices[6][3] = {{85, 50, 30}, {140, 78, 50}, {300, 195, 110}, {195, 115, 70}, {1, 1, 1}, {1, 1, 1}};
  for (int32_t region = 0; region < 6; ++region)
    for (int32_t grade = 0; grade < 3; ++grade) {
      Cure cure(&status, region);
      ASSERT_TRUE(cure.SetGrade(grade));
      EXPECT_EQ(cure.GetPrice(), prices[region][grade]) << region << " " << grade;
    }
  Cure cure(&status, 0);
  // Grade 3 does not exist: the call is refused and the grade stays at the 0 a new cure starts
  // with.
  EXPECT_FALSE(cure.SetGrade(3));
  EXPECT_EQ(cure.GetGrade(), 0);
  EXPECT_EQ(cure.GetCureChance(0), 100);
  EXPECT_EQ(cure.GetCureChance(1), 60);
  EXPECT_EQ(cure.GetCureChance(2), 20);
}

TEST_F(CureTest, TheDispatchNamesTheEventItHandedOn) {
  StatDown(true);
  SetMoney(500);
  Cure cure(&status, 0);
  cure.Open();
  const char* seen = nullptr;
  // Steps without a key until some event has been handed on, which makes the one compared the
  // first. If none comes in 40 frames, seen stays null and the comparison fails.
  for (int i = 0; i < 40 && !seen; ++i) {
    Step(cure, 0);
    seen = cure.LastEvent();
  }
  EXPECT_STREQ(seen, "endanim");
  Step(cure, kPadCancel);
  EXPECT_STREQ(cure.LastEvent(), "press btn");
}

}  // namespace
