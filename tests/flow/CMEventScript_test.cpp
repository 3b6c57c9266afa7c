// The event script: the trigger zones, the scene set's tear-down, the
// shared helpers and the voice face, over the recording stand-ins.
#include "flow/CMEventScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "EventFakes.h"
#include "flow/CMEventMngImp.h"
#include "flow/CMEventSceneSet.h"
#include "flow/EventIdKind.h"
#include "graphics/CMLoadMng.h"
#include "tests/common/MachineScale.h"

namespace {

const char kLabels[] =
    "10\n"
    "@6\n%n15 = %n15+1\n10\n"
    "@7\n%n16 = %n16+1\n10\n";

class EventScript : public EventWorld {
 protected:
  void SetUp() override {
    EventWorld::SetUp();
    Make(kLabels);
    Script()->CreateSceneSet();
    set = Script()->GetSceneSet();
  }
  // A sphere at the origin of radius 10 with a label.
  CTEventZoneSphere* Zone(int i, int32_t label, bool confirm) {
    auto* zone = new CTEventZoneSphere;
    // The fourth component is the radius, so z 5 is a hit and z 100 a miss.
    zone->SetPosition(VtgVector{0.0f, 0.0f, 0.0f, 10.0f});
    zone->SetLabel(static_cast<uint32_t>(label));
    zone->SetNeedsConfirm(confirm);
    // A fatal ASSERT cannot stand in a function that returns a value, so a refused slot is
    // recorded and the zone is still returned.
    EXPECT_TRUE(Script()->ReplaceZone(i, zone));
    return zone;
  }
  // The player at z, synced into the proxy, then one trigger check.
  bool StepAt(float z, bool confirm) {
    // The check works on the synced position, so the sync must come first. The update afterwards
    // runs the started label, which makes the counters current on return.
    player->position = VtgVector{0.0f, 0.0f, z, 1.0f};
    GetEventMng()->SyncPlayerPosition();
    bool started = GetEventMng()->CheckTriggers(confirm);
    GetEventMng()->Update();
    return started;
  }

