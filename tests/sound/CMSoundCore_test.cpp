// The sound core over the recording back end: its fixed tables, the units it
// sends, the stream's preload, the suspended console and refused files.
#include "sound/CMSoundCore.h"

#include <gtest/gtest.h>

#include <string>

#include "SoundMngRig.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzVoice.h"

namespace {

class Core : public soundtest::Rig {
 protected:
  // The rig comes first, then the core, then the recording back end with its 32 voices. TearDown
  // undoes these in reverse, so the back end closes while the core still exists.
  void SetUp() override {
    Rig::SetUp();
    core_ = std::make_unique<CMSoundCore>();
    ASSERT_EQ(wfzRecOpen(32), 1);
  }
  void TearDown() override {
    wfzRecClose();
    core_.reset();
    Rig::TearDown();
  }
  // Ends every voice and steps the library alone until instance i has
  // stopped playing; false when it never does.
  bool EndVoices(int32_t i) {
    // Flagging the voices is not enough: the sound's status changes only as the library is
    // stepped. The loop calls wfzSysUpdate itself because the core's Update would also free the
    // handle, which the callers want to see still held.
    for (int32_t v = 0; v < 32; ++v) wfzRecSetFlags(v, kWfzVoiceEnded);
    for (int step = 0; step < 30; ++step) {
      if (!(wfzSndGetStatus(core_->GetInstance(i).handle) & kWfzSndPlaying)) return true;
      wfzSysUpdate(1.0f / 30.0f);
    }
    return false;
  }
  std::unique_ptr<CMSoundCore> core_;
};

TEST_F(Core, ThirtyThirdSoundAndThirtySixthBankGiveMinusOne) {
  // The same file is loaded each time and still takes a new record, so the table fills up without
  // needing a different file per bank.
  for (int b = 0; b < CMSoundCore::kBanks; ++b) ASSERT_EQ(core_->LoadBankFile("sdata/usa/M_MAP_001.wfd", false), b);
  EXPECT_EQ(core_->LoadBankFile("sdata/usa/M_MAP_002.wfd", false), -1);
  EXPECT_EQ(core_->LoadSeBank("sdata/usa/SE_MNU1.wfd"), 0) << "the slot is taken";
  EXPECT_EQ(core_->GetSeSlotRecord(0), -1) << "but no record was free";
  // i % 4 spreads the sounds over banks 0 to 3, so bank 1 owns instances 1, 5, 9 and so on up to
  // 29. Unloading it below frees exactly those, and the next sound gets index 1 because 0 is still
  // playing.
  for (int i = 0; i < CMSoundCore::kInstances; ++i) ASSERT_EQ(core_->PlayWave(i % 4, 0), i);
  EXPECT_EQ(core_->PlayWave(5, 0), -1);
  core_->Update();
  for (int i = 0; i < CMSoundCore::kInstances; ++i) EXPECT_TRUE(core_->IsInstancePlaying(i)) << i;
  core_->UnloadBank(1);
  EXPECT_EQ(core_->FindInstance(1, -1), -1) << "unloading stops the bank's sounds";
  EXPECT_EQ(core_->PlayWave(1, 0), -1) << "a free record plays nothing";
  EXPECT_EQ(core_->PlayWave(0, 0), 1) << "the lowest free instance";
}

// A sound passes through three states here: playing, ended but with its handle kept, and freed by
// the core's Update. Only after the last can its index be given out again.
TEST_F(Core, AnEndedSoundKeepsItsHandleUntilTheNextUpdate) {
  const int32_t bank = core_->LoadBankFile("sdata/usa/M_MAP_001.wfd", false);
  const int32_t i = core_->PlayWave(bank, 0);
  ASSERT_EQ(i, 0);
  core_->Update();
  ASSERT_TRUE(core_->IsInstancePlaying(i));
  ASSERT_TRUE(EndVoices(i));
  EXPECT_FALSE(core_->IsInstancePlaying(i));
  EXPECT_NE(core_->GetInstance(i).handle, -1) << "still the caller's until the next update";
  core_->Update();
  EXPECT_EQ(core_->GetInstance(i).handle, -1);
  core_->SetInstanceVolume(i, 1.0f);  // a freed handle does nothing
  EXPECT_EQ(core_->PlayWave(bank, 0), i) << "and its index is reused";
}

// Volume is clamped to 0..1, multiplied by 128 and cut to a whole number: 0.999 gives 127.87, so
// 127. Pan is clamped to -1..1 and becomes a quarter turn at most, so -0.2 gives -0.05. Pitch has
// a floor of 0.01 but passes 2.0 unchanged.
TEST_F(Core, VolumesPansAndPitchesGoOutInTheLibrarysUnits) {
  const struct {
    float in;
    int level;
    float turn;
    float pitch;
  } cases[] = {{1.5f, 128, 0.25f, 1.5f}, {-0.2f, 0, -0.05f, 0.01f}, {2.0f, 128, 0.25f, 2.0f},
               {0.5f, 64, 0.125f, 0.5f}, {-1.0f, 0, -0.25f, 0.01f}, {0.999f, 127, 0.24975f, 0.999f}};
  for (const auto& c : cases) {
    EXPECT_EQ(CMSoundCore::VolumeLevel(c.in), c.level) << c.in;
    EXPECT_FLOAT_EQ(CMSoundCore::PanTurn(c.in), c.turn) << c.in;
    EXPECT_FLOAT_EQ(CMSoundCore::SePitch(c.in), c.pitch) << c.in;
  }
}

TEST_F(Core, StartStreamAfterPreloadResumesThePreloadedLine) {
  ASSERT_GE(core_->OpenStream("sdata/usa/EVM_01_01.wfh", "fstream/usa/EVM_01_01.wfb"), 0);
  const int32_t pre = core_->PreloadStream(5);
  ASSERT_GE(pre, 0);
  EXPECT_TRUE(wfzSndGetStatus(core_->GetInstance(pre).handle) & kWfzSndPaused);
  core_->StopStreamIfNotPreloaded();
  EXPECT_EQ(core_->FindStreamInstance(), pre) << "a preloaded line is not stopped";
  EXPECT_EQ(core_->StartStream(7), pre);
  EXPECT_EQ(core_->GetInstance(pre).sound, 5);
  EXPECT_FALSE(wfzSndGetStatus(core_->GetInstance(pre).handle) & kWfzSndPaused);
  const int32_t next = core_->StartStream(2);
  ASSERT_GE(next, 0);
  EXPECT_EQ(core_->GetInstance(next).sound, 2) << "without a preload the asked line plays";
  EXPECT_EQ(core_->FindInstance(core_->GetStreamRecord(), 5), -1) << "the old line stopped";
}

TEST_F(Core, WhileSuspendingTheLibraryIsNotSteppedButEndedSoundsAreFreed) {
  const int32_t bank = core_->LoadBankFile("sdata/usa/M_MAP_001.wfd", false);
  const int32_t i = core_->PlayWave(bank, 0);
  core_->Update();
  // The voices are ended before the suspension starts, because that takes library steps which a
  // suspended core would not make.
  ASSERT_TRUE(EndVoices(i));
  for (int32_t state : {1, 2}) {
    g_powerState.suspendState = state;
    // The count is read just before each Update, since EndVoices has stepped the library as well.
    const uint32_t steps = wfzSysGetUpdateCount();
    core_->Update();
    EXPECT_EQ(wfzSysGetUpdateCount(), steps) << state;
  }
  EXPECT_EQ(core_->GetInstance(i).handle, -1);
  // The power state is a global, so it is put back by hand; from then on one Update is again one
  // library step.
  g_powerState.suspendState = 0;
  const uint32_t steps = wfzSysGetUpdateCount();
  core_->Update();
  EXPECT_EQ(wfzSysGetUpdateCount(), steps + 1);
}

TEST_F(Core, MissingEmptyOrOversizeFilesOpenNoBank) {
  // A good stream is opened and played first, so the failed open that follows has something to
  // silence and an old header to leave behind.
  ASSERT_GE(core_->OpenStream("sdata/usa/EVM_01_01.wfh", "fstream/usa/EVM_01_01.wfb"), 0);
  ASSERT_GE(core_->StartStream(0), 0);
  // The next header is missing: no stream, and nothing plays through the
  // previous header's bytes still in the static buffer.
  EXPECT_EQ(core_->OpenStream("sdata/usa/EVM_01_02.wfh", "fstream/usa/EVM_01_02.wfb"), -1);
  EXPECT_EQ(core_->GetStreamRecord(), -1);
  EXPECT_EQ(core_->StartStream(0), -1);
  EXPECT_EQ(core_->PreloadStream(0), -1);
  // A sound of -1 matches any sound of the record, so this finds nothing only if the earlier
  // stream was stopped too.
  EXPECT_EQ(core_->FindInstance(0, -1), -1) << "silence";
  Write("sdata/usa/EMPTY.wfh", {});
  std::vector<uint8_t> big = soundtest::Bank(-1, 0);
  // The file starts as a built bank and is one byte over the limit, so it tests the size check at
  // its very edge.
  big.resize(CMSoundCore::kStreamHeaderSize + 1);
  Write("sdata/usa/BIG.wfh", big);
  EXPECT_EQ(core_->OpenStream("sdata/usa/EMPTY.wfh", "fstream/usa/EVM_01_01.wfb"), -1);
  EXPECT_EQ(core_->OpenStream("sdata/usa/BIG.wfh", "fstream/usa/EVM_01_01.wfb"), -1);
  EXPECT_EQ(core_->LoadBankFile("sdata/usa/NONE.wfd", false), -1);
  // A body path that cannot be held whole is refused, not cut short.
  const std::string longBody = "fstream/usa/" + std::string(300, 'B') + ".wfb";
  EXPECT_EQ(core_->OpenStream("sdata/usa/EVM_01_01.wfh", longBody.c_str()), -1);
  EXPECT_EQ(core_->GetStreamRecord(), -1);
  // A refused open or load must also give back its record; one kept by each failure would slowly
  // use up the table.
  for (int r = 0; r < CMSoundCore::kBanks; ++r) EXPECT_EQ(core_->GetBankRecord(r).res, -1) << r;
}

}  // namespace
