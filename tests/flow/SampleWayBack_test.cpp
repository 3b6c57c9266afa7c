// The sample disc's road through its own scenario script as the build puts it
// on the disc: map 0's exit leads to the shore, the shore's to the element
// beast's arena, and the beast's defeat brings the hero back to map 0 with its
// flag kept. The real event manager and field game process run it; only the
// field, the map data holder and the menus are stand-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FieldPlayFixture.h"
#include "flow/CMEventScript.h"
#include "flow/CMEventTask.h"
#include "iface/CMEventFlags.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

using fieldplaytest::FieldPlayWorld;
using Line = std::pair<int32_t, int32_t>;  // a message's group and index

class SampleWayBack : public FieldPlayWorld {
 protected:
  void SetUp() override {
    FieldPlayWorld::SetUp();
    CreateSaveBlock();
    BindEventFlags(SaveBlockEventFlags());
    std::vector<uint8_t> script;
    std::string error;
    ASSERT_TRUE(writers::ReadWholeFile(VOSK_SAMPLE_FILES "/dvdtest/event.sc1", &script, &error)) << error;
    uitest::TheWorld().Write("dvdtest/event.sc1", script);
    CMEventMng::Destroy();
    events = nullptr;
    CMEventMng::Create();
    std::filesystem::remove(uitest::TheWorld().usrdir + "/dvdtest/event.sc1");
    game = new COFieldGameProcImp();
    GetEventMng()->StartScenario(0);
  }
  void TearDown() override {
    delete game;
    SetDefeatFlag(467, false);
    BindEventFlags(nullptr);
    FreeSaveBlock();
    FieldPlayWorld::TearDown();
  }
  // One step; a message the script shows is read at once (the confirm).
  void StepReading() {
    CMEventScript* script = GetEventMng()->GetScript();
    if (dynamic_cast<CMEventMessageTask*>(script->GetWaitTask())) {
      read.emplace_back(script->messageGroup, script->messageIndex - 1);
      script->SetWaitTask(nullptr);
    }
    Step(game);
  }
  // Steps until a field of `map` runs in `state`; false past `limit`.
  bool PlayOn(int32_t map, int32_t state = COFieldGameProcImp::kFreePlay, int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      StepReading();
      if (game->GetState() == state && Field() && Holder() && Holder()->GetLocation()->GetMapNumber() == map)
        return true;
    }
    return false;
  }
  // The hero steps onto the field's exit 0 (the field latches it until it goes).
  void TakeExit() {
    ASSERT_NE(Field(), nullptr);
    Field()->exitIndex = 0;
    Field()->codes.assign(100, 1);
  }
  size_t Count(const std::string& call) const {
    size_t n = 0;
    for (size_t at = log.Text().find(call); at != std::string::npos; at = log.Text().find(call, at + 1)) ++n;
    return n;
  }
  COFieldPlayStandIn* Field() { return FieldPlayStandIns().field; }
  CMMapDataHolderStandIn* Holder() { return FieldPlayStandIns().holder; }

  COFieldGameProcImp* game = nullptr;
  std::vector<Line> read;
};

TEST_F(SampleWayBack, TheBeastsDefeatBringsTheHeroBackToMapZeroWithItsFlagKept) {
  ASSERT_TRUE(PlayOn(0));
  EXPECT_EQ(read, (std::vector<Line>{{9, 0}})) << "the greeting";
  ASSERT_EQ(game->GetEntry(0).label, 11);

  TakeExit();
  ASSERT_TRUE(PlayOn(10)) << "on to the shore";
  ASSERT_EQ(game->GetEntry(0).label, 12);

  TakeExit();
  // The arena's field runs while the script waits for the beast's end.
  ASSERT_TRUE(PlayOn(29, COFieldGameProcImp::kEvent)) << "into the arena";
  EXPECT_TRUE(IsEventFlagSet(364)) << "its door open";
  EXPECT_TRUE(IsEventFlagSet(395)) << "the beast fights";
  EXPECT_FALSE(IsEventFlagSet(467));
  EXPECT_EQ(Count("map.LoadMapPack(29,0)"), 1u);

  // The fight: the field plays on while the script waits for the beast.
  const COFieldPlayStandIn* arena = Field();
  const uint32_t arenaSteps = arena->steps;
  for (int i = 0; i < 300; ++i) StepReading();
  EXPECT_EQ(Field(), arena);
  EXPECT_EQ(arena->steps, arenaSteps + 300);
  EXPECT_EQ(game->GetState(), COFieldGameProcImp::kEvent);
  EXPECT_EQ(read.size(), 1u) << "nothing said while the beast stands";

  // Its death marks the defeated placement 467 in the field's own set; taking
  // what it dropped on map 29 then sets event flag 396.
  SetDefeatFlag(467, true);
  for (int i = 0; i < 100; ++i) StepReading();
  EXPECT_EQ(Field(), arena) << "the hero takes the drop first";
  EXPECT_EQ(read.size(), 1u);
  SetEventFlagTo(396, true);
  ASSERT_TRUE(PlayOn(0)) << "back to the village";
  EXPECT_EQ(read, (std::vector<Line>{{9, 0}, {9, 5}})) << "the beast is beaten";
  EXPECT_EQ(Count("map.LoadMapPack(0,0)"), 2u) << "map 0 at its entry, as on New Game";
  EXPECT_EQ(game->GetEntry(0).label, 11) << "map 0's ways out again";

  // The new field starts with no defeated placements; the beast's defeat is
  // kept in the event flags the save holds.
  SetDefeatFlag(467, false);
  for (int i = 0; i < 300; ++i) StepReading();
  EXPECT_TRUE(IsEventFlagSet(467));
  EXPECT_TRUE(TestEventFlag(467));
  EXPECT_EQ(game->GetState(), COFieldGameProcImp::kFreePlay);
  EXPECT_EQ(Holder()->GetLocation()->GetMapNumber(), 0);
  EXPECT_EQ(read.size(), 2u);
}

}  // namespace