  // Borrowed from the script; stale once DeleteSceneSet has run.
  CMEventSceneSet* set = nullptr;
};

TEST_F(EventScript, ATouchZoneRunsOnceAndStaysSilentOnceDisarmed) {
  CTEventZone* zone = Zone(3, 6, /*confirm=*/false);
  EXPECT_FALSE(StepAt(100.0f, false));
  EXPECT_TRUE(StepAt(5.0f, false));
  EXPECT_EQ(N(15), 1);
  // Firing sets the label to 0. That is what silences the zone for good: the last trigger is
  // forgotten further down, and stepping back in still starts nothing.
  EXPECT_EQ(zone->GetLabel(), 0u) << "disarmed";
  EXPECT_EQ(Script()->GetLastTouchTrigger(), zone);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(StepAt(5.0f, false)) << "standing in it";
  EXPECT_FALSE(StepAt(100.0f, false));
  EXPECT_EQ(Script()->GetLastTouchTrigger(), nullptr) << "forgotten after a step with no hit";
  EXPECT_FALSE(StepAt(5.0f, false)) << "the disarmed zone stays silent";
  EXPECT_EQ(N(15), 1);
}

TEST_F(EventScript, AConfirmZoneFiresOnlyWithConfirmAndTheFlagBit) {
  CTEventZone* zone = Zone(0, 7, /*confirm=*/true);
  EXPECT_FALSE(StepAt(5.0f, false));
  EXPECT_FALSE(StepAt(5.0f, true)) << "bit 0x80000 is clear";
  player->paramFlags = 0x80000u;
  EXPECT_FALSE(StepAt(5.0f, false));
  EXPECT_TRUE(StepAt(5.0f, true));
  EXPECT_EQ(N(16), 1);
  EXPECT_EQ(zone->GetLabel(), 7u) << "a confirm zone stays armed";
  // A confirm zone is not remembered as touched, so the next confirm on the same spot can fire it
  // again.
  EXPECT_EQ(Script()->GetLastTouchTrigger(), nullptr);
  EXPECT_TRUE(StepAt(5.0f, true)) << "and fires again";
  // Still 5 from the centre and so inside the sphere, which leaves the facing as the reason for
  // the refusal.
  player->position = VtgVector{0.0f, 0.0f, -5.0f, 1.0f};  // behind: the facing test fails
  GetEventMng()->SyncPlayerPosition();
  EXPECT_FALSE(GetEventMng()->CheckTriggers(true));
}

TEST_F(EventScript, WithConfirmATouchZoneTakesTheFacingTestAndTheBit) {
  Zone(1, 6, /*confirm=*/false);
  // The refused step must leave the label armed, or the next one could not count n15 to 1.
  EXPECT_FALSE(StepAt(5.0f, true)) << "skipped without bit 0x80000";
  EXPECT_EQ(N(15), 0);
  player->paramFlags = 0x80000u;
  EXPECT_TRUE(StepAt(5.0f, true));
  EXPECT_EQ(N(15), 1);
}

TEST_F(EventScript, ReplacingTheLastTouchedZoneForgetsIt) {
  Zone(2, 6, false);
  EXPECT_TRUE(StepAt(5.0f, false));
  ASSERT_NE(Script()->GetLastTouchTrigger(), nullptr);
  // The new zone may get the address of the old one. A remembered pointer would then match it and
  // keep it from firing.
  Zone(2, 6, false);
  EXPECT_EQ(Script()->GetLastTouchTrigger(), nullptr);
  EXPECT_TRUE(StepAt(5.0f, false)) << "the new zone is not taken for the old one";
  EXPECT_FALSE(Script()->ReplaceZone(16, nullptr));
}

TEST_F(EventScript, DeletingTheSceneSetForgetsTheWatchedActorsAndTheLastZone) {
  auto* mng = static_cast<CMEventMngImp*>(GetEventMng());
  CTValObjStandIn actor;
  mng->SetWatchedActor(0, &actor);
  Zone(0, 6, false);
  EXPECT_TRUE(StepAt(5.0f, false));
  uint32_t wallFlags = 3;
  // The set holds a pointer to the wall's flag word. Its tear-down clears bit 0 alone, so 3
  // becomes 2 and bit 1 stays.
  set->walls[1] = &wallFlags;
  Script()->DeleteSceneSet();
  EXPECT_EQ(wallFlags, 2u) << "the wall record is switched off";
  EXPECT_EQ(Script()->GetLastTouchTrigger(), nullptr);
  EXPECT_EQ(mng->GetWatchedActor(0), nullptr);
  actor.dead = true;
  EXPECT_FALSE(mng->CheckWatches());
}

TEST_F(EventScript, WithoutASceneSetTheWalkersDoNothing) {
  Script()->DeleteSceneSet();
  EXPECT_FALSE(StepAt(5.0f, false));
  EXPECT_FALSE(GetEventMng()->TouchCharacter(1, true));
  GetEventMng()->ShrinkSceneObjects();
  // Talking answers true even with no scene set, unlike the touch above, so true does not mean
  // that somebody was found.
  EXPECT_TRUE(GetEventMng()->TalkToObject(12));
  sound->lineSpeakers = {3};
  Script()->voiceBank = 4;
  Script()->PlayNextVoice();
  EXPECT_EQ(Script()->speaker, nullptr);
}

TEST_F(EventScript, Helpers) {
  // The rows sit on both sides of a step: 11 is chapter 1 and 12 is chapter 2, 94 is 16 and 95 is
  // 18. Values beyond the ends take the end chapters, as -5 and 300 show.
  struct {
    int32_t progress, chapter;
  } chapters[] = {{0, 1}, {11, 1}, {12, 2}, {26, 2}, {56, 6}, {94, 16}, {95, 18}, {300, 18}, {-5, 1}};
  for (auto c : chapters) {
    Script()->SetProgress(c.progress);
    EXPECT_EQ(Script()->GetChapter(), c.chapter) << c.progress;
  }

  constexpr float kDegree = std::numbers::pi_v<float> * 2.0f / 360.0f;
  // The second angle is subtracted from the first and the result wrapped to half a turn either
  // way: 190 - 180 is 10, and -190 becomes 170.
  EXPECT_FLOAT_EQ(CMEventScript::DegreesToYaw(190.0f, 180.0f), 10.0f * kDegree);
  EXPECT_FLOAT_EQ(CMEventScript::DegreesToYaw(-190.0f, 0.0f), 170.0f * kDegree);
  EXPECT_FLOAT_EQ(CMEventScript::DegreesToYaw(90.0f, 0.0f), 90.0f * kDegree);
  // Wrapping by repeated steps of 360 would never finish for 1e30, where a float is too coarse for
  // 360 to change it. The time limit guards against slow wrapping.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CMEventScript::DegreesToYaw(std::numeric_limits<float>::infinity(), 180.0f), 0.0f);
  EXPECT_EQ(CMEventScript::DegreesToYaw(std::nanf(""), 0.0f), 0.0f);
  float huge = CMEventScript::DegreesToYaw(1e30f, 0.0f);
  EXPECT_LE(std::fabs(huge), std::numbers::pi_v<float>);
  // The comparison counts as 0 or 1, so 360 comes off only when the remainder is above 180.
  EXPECT_FLOAT_EQ(huge, (std::fmod(1e30f, 360.0f) - 360.0f * (std::fmod(1e30f, 360.0f) > 180.0f)) * kDegree);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100) * testutil::MachineTimeScale());

  struct {
    int32_t map, town;
  } towns[] = {{6, 0}, {18, 1}, {13, 2}, {15, 2}, {17, 3}, {22, 3}, {30, 5}, {58, 5}, {40, 4}};
  // Map 40 has no town of its own and falls back to this 4. No other row expects 4, so a wrong
  // fallback would show.
  game.mapData.location.townIndex = 4;
  for (auto t : towns) {
    game.mapData.location.mapNumber = t.map;
    EXPECT_EQ(Script()->GetTownIndex(), t.town) << t.map;
  }

  struct {
    int32_t code, kind;
    bool found;
  } touches[] = {{1, 23, true}, {21, 43, true}, {22, 131, true}, {27, 255, false}, {28, 108, true}, {0, 255, false}};
  CTValObjStandIn actor("c");
  actor.Listen(&log);
  for (auto t : touches) {
    // An unknown code finds nobody, not even the empty slots' kind 255.
    set->characters[4].BindActor(t.found ? t.kind : 7, &actor);
    log.Clear();
    EXPECT_EQ(GetEventMng()->TouchCharacter(t.code, true), t.found) << t.code;
    if (t.found) {
      EXPECT_EQ(log.Text(), "c.SetTalking(1)") << t.code;
    }
  }
  // The scene set outlives the local actor, so the slot is emptied first.
  set->characters[4].Release();
}

