// The sound manager over the recording back end: SE volumes and pitches,
// 3D placement, music slots and fades, suspension, SE groups, the face data,
// and the "VBlank" thread's fade step against the game thread.
#include "sound/CMSoundMngImp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "SoundMngRig.h"
#include "core/SoundMngLock.h"
#include "iface/COFieldProc.h"
#include "sound/wfz/WfzSnd.h"
#include "tests/common/FieldProcDouble.h"

namespace {

// Adds nothing to the rig. Each test calls Create() itself, so it can put files or settings in
// place first, and TearDown destroys the manager.
class Mng : public soundtest::Rig {};

// A field whose projection puts every point at one screen x and depth sign.
class Field final : public COQuietFieldDouble {
 public:
  // The world point is ignored, so a test chooses the pan through x and depth while the
  // coordinates it passes to PlaySe3D decide the volume alone.
  bool WorldToScreen(float, float, float, int32_t* sx, int32_t* sy, float* w) override {
    *sx = x, *sy = 0, *w = depth;
    return true;
  }
  int32_t x = 0;
  float depth = 1.0f;
};

TEST_F(Mng, SeVolumesAndPitchesByIdAndSetting) {
  CMSoundMngImp* m = Create();
  ASSERT_NE(m, nullptr);
  m->SetSeVolumeSetting(1.0f);  // the settings' own is lower
  for (int32_t id : {103, 367, 765, 780}) ASSERT_EQ(m->LoadSe(id), 1) << id;
  const int32_t half = m->PlaySe(103);
  ASSERT_GE(half, 0);
  const int32_t plain = m->PlaySe(367), low = m->PlaySe(765), high = m->PlaySe(780);
  ASSERT_GE(plain, 0);
  ASSERT_GE(low, 0);
  ASSERT_GE(high, 0);
  const CMSoundCore* core = m->GetCore();
  // 780 lies 15 ids above 765, yet both reach one sound. The 0.8 and 1.2 checked below therefore
  // come from the id and not from the bank.
  EXPECT_EQ(core->GetInstance(low).sound, core->GetInstance(high).sound) << "one bank, the same sound";
  EXPECT_NE(core->GetInstance(low).bank, -1);
  EXPECT_EQ(m->PlaySe(368 + 20), -1) << "a group not loaded";
  EXPECT_EQ(m->PlaySe(807), -1);
  EXPECT_EQ(m->PlaySe(-1), -1);
  // Full volume is sent as 128, so 64 is 103's own volume of one half. With the setting at 0.5
  // further down it becomes 0.5 * 0.5 * 128 = 32.
  EXPECT_EQ(core->GetInstance(half).sentLevel, 64);
  EXPECT_FLOAT_EQ(core->GetInstance(half).sentPitch, 1.0f) << "103 keeps its pitch";
  EXPECT_EQ(core->GetInstance(plain).sentLevel, 128);
  EXPECT_FLOAT_EQ(core->GetInstance(plain).sentPitch, 1.0f);
  EXPECT_FLOAT_EQ(core->GetInstance(low).sentPitch, 0.8f);
  EXPECT_FLOAT_EQ(core->GetInstance(high).sentPitch, 1.2f);
  // The SE setting scales every volume.
  m->SetSeVolumeSetting(0.5f);
  EXPECT_EQ(core->GetInstance(m->PlaySe(103)).sentLevel, 32);
  EXPECT_EQ(core->GetInstance(m->PlaySe(367)).sentLevel, 64);
}

TEST_F(Mng, PlaySe3DFallsLinearlyToTheRangeAndPansWithTheField) {
  CMSoundMngImp* m = Create();
  m->SetSeVolumeSetting(1.0f);
  ASSERT_EQ(m->LoadSe(367), 1);
  Field field;
  SetFieldProc(&field);
  m->SetListener(10.0f, 0.0f, 0.0f, 1.5f);
  // Only pair 1 is set here. Pair 0 keeps the range it starts with, which the cases show to be 40:
  // distance 30 gives 1 - 30/40 = 0.25.
  m->SetDistanceRange(1, 20.0f, 20.0f);
  const struct {
    float x, y, z;
    int32_t pair;
    int32_t screenX;
    float depth;
    float volume, pan;
  } cases[] = {{10, 0, 0, 0, 150, 1.0f, 1.0f, 0.5f},    {50, 0, 0, 0, 300, 1.0f, 0.0f, 1.0f},
               {10, 40, 0, 0, 600, -1.0f, 0.0f, -1.0f}, {10, 0, 30, 0, -150, 1.0f, 0.25f, -0.5f},
               {20, 0, 0, 1, -60, -1.0f, 0.5f, 0.2f},   {10, 0, 0, 1, 0, 1.0f, 1.0f, 0.0f}};
  // Distances are from the listener at x = 10, so the point at x = 20 with pair 1 gives 1 - 10/20
  // = 0.5, sent as 64. The pan is screenX / 300, held within -1 and 1, with its sign turned when
  // the depth is negative: -60 at depth -1 gives 0.2. A quarter of that pan is what reaches the
  // library.
  for (const auto& c : cases) {
    field.x = c.screenX, field.depth = c.depth;
    const int32_t h = m->PlaySe3D(367, c.pair, c.x, c.y, c.z);
    ASSERT_GE(h, 0);
    const CMSoundCore::Instance& in = m->GetCore()->GetInstance(h);
    EXPECT_EQ(in.sentLevel, static_cast<int>(c.volume * 128.0f)) << c.x << "," << c.y << "," << c.z;
    EXPECT_FLOAT_EQ(in.sentPan, c.pan * 0.25f) << c.screenX;
    m->StopSe(h);
  }
  // The field is a local of this test, so the global pointer to it is cleared before it goes out
  // of scope.
  SetFieldProc(nullptr);
  // Without a field the pan is 0; a range of 0 or a point at infinity is silence.
  m->SetDistanceRange(0, 0.0f, 0.0f);
  // The point is on the listener, so distance and range are both 0 and a plain distance / range
  // would be 0/0. The expected result is silence, not full volume.
  int32_t h = m->PlaySe3D(367, 0, 10.0f, 0.0f, 0.0f);
  EXPECT_EQ(m->GetCore()->GetInstance(h).sentLevel, 0);
  EXPECT_FLOAT_EQ(m->GetCore()->GetInstance(h).sentPan, 0.0f);
  m->SetDistanceRange(0, 40.0f, 40.0f);
  h = m->PlaySe3D(367, 0, std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
  EXPECT_EQ(m->GetCore()->GetInstance(h).sentLevel, 0);
  // NaN compares false with everything, so a range test that catches infinity can still let it
  // through. It needs its own case.
  h = m->PlaySe3D(367, 0, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
  EXPECT_EQ(m->GetCore()->GetInstance(h).sentLevel, 0);
}

TEST_F(Mng, AFadeOfThirtyBlanksToZeroStopsTheMusicAfterHalfASecond) {
  CMSoundMngImp* m = Create();
  const int32_t slot = m->LoadMusic(0);
  ASSERT_EQ(slot, 0);
  m->PlayMusic(slot);
  ASSERT_EQ(m->GetCurrentMusicSlot(), 0);
  ASSERT_GE(m->GetCore()->FindMusicInstance(), 0);
  m->SetMusicVolumeSetting(1.0f);
  m->SetMusicVolume(1.0f);
  const CMSoundCore::Instance& track = m->GetCore()->GetInstance(m->GetCore()->FindMusicInstance());
  // 0.9 * 128 is 115.2, cut to 115. Half way through the fade the level is 57.6, cut to 57, so the
  // fade scales the volume before the cut.
  EXPECT_EQ(track.sentLevel, 115) << "0.9 of full";
  m->StartMusicFade(30, 0.0f);
  // Runs blanks 1 to 29 only. The music must still be current on each of them, which pins the stop
  // to the 30th step and not one earlier.
  for (int blank = 1; blank < 30; ++blank) {
    m->UpdateMusicFade();
    ASSERT_EQ(m->GetCurrentMusicSlot(), 0) << blank;
    ASSERT_TRUE(m->IsMusicFading()) << blank;
    if (blank == 15) {
      EXPECT_EQ(track.sentLevel, 57) << "half way down";
    }
  }
  m->UpdateMusicFade();  // the 30th blank, half a second at 60 a second
  EXPECT_EQ(m->GetCurrentMusicSlot(), -1);
  EXPECT_EQ(m->GetCore()->FindMusicInstance(), -1);
  EXPECT_FALSE(m->IsMusicFading());
  // Without music a fade does not advance, and PlayMusic cancels it.
  m->StartMusicFade(2, 0.0f);
  for (int blank = 0; blank < 5; ++blank) m->UpdateMusicFade();
  EXPECT_TRUE(m->IsMusicFading());
  // The finished fade stopped the music but left its bank loaded, so the slot from the single
  // LoadMusic can be played again.
  m->PlayMusic(slot);
  EXPECT_FALSE(m->IsMusicFading());
  // Five steps are more than the two the fade asked for, so a fade that survived PlayMusic would
  // have stopped the music by now.
  for (int blank = 0; blank < 5; ++blank) m->UpdateMusicFade();
  EXPECT_EQ(m->GetCurrentMusicSlot(), 0) << "the cancelled fade stops nothing";
}

TEST_F(Mng, LoadMusicOfAHeldIndexReadsNothingAndAFifthGivesMinusOne) {
  CMSoundMngImp* m = Create();
  // Free slots are given out from the lowest, so index i lands in slot i and the later checks can
  // name slots directly.
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(m->LoadMusic(i), i);
  // The held index comes back even once its file is gone: nothing is read.
  std::filesystem::remove(usrdir_ / "sdata/usa/M_MAP_003.wfd");
  EXPECT_EQ(m->LoadMusic(2), 2);
  // The rig does write a fifth music file, so this -1 comes from the lack of a free slot and not
  // from a missing file.
  EXPECT_EQ(m->LoadMusic(4), -1) << "four slots";
  EXPECT_EQ(m->LoadMusic(44), -1);
  EXPECT_EQ(m->LoadMusic(-1), -1);
  m->UnloadMusic(1);
  EXPECT_EQ(m->LoadMusic(4), 1) << "the freed slot";
  m->UnloadMusic(-1);
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(m->GetMusicSlotIndex(s), CMSoundMngImp::kNoMusic);
  EXPECT_EQ(m->LoadMusic(2), -1) << "now it is read, and it is missing";
}

TEST_F(Mng, AfterSuspendEveryCallFails) {
  CMSoundMngImp* m = Create();
  ASSERT_EQ(m->LoadSe(367), 1);
  ASSERT_EQ(m->LoadMusic(0), 0);
  // The SE group and the music are loaded before this, so the failures below come from the
  // suspension and not from absent banks.
  m->Suspend(1);
  EXPECT_FALSE(m->IsReady());
  EXPECT_EQ(m->PlaySe(367), -1);
  EXPECT_EQ(m->PlaySe3D(367, 0, 0, 0, 0), -1);
  EXPECT_EQ(m->LoadSe(384), 0);
  EXPECT_EQ(m->LoadMusic(1), -1);
  m->PlayMusic(0);
  EXPECT_EQ(m->GetCurrentMusicSlot(), -1);
  EXPECT_EQ(m->LoadEventBank(0), 0);
  EXPECT_EQ(m->PreloadEventVoice(0), -1);
  EXPECT_FALSE(m->GetEventStreamStatusBit5());
  EXPECT_FALSE(m->IsSePlaying(0));
  // Update must return before it steps the library, so the library's own count of updates may not
  // move.
  const uint32_t steps = wfzSysGetUpdateCount();
  m->Update();
  EXPECT_EQ(wfzSysGetUpdateCount(), steps);
}

TEST_F(Mng, SeGroupsLoadOnceAndUnloadByAnyIdOfTheGroup) {
  CMSoundMngImp* m = Create();
  ASSERT_EQ(m->LoadSe(367), 1);
  // Loaded: the second load reads nothing, even with the file gone.
  std::filesystem::remove(usrdir_ / "sdata/usa/SE_MNU1.wfd");
  // The rig's bank has 17 sequences, for ids 367 to 383. This is the last id of the group, and 375
  // below is one from its middle.
  EXPECT_EQ(m->LoadSe(383), 1);
  const int32_t h = m->PlaySe(383);
  EXPECT_GE(h, 0);
  m->UnloadSeGroup(375);
  EXPECT_EQ(m->GetCore()->GetInstance(h).handle, -1) << "unloading stops its sounds";
  EXPECT_EQ(m->PlaySe(367), -1);
  // A failed load leaves the group unloaded and the core slot free.
  EXPECT_EQ(m->LoadSe(367), 1);
  EXPECT_EQ(m->PlaySe(367), -1);
  EXPECT_EQ(m->GetCore()->GetSeSlotRecord(0), -1);
  ASSERT_EQ(m->LoadSe(103), 1);
  EXPECT_GE(m->PlaySe(103), 0) << "the next group takes the freed slot and plays its own bank";
  EXPECT_EQ(m->PlaySe(367), -1) << "and the failed group plays nothing of it";
  EXPECT_EQ(m->LoadSe(807), 0);
  EXPECT_EQ(m->LoadSe(-5), 0);
}

TEST_F(Mng, LipSyncIsFiveWhileWaitingForTheVoice) {
  CMSoundMngImp* m = Create();
  // With no voice playing the three curves give their resting values, 5, 1 and 3.
  EXPECT_EQ(m->GetLipSyncValue(), 5);
  EXPECT_EQ(m->GetVoiceCurve0(), 1);
  EXPECT_EQ(m->GetVoiceCurve2(), 3);
  ASSERT_EQ(m->LoadEventBank(0), 1);
  EXPECT_EQ(m->GetEventBank(), 0);
  ASSERT_GE(m->PreloadEventVoice(3), 0);
  m->PlayEventVoice(3);
  EXPECT_EQ(m->GetLipSyncValue(), 5) << "started, not yet heard";
  m->Update();  // the library starts the voice
  m->Update();  // the manager hears it
  EXPECT_EQ(m->GetLipSyncValue(), 0) << "heard, and no curve of its own yet";
  m->UnloadEventBank();
  EXPECT_EQ(m->GetEventBank(), kNoEventBank);
  EXPECT_EQ(m->LoadEventBank(107), 0);
}

// The "VBlank" thread's fade step against the game thread's stop, unload and
// destroy/create: run under ThreadSanitizer by the sound stage.
TEST_F(Mng, FadeStepsRaceNothingOnTheGameThread) {
  Create();
  std::atomic<bool> done{false};
  std::thread vblank([&] {
    while (!done.load()) {
      // The lock covers both the check and the call. Taken for the check alone, it would let the
      // game thread destroy the manager between the two.
      std::lock_guard<std::mutex> g(GetSoundMngLock());
      if (IsSoundMngCreated()) GetSoundMng()->UpdateMusicFade();
    }
  });
  for (int round = 0; round < 10000; ++round) {
    // Fetched anew each round, because the last branch below replaces the manager and leaves an
    // older pointer dangling.
    CMSoundMngImp* m = GetSoundMngImp();
    ASSERT_NE(m, nullptr);
    const int32_t slot = m->LoadMusic(round % 2);
    m->PlayMusic(slot);
    // Lengths run from 1 to 3 steps. Only rounds divisible by 4 fade to 0, where the fade's end
    // stops the music from the other thread.
    m->StartMusicFade(1 + round % 3, round % 4 == 0 ? 0.0f : 0.5f);
    switch (round % 4) {
      case 0:
        m->Update();
        break;
      case 1:
        m->StopMusic();
        break;
      case 2:
        m->UnloadMusic(-1);
        break;
      default:
        // Rounds 3, 67, 131 and so on rebuild the manager. The other rounds of this branch do
        // nothing, so their fade is still running when the next round loads its music.
        if (round % 64 == 3) {
          wfzRecClose();
          DestroySoundMng();
          CreateSoundMng();
          wfzRecOpen(32);
        }
        break;
    }
  }
  // Set before the join, since the thread's loop ends only when it reads true.
  done = true;
  vblank.join();
}

}  // namespace
