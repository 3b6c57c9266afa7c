/*
 * Drives the music stack, the SE bank stack, the SE id list and the SE bank loader against a
 * target that writes down each call as text in place of making a sound. Take() hands over the
 * calls so far and clears them, so an expectation covers just what happened since the last Take(),
 * in order. The target's flags play a missing manager or a failing load. The target is declared
 * before the object under test because that object keeps a pointer to it. Where shutdown matters,
 * the object sits in an inner block so that its destructor has run before the calls are checked.
 */
#include "sound/CMSoundStacks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Records every call; loads hand out slots 0, 1, ... (or -1 once failLoads).
class RecordingTarget final : public CMSoundStackTarget {
 public:
  bool Exists() override { return exists; }
  // A failed load is still recorded but uses up no slot number. Numbers only count up and are not
  // reused after an unload, so a slot in the expected calls tells which load it came from.
  int32_t LoadMusic(int32_t index) override {
    if (!exists) return -1;
    Add("LoadMusic(" + std::to_string(index) + ")");
    return failLoads ? -1 : nextSlot++;
  }
  void UnloadMusic(int32_t slot) override { Add("UnloadMusic(" + std::to_string(slot) + ")"); }
  void PlayMusic(int32_t slot) override { Add("PlayMusic(" + std::to_string(slot) + ")"); }
  void StopMusic() override { Add("StopMusic()"); }
  void StartMusicFade(int32_t frames, float) override { Add("StartMusicFade(" + std::to_string(frames) + ")"); }
  void LoadSeGroup(int32_t id) override { Add("LoadSeGroup(" + std::to_string(id) + ")"); }
  void UnloadSeGroup(int32_t id) override { Add("UnloadSeGroup(" + std::to_string(id) + ")"); }
  void LoadSeGroupFromMemory(int32_t id, const void*, uint32_t size) override {
    Add("LoadSeGroupFromMemory(" + std::to_string(id) + ", " + std::to_string(size) + ")");
  }
  // Calls are kept only while exists is true, so a test can switch recording off in the middle by
  // clearing it.
  void Add(const std::string& s) {
    if (exists) calls.push_back(s);
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  bool exists = true;
  bool failLoads = false;
  int32_t nextSlot = 0;
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(CMBgmStack, PushLoadPlayPopUnloadsTheLevelAndTheLowerMusicDoesNotResume) {
  RecordingTarget t;
  CMBgmStackImp s(&t);
  s.Play(5);
  EXPECT_EQ(t.Take(), (Calls{"LoadMusic(5)", "PlayMusic(0)"}));
  EXPECT_TRUE(s.Push());
  s.Load(3);
  // Load has already put 3 in this level, so Play sends only PlayMusic. Without a Load before it,
  // as with 5 above, Play loads first.
  s.Play(3);
  EXPECT_EQ(s.GetCurrent(), 3);
  s.Pop();
  EXPECT_EQ(t.Take(), (Calls{"LoadMusic(3)", "PlayMusic(1)", "UnloadMusic(1)"}));
  EXPECT_EQ(s.GetDepth(), 0);
  EXPECT_EQ(s.GetAt(1), -1);
  EXPECT_EQ(s.GetAt(0), 5);
}

TEST(CMBgmStack, PlayOfALowerLevelsIndexDoesNotReload) {
  RecordingTarget t;
  CMBgmStackImp s(&t);
  s.Load(7);
  s.Push();
  s.Push();
  // The search covers the levels below, so level 2 stays at -1 and Play uses slot 0, which belongs
  // to level 0.
  s.Load(7);  // held below: nothing
  s.Play(7);
  EXPECT_EQ(t.Take(), (Calls{"LoadMusic(7)", "PlayMusic(0)"}));
  EXPECT_EQ(s.GetAt(2), -1);
}

TEST(CMBgmStack, PopToEmptiesTheGivenLevelAndThoseAbove) {
  RecordingTarget t;
  CMBgmStackImp s(&t);
  for (int32_t i = 0; i < 4; ++i) {
    if (i) {
      EXPECT_TRUE(s.Push());
    }
    // Levels 0 to 3 get indices 10 to 13 in slots 0 to 3. A fourth push is refused, so the stack
    // holds no more levels than the manager has music slots.
    s.Load(10 + i);
  }
  EXPECT_FALSE(s.Push());
  EXPECT_EQ(s.GetDepth(), 3);
  t.Take();
  // Unloads from the top down. Level 1 is emptied too but stays the current level, so the depth
  // ends at 1 and not at 0.
  s.PopTo(1);
  EXPECT_EQ(t.Take(), (Calls{"UnloadMusic(3)", "UnloadMusic(2)", "UnloadMusic(1)"}));
  EXPECT_EQ(s.GetDepth(), 1);
  EXPECT_EQ(s.GetAt(0), 10);
  EXPECT_EQ(s.GetAt(1), -1);
}

TEST(CMBgmStack, FadeStopAndOutOfRangeIndices) {
  RecordingTarget t;
  CMBgmStackImp s(&t);
  s.Play(40);
  s.FadeOut(30);
  // The current index goes back to 0 as soon as the fade is asked for. An empty level, in
  // contrast, reads -1.
  EXPECT_EQ(s.GetCurrent(), 0);
  // The level still holds 40 in slot 0, so playing again after the fade needs no second load.
  s.Play(40);
  s.Stop();
  EXPECT_EQ(s.GetCurrent(), 0);
  // Play ignores an index out of range and leaves the level alone, while Load with the same index,
  // further down, empties it.
  s.Play(44);
  s.Play(-1);
  EXPECT_EQ(t.Take(), (Calls{"LoadMusic(40)", "PlayMusic(0)", "StartMusicFade(30)", "PlayMusic(0)", "StopMusic()"}));
  EXPECT_EQ(s.GetAt(0), 40);  // the bank stays after fade and stop
  s.Load(44);                 // the level is emptied and stays so
  EXPECT_EQ(t.Take(), (Calls{"UnloadMusic(0)"}));
  EXPECT_EQ(s.GetAt(0), -1);
}

TEST(CMBgmStack, AFailedLoadKeepsTheIndexAndPlaysNothing) {
  RecordingTarget t;
  t.failLoads = true;
  CMBgmStackImp s(&t);
  s.Play(2);
  // The index was recorded although the load gave -1. The second Play takes it as held, so the
  // load is not tried again, and with no slot there is nothing to play.
  s.Play(2);
  EXPECT_EQ(t.Take(), (Calls{"LoadMusic(2)"}));
  EXPECT_EQ(s.GetAt(0), 2);
  EXPECT_EQ(s.GetSlotAt(0), -1);
  s.UnloadCurrent();  // no slot: nothing to unload
  EXPECT_TRUE(t.Take().empty());
}

TEST(CMBgmStack, WithNoManagerPlayRecordsTheIndexAndReturns) {
  RecordingTarget t;
  t.exists = false;
  {
    CMBgmStackImp s(&t);
    s.Play(3);
    EXPECT_EQ(s.GetAt(0), 3);
    EXPECT_EQ(s.GetSlotAt(0), -1);
    EXPECT_EQ(s.GetCurrent(), 3);
    s.Push();
    s.Pop();
    s.PopTo(0);
  }
  EXPECT_TRUE(t.calls.empty());
}

TEST(CMBgmStack, TheGameTargetWithNoManagerDoesNothing) {
  // Built without a target, so both stacks use the game's own, which has no manager behind it in
  // this test.
  CMBgmStackImp music;
  music.Play(40);
  music.FadeOut(30);
  music.PopTo(0);
  CMSeBankStackImp se;
  se.Load(367);
  se.PopTo(0);
  EXPECT_EQ(music.GetAt(0), -1);
  EXPECT_EQ(se.GetAt(0), -1);
}

TEST(CMSeBankStack, LevelsLoadUnloadAndShareAGroup) {
  RecordingTarget t;
  CMSeBankStackImp s(&t);
  s.Load(367);
  s.Load(367);  // held: nothing
  EXPECT_TRUE(s.Push());
  // The stack compares ids and not groups, so a second load goes out for a group that is already
  // there. Pop then unloads by 370 and takes the group away from the level below as well.
  s.Load(370);  // the same group as 367
  s.Pop();
  EXPECT_EQ(t.Take(), (Calls{"LoadSeGroup(367)", "LoadSeGroup(370)", "UnloadSeGroup(370)"}));
  EXPECT_EQ(s.GetAt(0), 367);  // the level still holds its id; the group is gone
  // Load empties the level before it turns down an id out of range. The -1 after it finds nothing
  // left to unload.
  s.Load(807);
  s.Load(-1);
  EXPECT_EQ(t.Take(), (Calls{"UnloadSeGroup(367)"}));
  EXPECT_EQ(s.GetAt(0), -1);
}

TEST(CMSeBankStack, PushStopsAtEightLevelsAndPopToEmptiesDownToTheLevel) {
  RecordingTarget t;
  CMSeBankStackImp s(&t);
  // Seven pushes on top of level 0 make eight levels, the most the stack takes.
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_TRUE(s.Push());
  }
  EXPECT_FALSE(s.Push());
  s.LoadAt(7, 10);
  s.LoadAt(3, 20);
  s.LoadAt(0, 30);
  t.Take();
  // Levels 4 to 6 were never filled and cause no calls. Only 7 and 3 are unloaded, the higher
  // first.
  s.PopTo(3);
  EXPECT_EQ(t.Take(), (Calls{"UnloadSeGroup(10)", "UnloadSeGroup(20)"}));
  EXPECT_EQ(s.GetDepth(), 3);
  EXPECT_EQ(s.GetAt(0), 30);
}

TEST(CMSeBankStack, WithNoManagerUnloadAtAndShutdownDoNothing) {
  RecordingTarget t;
  {
    CMSeBankStackImp s(&t);
    s.Load(5);
    t.Take();
    t.exists = false;
    // The level is emptied even with no manager to tell. The id loaded next is still held when the
    // block ends, so the destructor also meets a missing manager.
    s.UnloadCurrent();
    EXPECT_EQ(s.GetAt(0), -1);
    s.Load(6);
  }
  t.exists = true;
  EXPECT_TRUE(t.calls.empty());
}

TEST(CMSeBankList, ListsEachIdOnceAndHoldsEight) {
  RecordingTarget t;
  CMSeBankList list(&t);
  list.Init(nullptr);
  EXPECT_EQ(list.AddFromPackage(367), 1) << "absent from the packages: listed, nothing loaded";
  EXPECT_EQ(list.AddFromPackage(367), 0) << "listed already";
  // Ids 20 to 140 in steps of 20 join 367 and fill the eight places.
  for (int32_t id = 1; id < 8; ++id) {
    EXPECT_EQ(list.AddFromPackage(id * 20), 1);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(list.AddFromPackage(500), 0) << "a ninth id";
  EXPECT_EQ(list.AddFromPackage(501), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("SE id 500 not loaded"), std::string::npos) << err;
  EXPECT_EQ(err.find("SE id 501"), std::string::npos) << "said once: " << err;
  EXPECT_EQ(list.GetCount(), 8);
  EXPECT_TRUE(t.Take().empty());
  list.UnloadAll();
  // One unload goes out for each listed id, in list order, even though none of these groups was
  // loaded.
  EXPECT_EQ(t.calls.size(), 8u);
  EXPECT_EQ(t.calls.front(), "UnloadSeGroup(367)");
  EXPECT_EQ(list.GetCount(), 0);
  t.Take();
  t.exists = false;
  list.AddFromPackage(5);
  list.UnloadAll();
  EXPECT_TRUE(t.calls.empty());
}

// Without a disc every file is missing: the loader registers nothing.
TEST(CMSeBankLoader, SwitchesOnlyOnANewIdAndUnloadsTheOldGroupFirst) {
  RecordingTarget t;
  CMSeBankLoader loader(&t);
  loader.Step();
  EXPECT_EQ(loader.GetStep(), 0u) << "nothing requested";
  loader.Request(367);
  // A switch takes four steps to come back to step 0, also when the file does not open.
  for (int i = 0; i < 4; ++i) loader.Step();
  EXPECT_EQ(loader.GetStep(), 0u);
  EXPECT_EQ(loader.GetCurrent(), 367);
  EXPECT_TRUE(t.Take().empty()) << "a file that did not open registers nothing";
  loader.Request(367);
  loader.Step();
  EXPECT_EQ(loader.GetStep(), 0u) << "the same id: nothing";
  loader.Request(384);
  // The first step of a switch unloads the old group and makes the new id current, before any
  // reading. The unload is sent although 367 never registered a bank.
  loader.Step();
  EXPECT_EQ(t.Take(), (Calls{"UnloadSeGroup(367)"}));
  EXPECT_EQ(loader.GetCurrent(), 384);
  EXPECT_EQ(loader.GetStep(), 1u);
  // A request during the read waits for the next switch.
  loader.Step();
  loader.Request(390);
  loader.Step();
  loader.Step();
  EXPECT_EQ(loader.GetCurrent(), 384);
  // The four steps for 384 are over, so this one begins the switch to 390, which had been waiting
  // since the second of them.
  loader.Step();
  EXPECT_EQ(loader.GetCurrent(), 390);
  EXPECT_EQ(t.Take(), (Calls{"UnloadSeGroup(384)"}));
  t.exists = false;
  loader.Unload();
  EXPECT_EQ(loader.GetCurrent(), CMSeBankLoader::kNone);
}

}  // namespace