TEST_F(EventScript, TheHudShowsAndHidesOnlyWhenBuilt) {
  log.Clear();
  Script()->ShowHud();
  EXPECT_EQ(log.Take(), "Hud.SetMode(4,1) map.SetFlag7(1)");
  Script()->HideHud();
  EXPECT_EQ(log.Take(), "Hud.SetMode(4,2) map.SetFlag7(0)");
  // Without a built HUD the map's flag is left alone too, not just the HUD mode.
  hud.built = false;
  Script()->ShowHud();
  EXPECT_EQ(log.Take(), "");
}

TEST_F(EventScript, FieldObjectsByEventIdAndPackageTasks) {
  CTValObjStandIn object;
  field.log = &log;
  field.foundKind = EventIdToKind(46);
  field.found = &object;
  EXPECT_EQ(Script()->FindFieldObjectByEventId(46), &object);
  EXPECT_EQ(Script()->FindFieldObjectByEventId(47), nullptr);
  EXPECT_EQ(log.Take(), "field.FindObjectByKind(" + std::to_string(EventIdToKind(46)) + ") field.FindObjectByKind(" +
                            std::to_string(EventIdToKind(47)) + ")");

  // A wait on an empty or invalid slot therefore ends instead of holding the script.
  EXPECT_TRUE(Script()->IsPackageTaskDone(2)) << "an empty slot";
  EXPECT_TRUE(Script()->IsPackageTaskDone(8)) << "outside the table";
  Script()->packageTasks[2] = new CMLoadTaskImp;
  Script()->packageTasks[5] = new CMLoadTaskImp;
  EXPECT_FALSE(Script()->IsPackageTaskDone(2));
  CMPictureLink base;
  game.mapData.chain = &base;
  Script()->LinkEventPictures();
  // Slots in order, each put in front: slot 5 at the head, then 2, then the holder's.
  ASSERT_NE(field.pictureChain, nullptr);
  ASSERT_NE(field.pictureChain->next, nullptr);
  EXPECT_EQ(field.pictureChain->next->next, &base);
  Script()->ResetForNewMap();
  EXPECT_EQ(Script()->packageTasks[2], nullptr) << "deleted with the map";
  // With the holder's own link gone, only leftover tasks could fill the chain, so null shows that
  // slot 5 was emptied as well.
  game.mapData.chain = nullptr;
  Script()->LinkEventPictures();
  EXPECT_EQ(field.pictureChain, nullptr);
}

TEST_F(EventScript, ResetForNewMapUnloadsTheSoundGroupsAndForgetsTheWatches) {
  auto* mng = static_cast<CMEventMngImp*>(GetEventMng());
  CTValObjStandIn actor;
  mng->SetWatchedActor(7, &actor);
  sound->log = &log;
  Script()->seGroups[0] = 12;
  // Slots 1 and 2 stay without a group, and the expected log has no unload for them.
  Script()->seGroups[3] = 806;
  Script()->ShowTalkWindow();
  log.Clear();
  Script()->ResetForNewMap();
  EXPECT_EQ(log.Take(), "frame.Show(0) frame.Release() UnloadSeGroup(12) UnloadSeGroup(806)");
  EXPECT_EQ(Script()->seGroups[0], CMEventScript::kNoSeGroup);
  EXPECT_EQ(Script()->GetTalkWindow(), nullptr);
  EXPECT_EQ(mng->GetWatchedActor(7), nullptr);
  sound->log = nullptr;
}

