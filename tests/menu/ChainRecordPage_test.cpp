// The chain record page: the stamps it shows, storing and loading free-form
// arrangements through the save block, its hold after a confirm and its
// column-wrapping cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TechniqueFixture.h"
#include "core/CMSystemConfig.h"
#include "menu/CMChainRecordPage.h"
#include "platform/Rtc.h"
#include "ui/CMWindowText.h"

namespace {

using namespace techmenu;

// The index past the fifty ordinary chains 0 to 49. The tests edit its working arrangement through
// GetSpecialChainCopy(0), while its learned steps are read and written under this index.
constexpr int32_t kFreeChain = 50;  // the first free-form chain

CMChainRecordPage* Records() { return static_cast<CMChainRecordPage*>(CMMenuPage::Find(15)); }

// Copies the widget's 16-bit text unit by unit up to the terminator, so a wide full stop can be
// told from a plain one. A null window or one without a rep gives an empty string. The cast is
// unchecked, so pass text widgets only.
std::u16string Raw(const CMWindow* w) {
  if (!w || !w->GetRep()) return {};
  const uint16_t* p = static_cast<const CMTextRep*>(w->GetRep())->GetString().GetText();
  std::u16string out;
  for (; p && *p; ++p) out += static_cast<char16_t>(*p);
  return out;
}

class ChainRecordTest : public menutest::TechniqueTest {
 protected:
  void SetUp() override {
    TechniqueTest::SetUp();
    LearnFilled(0);
    Learn(kFreeChain);
  }
  // The fixed clock and the host language outlive a test, so both are put back here. The clock
  // stays fixed at noon rather than running on.
  void TearDown() override {
    static const rtc::DateTime kNoon = {2026, 6, 1, 12, 0, 0, 0};
    rtc::SetFixedTime(&kNoon);
    CMSystemConfig::SetHostLanguage(-1);
    TechniqueTest::TearDown();
  }
  // Opens group 5 and gives the record page the focus in a mode.
  void OpenRecords(int32_t mode) {
    // The chain must be selected before the focus and the mode change, and the frames let the page
    // settle before a test reads it. This skips the pad route through the free-form commands,
    // which the last test walks.
    Open();
    Shared().sel.chain = kFreeChain;
    CMMenuMng::SetFocus(15);
    CMMenuMng::SetMode(mode);
    Frames(10);
  }
  static std::string Date(int32_t s) { return Label(Records()->widgets[CMChainRecordPage::kDates + s]); }
  static std::string Time(int32_t s) { return Label(Records()->widgets[CMChainRecordPage::kTimes + s]); }
};

TEST_F(ChainRecordTest, StoringStampsTheSlotAndTheSaveBlockKeepsIt) {
  OpenRecords(kRecordStore);
  EXPECT_EQ(Date(6), "----.--.--");
  EXPECT_EQ(Time(6), "--:--:--");

  uint8_t* steps = GetSpecialChainCopy(0);
  const uint8_t arrangement[10] = {1, 31, 255, 61, 0, 0, 0, 0, 0, 0};
  std::memcpy(steps, arrangement, 10);
  static const rtc::DateTime kWhen = {2008, 3, 15, 21, 4, 9, 0};
  rtc::SetFixedTime(&kWhen);
  for (int i = 0; i < 6; ++i) Press(kDown);  // 0 -> 1 .. 4 -> 0 -> 1
  Press(kRight);                             // 1 -> 6
  ASSERT_EQ(Records()->cursor, 6);
  Press(kConfirm);
  EXPECT_EQ(Date(6), "2008.03.15");
  EXPECT_EQ(Time(6), "21:04:09");
  // The neighbouring slot must stay blank, which shows that only the slot under the cursor was
  // stamped.
  EXPECT_EQ(Date(5), "----.--.--");

  uint8_t records[100], stamps[40];
  ASSERT_TRUE(LoadPageRecord(records, stamps));
  // Ten slots share the block, each with 10 step bytes and a 4-byte stamp, so slot 6 starts at 60
  // in the records and at 24 in the stamps.
  EXPECT_EQ(0, std::memcmp(records + 60, arrangement, 10));
  DateStamp stamp;
  std::memcpy(&stamp, stamps + 24, 4);
  EXPECT_EQ(GetDateStampYear(&stamp), 2008u);
  EXPECT_EQ(GetDateStampSecond(&stamp), 9u);
  // And back: what the block holds comes out as it went in.
  records[0] = 7;
  // Slot 0 differs from what the block held until now, so the second load can match only if this
  // store really wrote.
  ASSERT_TRUE(StorePageRecord(records, stamps));
  uint8_t again[100], againStamps[40];
  ASSERT_TRUE(LoadPageRecord(again, againStamps));
  EXPECT_EQ(0, std::memcmp(again, records, 100));
  EXPECT_EQ(0, std::memcmp(againStamps, stamps, 40));
}

TEST_F(ChainRecordTest, TheFullStopTurnsPlainOutsideTheWideLanguages) {
  struct Case {
    int language;
    char16_t stop;
  };
  for (const Case c : {Case{1, u'.'}, Case{5, u'.'}, Case{0, u'\xFF0E'}}) {
    CMSystemConfig::SetHostLanguage(c.language);
    OpenRecords(kRecordStore);
    static const rtc::DateTime kWhen = {2010, 1, 2, 3, 4, 5, 0};
    rtc::SetFixedTime(&kWhen);
    Press(kConfirm);
    // The year fills units 0 to 3, so unit 4 is the first full stop.
    EXPECT_EQ(Raw(Records()->widgets[CMChainRecordPage::kDates])[4], c.stop) << "language " << c.language;
    CMMenuMng::RequestGroup(0);
    Frames(12);
  }
}

TEST_F(ChainRecordTest, LoadingFillsTheLearnedStepsAndZeroesTheRest) {
  // The free-form chain has learned four steps.
  status->GetChainList()->SetLength(kSpecialCategory, 0, 4);
  Give(1);
  Give(31);
  uint8_t records[100] = {}, stamps[40] = {};
  const uint8_t stored[10] = {1, 0, 31, 2, 61, 61, 61, 0, 0, 0};
  // Offset 20 is slot 2, which two presses of Down reach from slot 0.
  std::memcpy(records + 20, stored, 10);
  ASSERT_TRUE(StorePageRecord(records, stamps));
  OpenRecords(kRecordLoad);
  Press(kDown);
  Press(kDown);
  ASSERT_EQ(Records()->cursor, 2);
  Press(kConfirm);
  const uint8_t* steps = GetSpecialChainCopy(0);
  // Within the four learned steps a stored 0 becomes 255, an open step. The 61s lie beyond the
  // length and come out as 0.
  EXPECT_EQ(std::vector<int>(steps, steps + 10), (std::vector<int>{1, 255, 31, 2, 0, 0, 0, 0, 0, 0}));
  // Technique 2 is not owned: its learned step stays open.
  std::vector<int> learned;
  for (int k = 0; k < 10; ++k) learned.push_back(Step(kFreeChain, k));
  EXPECT_EQ(learned, (std::vector<int>{1, 255, 31, 255, 255, 255, 255, 255, 255, 255}));
}

// The bytes pin the limit: 169 is kept and 170 reads as 0, as do 200 and 250. The open-step mark
// 255 lies above the limit but must survive.
TEST_F(ChainRecordTest, StepIdsNoTechniqueHasReadAsEmpty) {
  uint8_t records[100] = {}, stamps[40] = {};
  const uint8_t damaged[10] = {200, 170, 255, 169, 1, 0, 250, 0, 0, 0};
  std::memcpy(records, damaged, 10);
  ASSERT_TRUE(StorePageRecord(records, stamps));
  OpenRecords(kRecordLoad);
  const uint8_t* r = Records()->GetRecord();
  EXPECT_EQ(std::vector<int>(r, r + 10), (std::vector<int>{0, 0, 255, 169, 1, 0, 0, 0, 0, 0}));
}

TEST_F(ChainRecordTest, AConfirmHoldsThePadThenReturnsAndEmptiesTheChainsSlot) {
  GetSpecialChainCopy(0)[0] = 1;
  Give(1);
  SetStep(kFreeChain, 0, 1);
  status->SetChainSlot(2, kFreeChain);
  OpenRecords(kRecordStore);
  Frames(1, {kConfirm});
  for (int i = 0; i < 44; ++i) {
    // Down is pressed anew on every second frame, so a page that still listened would move its
    // cursor off 0.
    Frames(1, {static_cast<uint16_t>(i % 2 ? kDown : 0)});
    ASSERT_EQ(Focus(), 15) << "frame " << i;
  }
  EXPECT_EQ(Records()->cursor, 0);
  Frames(2);
  EXPECT_EQ(Focus(), 13);
  EXPECT_EQ(Mode(), kFreeCommands);
  EXPECT_EQ(status->GetChainSlotIndex(2), -1);
}

// Slots 0 to 4 and 5 to 9 are the two columns. Up from 5 gives 9, not 4, while Left and Right both
// switch column and keep the row. Each move starts where the one before it ended, so their order
// matters.
TEST_F(ChainRecordTest, TheCursorWrapsInsideEachColumn) {
  OpenRecords(kRecordLoad);
  struct Move {
    uint16_t button;
    int from, to;
  };
  const Move moves[] = {{kUp, 0, 4},   {kDown, 4, 0},  {kRight, 0, 5}, {kUp, 5, 9},
                        {kDown, 9, 5}, {kRight, 5, 0}, {kLeft, 0, 5},  {kLeft, 5, 0}};
  for (const Move& m : moves) {
    ASSERT_EQ(Records()->cursor, m.from);
    Press(m.button);
    EXPECT_EQ(Records()->cursor, m.to) << "from " << m.from;
  }
}

}  // namespace

namespace {

TEST_F(ChainRecordTest, TheFreeFormCommandsLeadToTheRecordsAndBack) {
  Open();
  // The free-form chain is the second entry, on its own list page.
  Press(kRight);
  ASSERT_EQ(Shared().sel.chain, kFreeChain);
  EXPECT_TRUE(PressLeadsTo(kSquare, 13, kFreeCommands));
  Frames(10);
  Press(kDown);
  EXPECT_TRUE(PressLeadsTo(kConfirm, 15, kRecordStore));
  Frames(10);
  Press(kConfirm);
  // Long enough to outlast the hold after the confirm; with fewer frames the focus could still be
  // on the record page.
  Frames(46);
  EXPECT_EQ(Focus(), 13);
  EXPECT_EQ(Mode(), kFreeCommands);
  // This test sets no time of its own, so it checks only that slot 0 is no longer blank.
  EXPECT_NE(Date(0), "----.--.--");
}

}  // namespace
