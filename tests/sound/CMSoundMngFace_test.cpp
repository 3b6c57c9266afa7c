// The sound manager's face data from the event voice lists: lines of bank 0
// played over the recording back end, the lip-sync counter two steps a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundMngRig.h"
#include "sound/CMSoundMngImp.h"
#include "tools/writers/EventListWriter.h"

namespace {

class Face : public soundtest::Rig {
 protected:
  // The lists of bank 0 (EVM_01_01) and bank 1, read by the next Create.
  void WriteLists(const std::vector<writers::EventListLine>& lines, const std::string& holds = "") {
    std::string text, error;
    ASSERT_TRUE(writers::WriteEventList(lines, &text, &error)) << error;
    Write("sdata/evelist_usa.txt", std::vector<uint8_t>(text.begin(), text.end()));
    if (!holds.empty()) Write("sdata/evelist2.txt", std::vector<uint8_t>(holds.begin(), holds.end()));
  }
  // Plays a line of bank 0 and runs frames until its voice is heard.
  CMSoundMngImp* Play(int32_t line) {
    CMSoundMngImp* m = GetSoundMngImp() ? GetSoundMngImp() : Create();
    if (m->GetEventBank() != 0) {
      EXPECT_EQ(m->LoadEventBank(0), 1);
    }
    EXPECT_GE(m->PreloadEventVoice(line), 0);
    m->PlayEventVoice(line);
    for (int i = 0; i < 10 && m->GetLipSyncCounter() < 0; ++i) m->Update();
    EXPECT_EQ(m->GetLipSyncCounter(), 2) << "heard in the frame's first step";
    return m;
  }
};

const std::vector<writers::EventListLine> kLines = {
    // 0: the expression curve alone.
    {"EVM_01_01_sui", {10, 2, 20, 3, 40, 0}, {}, {}, {}, -1, 0},
    // 1: a mouth curve that goes on past its end step.
    {"EVM_01_01_yui", {}, {0, 4, 100, 5, 200, 0}, {}, {}, 30, 4},
    // 2: a mouth curve ending at step 10; its hold comes from the hold list.
    {"EVM_01_01_rii", {}, {0, 3, 10, 1, 12, 0}, {}, {}, -1, 0},
    // 3: a page mark at step 15, and a detail curve.
    {"EVM_01_01_sen", {}, {}, {0, 6, 8, 7, 500, 7, 600, 0}, {15}, -1, 0},
    // 4: a negative hold from the hold list.
    {"EVM_01_01_kai", {}, {0, 2, 6, 2, 8, 0}, {}, {}, -1, 0},
    // Bank 1.
    {"EVM_01_02_gin", {0, 9, 99, 0}, {}, {}, {}, -1, 0},
};
const char kHolds[] = "EVM_01_01_sui\r\nEVM_01_01_yui\r\nEVM_01_01_rii 20\r\nEVM_01_01_sen\r\nEVM_01_01_kai -5\r\n";

TEST_F(Face, TheExpressionCurveStopsTheCounterAtItsEnd) {
  WriteLists(kLines, kHolds);
  CMSoundMngImp* m = Play(0);
  // Counter -> value: 0 before step 10, 2 from 10, 3 at 20, where the counter stops.
  std::vector<std::pair<int32_t, int32_t>> seen;
  for (int frame = 0; frame < 14; ++frame) {
    const int32_t counter = m->GetLipSyncCounter();
    seen.push_back({counter, m->GetVoiceCurve0()});
    m->Update();
  }
  const std::vector<std::pair<int32_t, int32_t>> want = {{2, 0},  {4, 0},  {6, 0},  {8, 0},  {10, 2}, {12, 2}, {14, 2},
                                                         {16, 2}, {18, 2}, {20, 3}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(m->GetLipSyncValue(), 0) << "no mouth curve";
  EXPECT_EQ(m->GetVoiceCurve2(), 0) << "no detail curve";
}

TEST_F(Face, AMouthEndOfThirtyStopsTheCounterAtThirtyOne) {
  WriteLists(kLines, kHolds);
  CMSoundMngImp* m = Play(1);
  std::vector<int32_t> counters, mouths;
  for (int frame = 0; frame < 20; ++frame) {
    m->Update();
    counters.push_back(m->GetLipSyncCounter());
    mouths.push_back(m->GetLipSyncValue());
  }
  // The frame that reached 30 leaves the counter there; the next one's
  // first step, 31, stops it, though the curve goes on to step 100.
  EXPECT_EQ(counters[13], 30);
  EXPECT_EQ(counters[14], -1);
  EXPECT_EQ(mouths[13], 4);
  // The hold of 4 steps keeps the mouth two frames.
  EXPECT_EQ(mouths[14], 4);
  EXPECT_EQ(mouths[15], 0);
}

TEST_F(Face, AHoldOfTwentyKeepsTheLastMouthTenFrames) {
  WriteLists(kLines, kHolds);
  CMSoundMngImp* m = Play(2);
  std::vector<int32_t> mouths;
  int32_t ended = -1;
  for (int frame = 0; frame < 40; ++frame) {
    mouths.push_back(m->GetLipSyncValue());
    if (ended < 0 && m->GetLipSyncCounter() < 0) ended = frame;
    m->Update();
  }
  // Steps 2..8 show 3; the frame reaching step 10 takes 1 and ends the curve.
  ASSERT_EQ(ended, 4);
  EXPECT_EQ(std::vector<int32_t>(mouths.begin(), mouths.begin() + 4), (std::vector<int32_t>{3, 3, 3, 3}));
  // From the curve's end, ten frames of 1 (20 steps), then the line is over.
  EXPECT_EQ(std::vector<int32_t>(mouths.begin() + 4, mouths.begin() + 14), std::vector<int32_t>(10, 1));
  EXPECT_EQ(std::vector<int32_t>(mouths.begin() + 14, mouths.end()), std::vector<int32_t>(26, 0));
}

TEST_F(Face, APageMarkIsSeenOnceAndTheDetailCurveFollowsTheCounter) {
  WriteLists(kLines, kHolds);
  CMSoundMngImp* m = Play(3);
  std::vector<int32_t> marked;
  for (int frame = 0; frame < 12; ++frame) {
    if (m->IsVoiceFrameMarked()) marked.push_back(m->GetLipSyncCounter());
    EXPECT_EQ(m->GetVoiceCurve2(), m->GetLipSyncCounter() < 8 ? 6 : 7) << m->GetLipSyncCounter();
    m->Update();
  }
  EXPECT_EQ(marked, (std::vector<int32_t>{14})) << "the mark 15 at counter 14 (and 15, between frames)";
}

TEST_F(Face, SpeakersByLineOfTheOpenBankAndANegativeHoldHoldsNothing) {
  WriteLists(kLines, kHolds);
  CMSoundMngImp* m = Create();
  EXPECT_EQ(m->GetEventLineSpeaker(0), 0) << "no bank open";
  ASSERT_EQ(m->LoadEventBank(0), 1);
  const int32_t want[] = {24, 25, 32, 108, 39};
  for (int32_t line = 0; line < 5; ++line) EXPECT_EQ(m->GetEventLineSpeaker(line), want[line]) << line;
  EXPECT_EQ(m->GetEventLineSpeaker(5), 0) << "bank 1's line is not bank 0's";
  EXPECT_EQ(m->GetEventLineSpeaker(-1), 0);
  EXPECT_EQ(m->GetEventLists().Find(1, 0)->speaker, 41);

  // Line 4's hold of -5 would never count down to 0: the line ends with its curve.
  Play(4);
  std::vector<int32_t> mouths;
  for (int frame = 0; frame < 8; ++frame) {
    mouths.push_back(m->GetLipSyncValue());
    m->Update();
  }
  EXPECT_EQ(mouths, (std::vector<int32_t>{2, 2, 2, 0, 0, 0, 0, 0}))
      << "the curve ends at step 6, giving its last value";
  EXPECT_EQ(m->GetLipSyncCounter(), -1);
  // A line the bank does not have plays with no face data.
  ASSERT_GE(m->PreloadEventVoice(7), 0);
  m->PlayEventVoice(7);
  for (int frame = 0; frame < 4; ++frame) m->Update();
  EXPECT_GE(m->GetLipSyncCounter(), 0);
  EXPECT_EQ(m->GetLipSyncValue(), 0);
  EXPECT_EQ(m->GetVoiceCurve0(), 0);
  EXPECT_FALSE(m->IsVoiceFrameMarked());
}

TEST_F(Face, WithoutTheListsEveryLookupGivesZero) {
  const char damaged[] = "EVM";  // one line id, too short to name a bank
  Write("sdata/evelist2.txt", std::vector<uint8_t>(damaged, damaged + 3));
  CMSoundMngImp* m = Play(1);
  EXPECT_TRUE(m->GetEventLists().IsEmpty());
  for (int frame = 0; frame < 4; ++frame) {
    m->Update();
    EXPECT_EQ(m->GetLipSyncValue(), 0);
    EXPECT_EQ(m->GetVoiceCurve0(), 0);
    EXPECT_EQ(m->GetVoiceCurve2(), 0);
    EXPECT_FALSE(m->IsVoiceFrameMarked());
    EXPECT_EQ(m->GetEventLineSpeaker(1), 0);
  }
  EXPECT_EQ(*GetMissingDiscFile(), '\0') << "a disc without the list is not broken";
}

}  // namespace