// Voice face steps: (c0, lip, c2) in, (changed, talking, idle, mouthFrame,
// mouthShape) out.
TEST_F(EventScript, TheVoiceFaceFollowsTheCurves) {
  // The tens of the mouth frame come from c0 (2 gives 20, 3 gives 10, 4 gives 30, 9 gives 80) and
  // the units are lip less one, so c0 4 with lip 3 gives 100 + 30 + 2 = 132. Only lip 1 counts as
  // talking. A c2 of 1, 2 or 5 gives a shape two higher, while 0 and 6 give 5.
  struct Step {
    int32_t c0, lip, c2;
    bool changed, talking, idle;
    int mouthFrame, mouthShape;
  } steps[] = {
      {1, 0, 0, true, false, false, 100, 5},  {1, 0, 0, false, false, false, 100, 5},
      {2, 1, 1, true, true, false, 120, 3},   {3, 2, 2, true, false, false, 111, 4},
      {4, 3, 5, true, false, false, 132, 7},  {9, 4, 6, true, false, false, 183, 5},
      {0, 4, 6, false, false, false, 183, 5},  // c0 0 keeps the last value: nothing changed
      {-1, 0, 3, true, false, true, 100, 5},   // the line has ended
      {5, 1, 1, false, false, true, 100, 5},   // idle: nothing is read
  };
  CMEventVoiceFace face;
  EXPECT_TRUE(face.IsIdle());
  face.Start();
  // One face takes the rows in order, so each changed value is relative to the row before.
  for (const Step& s : steps) {
    sound->curve0 = s.c0;
    sound->lipSync = s.lip;
    sound->curve2 = s.c2;
    face.Update(sound);
    SCOPED_TRACE(testing::Message() << "c0 " << s.c0 << " lip " << s.lip << " c2 " << s.c2);
    EXPECT_EQ(face.IsChanged(), s.changed);
    EXPECT_EQ(face.IsTalking(), s.talking);
    EXPECT_EQ(face.IsIdle(), s.idle);
    EXPECT_EQ(face.GetMouthFrame(), s.mouthFrame);
    EXPECT_EQ(face.GetMouthShape(), s.mouthShape);
  }
}

TEST_F(EventScript, PlayNextVoiceResetsTheLastSpeakerThenFindsTheNext) {
  CTValObjStandIn first("first"), second("second");
  first.Listen(&log);
  second.Listen(&log);
  set->characters[2].BindActor(12, &first);
  set->actors[9].BindActor(44, &second);
  sound->log = &log;
  sound->lineSpeakers = {12, 29};
  Script()->voiceBank = 3;
  log.Clear();
  Script()->PlayNextVoice();
  EXPECT_EQ(Script()->speaker, &set->characters[2]);
  EXPECT_FALSE(Script()->GetVoiceFace().IsIdle());
  Script()->PlayNextVoice();
  // The old speaker gets its resting mouth after the new line has started. The second actor has no
  // call yet, since the face reaches a speaker through the manager's update.
  EXPECT_EQ(log.Take(), "PlayEventVoice(0) PlayEventVoice(1) first.SetMouthFrame(53)");
  EXPECT_EQ(Script()->speaker, &set->actors[9]) << "id 29 takes a scene object of id 44";
  EXPECT_EQ(Script()->voiceLine, 2);

  // The line counter must not move without a bank, or a line would be lost once a bank is set.
  Script()->voiceBank = CMEventScript::kNoVoiceBank;
  Script()->PlayNextVoice();
  EXPECT_EQ(log.Text(), "") << "no bank: nothing plays";
  EXPECT_EQ(Script()->voiceLine, 2);
  sound->log = nullptr;
}

TEST_F(EventScript, TheSpeakerTakesTheFaceEveryStep) {
  CTValObjStandIn actor("a");
  actor.Listen(&log);
  set->characters[0].BindActor(5, &actor);
  sound->lineSpeakers = {5};
  Script()->voiceBank = 0;
  Script()->PlayNextVoice();
  sound->curve0 = 2;
  sound->lipSync = 1;
  sound->curve2 = 4;
  log.Clear();
  GetEventMng()->Update();
  // While lip is 1 the actor is told to talk instead of being given a mouth frame. The shape is c2
  // plus 2, here 6.
  EXPECT_EQ(log.Take(), "a.SetTalking(1) a.SetMouthShape(6)");
  sound->lipSync = 3;
  GetEventMng()->Update();
  // The frame is 100 + 20 + 2. The shape is still 6 and is not sent again.
  EXPECT_EQ(log.Take(), "a.SetMouthFrame(122)");
  GetEventMng()->Update();
  EXPECT_EQ(log.Take(), "") << "nothing changed";
}

}  // namespace
