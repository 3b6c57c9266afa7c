// The inn's dialogues over a real player status: the rest behind its fade,
// music fade and jingle, and the refreshments with their effects.
#include "facilities/CMShop4.h"

#include "core/CMCallLog.h"
#include "facilities/CMShopWindow.h"
#include "tests/common/SoundMngFake.h"
#include "tests/facilities/ShopDialogueFixture.h"
#include "tests/flow/FieldGameDouble.h"

namespace {

using Inn = shoptest::Recorded<CMShop4Screen>;

// The field game process as far as the inn reaches it: told to forget its
// area music.
class FieldGameFake final : public FieldGameDouble {
 public:
  // Only notes the argument, so a test can check how often the reset came and whether it was
  // forced.
  void ResetMusicMode(uint8_t force) override { resets.push_back(force); }
  int32_t GetMovieNumber() override { return 0; }

  std::vector<int32_t> resets;
};

class InnTest : public shoptest::ShopDialogueTest {
 protected:
  // The inn finds the field game through its instance pointer and plays through the shared sound
  // manager, so both are pointed at this fixture's members once the base is ready.
  void SetUp() override {
    ShopDialogueTest::SetUp();
    COFieldGameProc::SetInstance(&field);
    Sound()->log = &sounds;
  }
  // Both members die with the fixture, so the pointers to them are cleared first; a later test
  // would otherwise reach destroyed objects.
  void TearDown() override {
    Sound()->log = nullptr;
    COFieldGameProc::SetInstance(nullptr);
    ShopDialogueTest::TearDown();
  }
  FieldGameFake field;
  CMCallLog sounds;
};

// Records the table entry each bought refreshment applies and the fader
// modes asked for.
class RecordedInn final : public Inn {
 public:
  using Inn::Inn;
  // Notes the entry and then passes the call on, so the status still changes as in a real visit.
  void ApplySelected() override {
    applied.push_back(GetRefreshmentEntry(GetListIndex()));
    Inn::ApplySelected();
  }
  // Keeps the order of the requests, then lets the real fader run, as the rest waits for it.
  void SetFadeMode(int32_t mode) override {
    fades.push_back(mode);
    Inn::SetFadeMode(mode);
  }
  std::vector<int32_t> applied, fades;
};

TEST_F(InnTest, RestingWithExactlyThePriceFillsHpBehindTheBlackScreen) {
  SetMoney(80);  // region 0's rest
  status.hp = 1;
  RecordedInn inn(&status, 0);
  Play(inn, "c c");  // rest, yes
  ASSERT_EQ(inn.Lines(), (std::vector<int32_t>{0, 1, 2, 3}));
  // The price is taken as soon as yes is confirmed, while HP waits until the announcement has been
  // paged.
  EXPECT_EQ(status.GetMoney(), 0);
  EXPECT_EQ(status.hp, 1) << "nothing before the line is paged through";
  // Empties the log so that the music fade found later must have started after the announcement.
  sounds.Take();
  Step(inn, kPadCancel);
  Idle(inn, 40);
  EXPECT_EQ(inn.GetFadeState(), 0) << "cancel during the announcement does nothing";
  EXPECT_TRUE(inn.fades.empty());
  Step(inn, kPadConfirm);
  // -1 means not seen yet; both keep the first frame on which their event shows.
  int32_t frames = 0, covered = -1, jingle = -1;
  // Calls UpdateShop directly to count each frame until closing; the limit stops a rest that never
  // ends.
  while (inn.UpdateShop() != CMShop4Screen::kClosed && frames < 400) {
    Pad(0);
    ++frames;
    if (covered < 0 && inn.GetFadeState() == 1) covered = frames;
    for (const auto& e : inn.events)
      if (e.first == 6 && jingle < 0) jingle = frames;
  }
  ASSERT_LT(frames, 400);
  EXPECT_EQ(inn.fades, (std::vector<int32_t>{3})) << "to black from the current level";
  EXPECT_GE(covered, 0);
  EXPECT_EQ(inn.GetFadeState(), 1) << "the screen stays black";
  EXPECT_NE(sounds.Text().find("StartMusicFade(30,0)"), std::string::npos) << sounds.Text();
  // The frame of the jingle is only noted after its update has run, hence the tolerance of one
  // frame around 80.
  EXPECT_NEAR(frames - jingle, 80, 1) << "the wait after the jingle";
  EXPECT_EQ(status.hp, status.maxHp);
  EXPECT_EQ(field.resets, (std::vector<int32_t>{1}));
}

TEST_F(InnTest, DialoguesFromOpenToClose) {
  const struct Case {
    const char* name;
    int32_t region, money;
    const char* script;
    std::vector<int32_t> lines;
    int32_t moneyAfter;
  } cases[] = {
      {"cancel in the menu", 0, 500, "x c", {0, 1, 5}, 500},
      {"the leave row", 0, 500, "ddc c", {0, 1, 5}, 500},
      {"no to the rest", 1, 500, "c dc dc c", {0, 1, 2, 13, 5}, 500},
      {"too little to rest", 2, 119, "c c c dc c", {0, 1, 2, 4, 13, 5}, 119},
      {"cancel in the rest confirmation", 0, 500, "c x ddc c", {0, 1, 2, 1, 5}, 500},
      // The first refreshment of region 3 costs 42.
      {"a refreshment, then no more", 3, 500, "dc c c c dc dc c", {0, 1, 9, 10, 12, 13, 5}, 458},
      {"no to a refreshment never spends", 3, 500, "dc c c dc dc dc c", {0, 1, 9, 10, 12, 13, 5}, 500},
      {"unaffordable: yes goes back to the introduction", 3, 41, "dc c c c c x x ddc c",
       {0, 1, 9, 10, 14, 9, 1, 5}, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMoney(c.money);
    Inn inn(&status, c.region);
    EXPECT_EQ(Play(inn, c.script), CMShop4Screen::kClosed);
    EXPECT_EQ(inn.Lines(), c.lines);
    EXPECT_EQ(status.GetMoney(), c.moneyAfter);
  }
}

TEST_F(InnTest, TheRefreshmentsOfARegionAreItsSevenTableEntries) {
  const int32_t prices[4][7] = {{30, 60, 80, 150, 60, 30, 60},
                                {36, 72, 96, 180, 72, 36, 72},
                                {45, 90, 120, 225, 90, 45, 90},
                                {42, 84, 112, 210, 84, 42, 84}};
  const int32_t rest[4] = {80, 96, 120, 112};
  for (int32_t region = 0; region < 6; ++region) {
    SCOPED_TRACE(region);
    // Regions 4 and 5 have no rows of their own and share row 3, for the rest price as well.
    const int32_t row = region < 4 ? region : 3;
    Inn inn(&status, region);
    EXPECT_EQ(inn.GetRestPrice(), rest[row]);
    for (int32_t i = 0; i < 7; ++i) {
      // Entries count from 1 in blocks of seven: region 1 starts at 8, and the last of row 3 is 3
      // x 7 + 1 + 6 = 28.
      EXPECT_EQ(inn.GetRefreshmentEntry(i), row * 7 + 1 + i);
      EXPECT_EQ(inn.GetRefreshmentPrice(inn.GetRefreshmentEntry(i)), prices[row][i]);
    }
  }
}

TEST_F(InnTest, TheDescriptionClearsWhileTheCursorMovesAndComesBack) {
  SetMoney(500);
  Inn inn(&status, 1);
  Play(inn, "dc c");  // refreshments, the introduction paged
  ASSERT_TRUE(inn.List()->IsActive());
  ASSERT_FALSE(inn.said.empty());
  EXPECT_EQ(inn.said.back().group, 170);
  EXPECT_EQ(inn.said.back().line, 7);
  const size_t before = inn.said.size();
  Step(inn, kPadDown);  // held: moved, the description cleared
  EXPECT_EQ(inn.said.size(), before);
  Step(inn, 0);  // released: the description of row 1
  Idle(inn, 2);
  ASSERT_GT(inn.said.size(), before);
  EXPECT_EQ(inn.said.back().group, 170);
  EXPECT_EQ(inn.said.back().line, 8);
}

TEST_F(InnTest, ABoughtRefreshmentAppliesItsEntryToTheStatus) {
  // Refreshment 3 of region 2 is entry 2 x 7 + 1 + 3 = 18, the fourth of its
  // group: all HP back.
  SetMoney(500);
  status.hp = 1;
  RecordedInn inn(&status, 2);
  // Chooses refreshments, pages the introduction, goes down three rows to index 3, buys it and
  // declines everything after that.
  EXPECT_EQ(Play(inn, "dc c ddd c c dc dc c"), CMShop4Screen::kClosed);
  EXPECT_EQ(inn.applied, (std::vector<int32_t>{18}));
  // 225 is the fourth price of region 2, which leaves 275.
  EXPECT_EQ(status.GetMoney(), 500 - 225);
  EXPECT_EQ(status.hp, status.maxHp);
}

}  // namespace
