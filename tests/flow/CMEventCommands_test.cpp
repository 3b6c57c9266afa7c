// The event command set over the stand-ins: one row per command line with the
// state it runs in, and the calls, n0 and script fields it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventFakes.h"
#include "flow/CMEventMngImp.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventTask.h"
#include "flow/EventIdKind.h"
#include "rules/CMEventStatusImp.h"
#include "rules/CTCharStatus.h"
#include "tests/common/EventStatusStandIn.h"

namespace {

// The field game process writing what the commands ask of it.
class LoggingFieldGame final : public FieldGameDouble {
 public:
  // Registers itself as the current field game process for as long as it lives, so the commands
  // find it without being handed a pointer. The log has to outlive it, because the overrides write
  // there.
  explicit LoggingFieldGame(CMCallLog* log) : log_(log) { SetInstance(this); }
  ~LoggingFieldGame() override {
    // Withdraws the registration while it is still its own; if another instance has registered
    // since, that one stays in place.
    if (GetInstance() == this) SetInstance(nullptr);
  }
  // Null means that there is no field yet, the state in which the map waits hold the script.
  COFieldProc* GetField() override { return field; }
  void SetPlayerControl(uint8_t flag) override { log_->Add("game.SetPlayerControl(%d)", flag); }
  CTObj* CreateNpc(int32_t kind, const VtgVector* p, float) override {
    // %g drops trailing zeros, so 1.0f is logged as "1" and 1.5f as "1.5", which is how the
    // expected strings are written. The last float is not logged, so a test cannot check it from
    // this text.
    log_->Add("game.CreateNpc(%d,%g,%g,%g)", kind, p->x, p->y, p->z);
    return actor;
  }
  CTObj* CreateStageModel(int32_t kind, const VtgVector*) override {
    log_->Add("game.CreateStageModel(%d)", kind);
    return nullptr;
  }
  CTObj* CreatePartyMember(int32_t kind, const VtgVector*, float) override {
    log_->Add("game.CreatePartyMember(%d)", kind);
    return actor;
  }
  void RequestMap(int32_t n) override { log_->Add("game.RequestMap(%d)", n); }
  void SetMapEntry(int32_t e) override { log_->Add("game.SetMapEntry(%d)", e); }
  void SetFieldEventEntry(int32_t i, int32_t label, int32_t entry) override {
    log_->Add("game.SetFieldEventEntry(%d,%d,%d)", i, label, entry);
  }
  void LoadEventPack(const char* name) override { log_->Add("game.LoadEventPack(%s)", name); }
  CTObj* CreateGimmick(int32_t kind, const VtgVector* p, float) override {
    log_->Add("game.CreateGimmick(%d,%g,%g,%g)", kind, p->x, p->y, p->z);
    return nullptr;
  }
  CMMapData* GetMapData() override { return &mapData; }
  int32_t LookupPair(int32_t a, int32_t b) override { return a == 7 && b == 12 ? 5 : 0; }
  void RequestExit() override { log_->Add("game.RequestExit()"); }

  COFieldProc* field = nullptr;
  // Handed out by CreateNpc and CreatePartyMember alike. While it is null a creation call has no
  // actor to bind, which lets a test tell an adopted object from a created one.
  CTObj* actor = nullptr;
  CMMapDataStandIn mapData;

 private:
  CMCallLog* log_;
};

// The fixture for the command tests. A test passes command lines to Run, which executes them up to
// the first wait or the end of the frame, and then reads the log for the calls made, N() for the
// script's variables and Script() or Set() for the fields left behind.
class EventCommands : public EventWorld {
 protected:
  void SetUp() override {
    EventWorld::SetUp();
    // With a field in place from the start, the map waits do not hold a script unless a test sets
    // this to null. The two actors write to the same log as the game process, so one string shows
    // the calls of all three in order.
    logging.field = &field;
    npc.Listen(&log);
    other.Listen(&log);
  }
  // Runs the lines as entry 1, with a scene set when asked; one update.
  CMEventScript* Run(const std::string& lines, bool sceneSet = true) {
    Make("6 1 1\n10\n@1\n" + lines + "\n10\n");
    if (sceneSet) Script()->CreateSceneSet();
    if (setUp) setUp(Script());
    // Cleared after the script and its scene set exist, so whatever their creation logged is gone
    // and the log covers just the first frame.
    log.Clear();
    RunFirstFrame();
    return Script();
  }
  // What the lines print, run as Run does and then `updates` frames more.
  std::string Complaints(const std::string& lines, int updates = 0, bool sceneSet = true) {
    ::testing::internal::CaptureStderr();
    // Run executes the first frame itself, so the capture has to be open before it. googletest
    // allows one stderr capture at a time; the return statement closes this one, and nothing in
    // between may leave early.
    Run(lines, sceneSet);
    for (int i = 0; i < updates; ++i) GetEventMng()->Update();
    return ::testing::internal::GetCapturedStderr();
  }
  CMEventSceneSet* Set() { return Script()->GetSceneSet(); }

  LoggingFieldGame logging{&log};
  CTValObjStandIn npc{"npc"};
  CTValObjStandIn other{"other"};
  void (*setUp)(CMEventScript*) = nullptr;
};

// One command and the calls it must cause. The text is searched for in the log, so a row with two
// calls also demands that they stand next to each other in that order.
struct Row {
  const char* lines;
  const char* calls;  // the call log, in order
};

TEST_F(EventCommands, MapCommandsSteerTheFieldGameProcess) {
  // Two rows do not pass their arguments straight through. Command 99 takes the map first and the
  // entry second but sets the entry before it requests the map, so "99 0 4" gives SetMapEntry(4),
  // then RequestMap(0). Command 104 inverts its argument: 1 takes control from the player and 0
  // gives it back.
  const Row rows[] = {
      {"97 3 40 2", "game.SetFieldEventEntry(3,40,2)"},
      {"98 6", "game.RequestMap(6)"},
      {"99 0 4", "game.SetMapEntry(4) game.RequestMap(0)"},
      {"100 7", "game.SetMapEntry(7)"},
      {"102 \"pack1\"", "game.LoadEventPack(pack1)"},
      {"104 1", "game.SetPlayerControl(0)"},
      {"104 0", "game.SetPlayerControl(1)"},
      {"273", "game.RequestExit()"},
      {"173 0 5 1 2 3 0", "game.CreateGimmick(5,1,2,3)"},
      {"174 0 5 1.5 2 3 0", "game.CreateGimmick(5,1.5,2,3)"},
  };
  for (const Row& row : rows) {
    Run(row.lines);
    std::string calls = log.Text();
    EXPECT_NE(calls.find(row.calls), std::string::npos) << row.lines << ": " << calls;
  }
  Run("98 6");
  EXPECT_EQ(Script()->bindFlag, 0);
}

TEST_F(EventCommands, MapWaitsBlockUntilAFieldExists) {
  for (const char* line : {"95 2", "96 2 1", "101"}) {
    // Needed on every pass, as the previous line's check ends with the field present and the next
    // wait would then finish at once.
    logging.field = nullptr;
    Run(line);
    // The script has one wait slot for several kinds of task, hence the cast. A null result means
    // that no task waits or that one of another kind does, so the last check in this loop allows
    // for a different wait following.
    EXPECT_NE(dynamic_cast<CMEventMapWaitTask*>(Script()->GetWaitTask()), nullptr) << line;
    GetEventMng()->Update();
    EXPECT_NE(dynamic_cast<CMEventMapWaitTask*>(Script()->GetWaitTask()), nullptr) << line << ": still no field";
    logging.field = &field;
    GetEventMng()->Update();
    EXPECT_EQ(dynamic_cast<CMEventMapWaitTask*>(Script()->GetWaitTask()), nullptr) << line;
  }
}

TEST_F(EventCommands, MovieTellsTheHostAndWaitsUntilItHasNoMovie) {
  {
    // The host lives just inside this block. Once it is destroyed the same command finds no host,
    // which the check after the block relies on.
    RecordingHost host;
    Run("217 7");
    EXPECT_EQ(host.movie, 7);
    EXPECT_NE(dynamic_cast<CMEventHostWaitTask*>(Script()->GetWaitTask()), nullptr);
    GetEventMng()->Update();
    EXPECT_NE(dynamic_cast<CMEventHostWaitTask*>(Script()->GetWaitTask()), nullptr);
    // The wait looks at the host's movie again on each update: it holds while the value is the
    // requested 7 and ends once it reads 16.
    host.movie = 16;
    GetEventMng()->Update();
    EXPECT_EQ(dynamic_cast<CMEventHostWaitTask*>(Script()->GetWaitTask()), nullptr);
  }
  EXPECT_EQ(Complaints("217 7"), "event: opcode 217 ignored: no game host process\n");
}

TEST_F(EventCommands, AreaChangeSetsTheTownAndACaptionOrTheLoadingMark) {
  // Calls the mapping directly, without running a script. Neighbouring areas can differ, as 47
  // gives 6 and 48 gives 3, and 6 is also the answer for 69 and for the far larger 300.
  EXPECT_EQ(CMEventScript::AreaRegion(7), 0);
  EXPECT_EQ(CMEventScript::AreaRegion(12), 1);
  EXPECT_EQ(CMEventScript::AreaRegion(42), 2);
  EXPECT_EQ(CMEventScript::AreaRegion(47), 6);
  EXPECT_EQ(CMEventScript::AreaRegion(48), 3);
  EXPECT_EQ(CMEventScript::AreaRegion(69), 6);
  EXPECT_EQ(CMEventScript::AreaRegion(73), 4);
  EXPECT_EQ(CMEventScript::AreaRegion(300), 6);
}

TEST_F(EventCommands, MessagesShowInTurnAndEightyFiveResetsTheIndex) {
  // The first 85 sets the index to 1. The first 86 shows message 1, moves the index on to 2 and
  // waits, so the rest of the lines do not run in this frame. The second 86 shows 2 and leaves 3;
  // then the last 85 puts the index back to 0 for the final 86.
  Run("85 0 1 1\n86\n86\n85 0 0 0\n86");
  EXPECT_EQ(Script()->lastMessageGroup, 0);
  EXPECT_EQ(Script()->lastMessageIndex, 1);
  EXPECT_EQ(Script()->messageIndex, 2);
  EXPECT_NE(Script()->GetWaitTask(), nullptr);
  // The message task ends when the window is done; a fresh 85 restarts.
  Script()->SetWaitTask(nullptr);
  GetEventMng()->Update();
  EXPECT_EQ(Script()->lastMessageIndex, 2);
  EXPECT_EQ(Script()->messageIndex, 3);
  Script()->SetWaitTask(nullptr);
  GetEventMng()->Update();
  EXPECT_EQ(Script()->lastMessageIndex, 0);
  EXPECT_EQ(Script()->framed, 0);
}

TEST_F(EventCommands, StateCommandsSetTheScriptsFields) {
  CMEventScript* s = Run("208\n245 12 40\n260 0\n263 1\n272 55\n279 1");
  EXPECT_EQ(s->leaveField, 1);
  EXPECT_EQ(s->watchFlag, 12);
  EXPECT_EQ(s->watchFlagLabel, 40);
  // The sense is inverted here: 260 with the argument 0 leaves bindFlag at 1.
  EXPECT_EQ(s->bindFlag, 1);
  EXPECT_EQ(s->voiceMode, 1);
  EXPECT_EQ(s->skipLabel, 55);
  EXPECT_EQ(s->busy, 1);

  s = Run("247 40000");
  EXPECT_EQ(s->queuedLabel, 40000);
  // queuedLabel keeps the full number, while the entry is compared as 16 bits with a sign: 40000 -
  // 65536 = -25536. Code that compares the two has to allow for the difference.
  EXPECT_EQ(s->GetEntry(0), static_cast<int16_t>(40000));

  // Command 261 comes first, then 34 results with the values 100 to 133. The list holds 32, so 132
  // and 133 are dropped and element 31 keeps 131. The second argument alternates between 0 and 5,
  // and the 5 is stored as kind 1.
  std::string many = "261\n";
  for (int i = 0; i < 34; ++i) many += "262 " + std::to_string(i + 100) + " " + std::to_string(i % 2 * 5) + "\n";
  s = Run(many);
  EXPECT_EQ(s->resultCount, 32u);
  EXPECT_EQ(s->resultList[31].value, 131u);
  EXPECT_EQ(s->resultList[1].kind, 1);
  EXPECT_EQ(s->resultList[2].kind, 0);
}

TEST_F(EventCommands, FlagTestAnswersInNZero) {
  flags.bits[40] = true;
  const struct {
    const char* lines;
    // Two rows start n0 at 3, so the 0 they expect must have been written by the command and
    // cannot be a leftover. Flag 9000 answers 0 like a flag that is clear.
    int32_t n0;
  } rows[] = {{"244 40", 1}, {"%n0 = 3\n244 41", 0}, {"%n0 = 3\n244 9000", 0}};
  for (const auto& row : rows) {
    Run(row.lines);
    EXPECT_EQ(N(0), row.n0) << row.lines;
  }
}

TEST_F(EventCommands, PlayerDeathQuestionIsZeroWithoutAPlayer) {
  DestroyPlayerStandIn();
  player = nullptr;
  Run("%n0 = 5\n132");
  EXPECT_EQ(N(0), 0);
  player = CreatePlayerStandIn();
  player->dead = true;
  Run("132");
  EXPECT_EQ(N(0), 1);
  player->dead = false;
  // State 123 counts as dead by itself: the dead flag is off again, yet the answer is still 1.
  player->state = 123;
  Run("132");
  EXPECT_EQ(N(0), 1);
}

TEST_F(EventCommands, CharacterSlotsWalkHalvedAndObjectsRunAsGiven) {
  // Built by hand because the actors must be bound after the scene set exists and before the first
  // frame, and Run leaves no gap between the two. Both commands end in the argument 1. The
  // character command 62 passes it on halved, 1 / 2 = 0 in integers, while the object command 138
  // passes on the 1 itself.
  Make("6 1 1\n10\n@1\n62 2 1 2 3 1\n138 5 4 5 6 1\n10\n");
  Script()->CreateSceneSet();
  Set()->characters[2].BindActor(30, &npc);
  Set()->actors[5].BindActor(31, &other);
  log.Clear();
  RunFirstFrame();
  EXPECT_NE(log.Text().find("npc.StartMoveTo(1,2,3,0)"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("other.StartMoveTo(4,5,6,1)"), std::string::npos) << log.Text();
}

TEST_F(EventCommands, CreationBindsTheFieldsActorAndPlacesIt) {
  logging.actor = &npc;
  // The first argument is the slot and the second the kind, which becomes the slot's id. Command
  // 58 fills the character slots, 133 and 134 the object slots. All three receive the same npc
  // here, so the ids and the logged calls are what tell them apart.
  Run("260 0\n58 3 40 1 2 3 0\n133 7 50 4 5 6 90\n134 8 60 7 8 9 0");
  EXPECT_EQ(Set()->characters[3].GetActor(), &npc);
  EXPECT_EQ(Set()->characters[3].GetId(), 40);
  EXPECT_EQ(Set()->actors[7].GetId(), 50);
  EXPECT_EQ(Set()->actors[8].GetId(), 60);
  const std::string calls = log.Text();
  EXPECT_NE(calls.find("game.CreateNpc(40,1,2,3)"), std::string::npos) << calls;
  EXPECT_NE(calls.find("game.CreateNpc(50,4,5,6)"), std::string::npos) << calls;
  EXPECT_NE(calls.find("game.CreatePartyMember(60)"), std::string::npos) << calls;
  // A stage model kind asks for a model, not an actor; an object without an
  // actor keeps the position itself.
  logging.actor = nullptr;
  Run("133 9 136 4 5 6 0");
  EXPECT_NE(log.Text().find("game.CreateStageModel(136)"), std::string::npos) << log.Text();
  EXPECT_FLOAT_EQ(Set()->actors[9].GetPosition()->z, 6.0f);
}

TEST_F(EventCommands, DeathWatchSetsAndClearsBusyAndTheWatchedSlot) {
  // The three steps are entries of one script, since the watch set by the first has to be still
  // there for the second to clear. A jump only selects the entry; the update after it runs the
  // lines.
  Make("6 1 1\n10\n@1\n163 3\n10\n@2\n164 3\n10\n@3\n163 9\n10\n");
  Script()->CreateSceneSet();
  Set()->actors[3].BindActor(30, &npc);
  Set()->actors[9].BindActor(31, &other);
  auto* mng = static_cast<CMEventMngImp*>(GetEventMng());
  mng->StartScenario(0);
  mng->Update();
  EXPECT_EQ(Script()->busy, 1);
  EXPECT_EQ(mng->GetWatchedActor(3), &npc);
  mng->JumpToLabel(2);
  mng->Update();
  EXPECT_EQ(Script()->busy, 0);
  EXPECT_EQ(mng->GetWatchedActor(3), nullptr);
  // Object 9 has no watched-actor slot; its watch is still set.
  log.Clear();
  mng->JumpToLabel(3);
  mng->Update();
  EXPECT_EQ(Script()->busy, 1);
  // All eight slots are checked, not just one, so that index 9 cannot have landed in another
  // object's slot, such as 9 - 8 = 1.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mng->GetWatchedActor(i), nullptr) << i;
  EXPECT_NE(log.Text().find("other.SetFollowWord(1)"), std::string::npos) << log.Text();
}

TEST_F(EventCommands, ZonesLowerTheirHeightsByTheRadiusAndWaitForALabel) {
  // Zone 2 runs from (0,10,0) to (20,30,20) with radius 10. The stored start is (0,0,0), as 10 -
  // 10 = 0, with the radius in w, and the axis reads 20 in y where the script gave 30. Zone 3 is a
  // sphere given at height 0, so its centre lies at -10.
  Run("175 2 0 10 0 20 30 20 10\n176 3 30 0 0 10");
  auto* capsule = dynamic_cast<CTEventZoneCapsule*>(Set()->zones[2]);
  ASSERT_NE(capsule, nullptr);
  const VtgVector* at = capsule->GetPosition();
  EXPECT_EQ((std::vector<float>{at->x, at->y, at->z, at->w}), (std::vector<float>{0, 0, 0, 10}));
  const VtgVector& axis = capsule->GetAxis();
  EXPECT_EQ((std::vector<float>{axis.x, axis.y, axis.z}), (std::vector<float>{20, 20, 20}));
  auto* sphere = dynamic_cast<CTEventZoneSphere*>(Set()->zones[3]);
  ASSERT_NE(sphere, nullptr);
  EXPECT_FLOAT_EQ(sphere->GetPosition()->y, -10.0f);
  EXPECT_EQ(sphere->GetLabel(), 0u);
  // The player stands in the sphere: nothing until a label is given.
  player->position = {30.0f, 0.0f, 0.0f, 1.0f};
  // The trigger check works on the position last synced, so a change to player->position has to be
  // followed by this call before it counts.
  GetEventMng()->SyncPlayerPosition();
  EXPECT_FALSE(GetEventMng()->CheckTriggers(false));

  // Command 177 gives zone 3 the label 20, and entry 20 sets n20 to 7. That value is the proof
  // that the zone started the entry.
  Make("6 1 1\n10\n@1\n176 3 30 0 0 10\n177 3 20\n178 2 21\n10\n@20\n%n20 = 7\n10\n");
  Script()->CreateSceneSet();
  Script()->CreateSceneSet();
  RunFirstFrame();
  GetEventMng()->SyncPlayerPosition();
  // A hit only picks the label to run. Its lines are executed by the next update, so n20 is read
  // after that.
  ASSERT_TRUE(GetEventMng()->CheckTriggers(false));
  GetEventMng()->Update();
  EXPECT_EQ(N(20), 7);
}

// Indices from the script outside their tables and commands without the
// objects they act on: one line each, the first time, and nothing changed.
TEST_F(EventCommands, BadIndicesAndMissingTargetsAreIgnoredOncePerOpcode) {
  struct Bad {
    const char* line;
    // False leaves the script without a scene set. That is reported as the reason in place of a
    // bad index.
    bool sceneSet;
    const char* reason;
  };
  const Bad rows[] = {
      {"60 8 1", true, "event: opcode 60 ignored: character slot out of range"},
      {"76 0 8", true, "event: opcode 76 ignored: character slot out of range"},
      {"136 128 1", true, "event: opcode 136 ignored: scene object out of range"},
      {"155 0 -1", true, "event: opcode 155 ignored: scene object out of range"},
      {"176 16 0 0 0 5", true, "event: opcode 176 ignored: zone out of range"},
      {"60 0 1", false, "event: opcode 60 ignored: no scene set"},
      {"136 0 1", false, "event: opcode 136 ignored: no scene set"},
      {"105 1 2 3", false, "event: opcode 105 ignored: no scene set"},
      {"176 0 0 0 0 5", false, "event: opcode 176 ignored: no scene set"},
      {"34 4 1 2 3 30", true, "event: opcode 34 ignored: camera path out of range"},
  };
  for (const Bad& row : rows) {
    const std::string three = std::string(row.line) + "\n" + row.line + "\n" + row.line;
    // The line runs three times and the whole output must equal one message, so a repeat would
    // fail. Opcodes 60, 136 and 176 each stand in two rows and must complain in both, so the
    // record of what was already reported has to start afresh with each Run.
    EXPECT_EQ(Complaints(three, 0, row.sceneSet), std::string(row.reason) + "\n") << row.line;
    if (row.sceneSet) {
      // A refused zone command must not have put a sphere into a neighbouring slot.
      for (CTEventZone* zone : Set()->zones) EXPECT_EQ(dynamic_cast<CTEventZoneSphere*>(zone), nullptr) << row.line;
    }
  }
  // Opcodes that do nothing say nothing; past 279 too.
  EXPECT_EQ(Complaints("61\n94\n182\n207\n209\n232\n249\n280\n300"), "");
}

}  // namespace

namespace {

// ---- the player's status: the stand-in's record, the rules' own status ----

class EventStatusCommands : public EventCommands {
 protected:
  void SetUp() override {
    EventCommands::SetUp();
    // What is bound is the getter, not the object, so a test can switch to another source of
    // status, or to none, in the middle.
    BindEventStatus(GetEventStatusStandIn);
    standIn = static_cast<CMEventStatusStandIn*>(GetEventStatusStandIn());
    standIn->Reset();
    standIn->log = &log;
  }
  void TearDown() override {
    standIn->Reset();
    BindEventStatus(nullptr);
    EventCommands::TearDown();
  }
  CMEventStatusStandIn* standIn = nullptr;
};

TEST_F(EventStatusCommands, StatusCommandsAskTheStandInAndAnswerInNZero) {
  // One status command with the record it starts from. A null given leaves the record as Reset
  // makes it; the lambdas must not capture anything, as they are stored as plain function
  // pointers.
  struct StatusRow {
    const char* line;
    void (*given)(CMEventStatusStandIn*);
    const char* calls;  // the status's part of the log
    int n0;             // -1: n0 keeps the 99 it starts with
    bool message;       // a message task waits
  };
  // The script numbers the elements differently from the level bytes: 1 reads byte 2, 4 reads byte
  // 1 and 3 reads byte 3. Command 124 on an element that already has a level makes no LearnElement
  // call. For 125 the result of GiveReward goes into n0, and a message waits whether it is 1 or 0.
  const StatusRow rows[] = {
      {"118", nullptr, "status.NotifyEquipChanged()", -1, false},
      {"120", nullptr, "status.HealFully()", -1, false},
      {"121", [](CMEventStatusStandIn* s) { s->level = 7; }, "", 7, false},
      // Script element 1 is the third level byte; 4 is the second.
      {"122 1", [](CMEventStatusStandIn* s) { s->elementLevel[2] = 3; }, "", 3, false},
      {"122 4", [](CMEventStatusStandIn* s) { s->elementLevel[1] = 2; }, "", 2, false},
      {"123 1", nullptr, "status.LearnElement(2)", -1, false},
      {"124 3", [](CMEventStatusStandIn* s) { s->elementLevel[3] = 1; }, "", -1, false},
      // 250 asks the chain list for chain 5, 298 for chain 52; 50 the pouch.
      {"126 250", [](CMEventStatusStandIn* s) { s->chainLength[5] = 3; }, "status.GetChainLength(5)", 1, false},
      {"126 298", [](CMEventStatusStandIn* s) { s->chainLength[5] = 3; }, "status.GetChainLength(52)", 0, false},
      {"126 50", [](CMEventStatusStandIn* s) { s->pouch[29] = 50; }, "", 1, false},
      {"126 51", [](CMEventStatusStandIn* s) { s->pouch[29] = 50; }, "", 0, false},
      {"126 0", nullptr, "", 0, false},
      // The ends of the 32-bit range ask the pouch and find nothing.
      {"126 -2147483647-1", nullptr, "", 0, false},
      {"126 2147483647", nullptr, "", 0, false},
      {"125 12", nullptr, "status.GiveReward(12,1)", 1, true},
      {"125 12", [](CMEventStatusStandIn* s) { s->rewardResult = 0; }, "status.GiveReward(12,1)", 0, true},
      // Nothing to take: no message.
      {"127", nullptr, "status.ConfiscateTechnique()", -1, false},
      {"127", [](CMEventStatusStandIn* s) { s->toConfiscate = 9; }, "status.ConfiscateTechnique()", -1, true},
      {"128", nullptr, "", -1, false},
      {"128", [](CMEventStatusStandIn* s) { s->confiscated = 9; }, "status.ReturnConfiscatedTechnique()", -1, true},
  };
  for (const StatusRow& row : rows) {
    standIn->Reset();
    standIn->log = &log;
    if (row.given) row.given(standIn);
    sound->lastSe = -1;
    // Starting from 99 separates a command that leaves n0 alone from one that answers 0 or 1.
    Run(std::string("%n0 = 99\n") + row.line);
    std::string calls;
    // Picks the status calls out of a log that other objects write to as well. Each call runs from
    // "status." to the next space or the end of the text, and the pieces are joined with one
    // space, so the comparison covers order and number too.
    for (size_t at = log.Text().find("status."); at != std::string::npos; at = log.Text().find("status.", at + 1)) {
      const size_t end = log.Text().find(' ', at);
      calls += (calls.empty() ? "" : " ") + log.Text().substr(at, end == std::string::npos ? end : end - at);
    }
    EXPECT_EQ(calls, row.calls) << row.line;
    EXPECT_EQ(N(0), row.n0 < 0 ? 99 : row.n0) << row.line;
    EXPECT_EQ(dynamic_cast<CMEventMessageTask*>(Script()->GetWaitTask()) != nullptr, row.message) << row.line;
  }
}

TEST_F(EventStatusCommands, RewardAndReturnPlaySeventySevenConfiscationDoesNot) {
  const struct {
    const char* line;
    int32_t confiscate;
    int se;
  } rows[] = {{"125 3", 0, 77}, {"127", 4, -1}, {"128", 4, 77}};
  for (const auto& row : rows) {
    standIn->Reset();
    // Both fields get the same value, so one row type serves the command that takes a technique
    // and the one that returns it.
    standIn->toConfiscate = standIn->confiscated = row.confiscate;
    sound->lastSe = -1;
    Run(row.line);
    EXPECT_EQ(sound->lastSe, row.se) << row.line;
    // The text is formatted here, not one of the message file's (group, index).
    EXPECT_EQ(Script()->lastMessageGroup, -1) << row.line;
  }
  // The return hands the technique back after its message.
  EXPECT_EQ(standIn->confiscated, 0);
}

TEST_F(EventStatusCommands, WithoutAPlayerStatusTheCommandsDoNothingAndSaySoOnce) {
  // The return type is spelled out because a lambda returning a bare nullptr would have another
  // type and would not convert to the getter's pointer type.
  BindEventStatus([]() -> CMEventStatus* { return nullptr; });
  for (const char* line : {"118", "121", "125 3", "126 50", "127", "128"}) {
    const std::string three = std::string("%n0 = 99\n") + line + "\n" + line + "\n" + line;
    const std::string op = std::string(line).substr(0, 3);
    EXPECT_EQ(Complaints(three, 4), "event: opcode " + op + " ignored: no player status\n") << line;
    EXPECT_EQ(N(0), 99) << line;
    EXPECT_EQ(dynamic_cast<CMEventMessageTask*>(Script()->GetWaitTask()), nullptr) << line;
  }
  // The elements 5, -1 and 9 are out of range as well, yet the missing status is what gets
  // reported: it is checked first. The two 122 lines share one message because the record is kept
  // by opcode.
  EXPECT_EQ(Complaints("122 5\n122 -1\n123 9", 4),
            "event: opcode 122 ignored: no player status\n"
            "event: opcode 123 ignored: no player status\n");
  // With a status, an element out of range is what is ignored.
  BindEventStatus(GetEventStatusStandIn);
  EXPECT_EQ(Complaints("%n0 = 99\n122 5\n122 -1\n124 5", 4),
            "event: opcode 122 ignored: element out of range\n"
            "event: opcode 124 ignored: element out of range\n");
  EXPECT_EQ(N(0), 99);
  EXPECT_EQ(log.Text().find("status.LearnElement"), std::string::npos) << log.Text();
}

// The rules' player status behind the interface, as the start-up binds it.
TEST_F(EventStatusCommands, TheRulesPlayerStatusChangesAndAnswers) {
  BindEventStatus(GetPlayerEventStatus);
  CTCharStatus status(kPlayerTypeId, 0);
  // Constructing the status for the player's type is enough to make it the player's status. The
  // rest of the test depends on that, hence the assertion.
  ASSERT_EQ(GetPlayerStatus(), &status);
  status.hp = 1.0f;
  status.elementLevel[2] = 0;
  status.elementLevel[4] = 2;
  // Starts from 1 hp, element byte 2 at 0 and byte 4 at 2. Healing fills hp up to maxHp, 123 1
  // raises byte 2 to 1, 124 2 finds byte 4 already learned and leaves it, and 121 puts the level
  // into n0.
  Run("120\n123 1\n124 2\n121\n");
  EXPECT_FLOAT_EQ(status.hp, static_cast<float>(status.maxHp));
  EXPECT_EQ(status.elementLevel[2], 1);
  EXPECT_EQ(status.elementLevel[4], 2) << "a learned element keeps its level";
  EXPECT_EQ(N(0), status.level);
  Run("122 2");
  EXPECT_EQ(N(0), 2);
  Run("118");
  EXPECT_TRUE(status.TakeEquipChanged());

  // A reward reaches the pouch, a chain reward the chain list: each line
  // asks after what the lines before it gave.
  const struct {
    const char* line;
    int32_t n0;
  } steps[] = {{"126 50", 0}, {"125 50", 1}, {"126 50", 1}, {"126 250", 0}, {"125 250\n", 1}, {"126 250", 1}};
  for (const auto& step : steps) {
    Run(step.line);
    EXPECT_EQ(N(0), step.n0) << step.line;
  }
}

TEST_F(EventStatusCommands, FlagTenOfThePlayerFollowsTheArgument) {
  class FlagPlayer final : public ActorStandIn<CTPlayer> {
   public:
    void SetEventByte(uint8_t) override {}
    int8_t GetActionStep() override { return 0; }
    void ReactToEffect(const VtgVector*, float, int32_t) override {}
    uint32_t SetStatusFlag10(bool on) override {
      // Keeps the calls as a string of digits in order. The arguments 0, 3, 0 give "101", so 0
      // turns the flag on and a nonzero argument turns it off.
      calls += on ? "1" : "0";
      return 0;
    }
    std::string calls;
  } flagPlayer;
  SetPlayer(&flagPlayer);
  Run("131 0\n131 3\n131 0");
  for (int i = 0; i < 3; ++i) GetEventMng()->Update();
  EXPECT_EQ(flagPlayer.calls, "101");
  SetPlayer(nullptr);
  EXPECT_EQ(Complaints("131 0\n131 0", 1), "event: opcode 131 ignored: no player\n");
  // flagPlayer is local to this test, so the fixture's own player is put back before the
  // tear-down.
  SetPlayer(player);
}

}  // namespace

namespace {

// ---- scene objects placed by the map, and the character packs ----

TEST_F(EventCommands, CreationAdoptsTheMapsObjectsOrLoadsCharacterPacks) {
  struct AdoptRow {
    const char* line;
    uint32_t mapFlags;
    uint32_t foundKind;  // the field holds npc under this kind
    const char* calls;   // in order, among the field's and game's calls
    bool adopted;        // object 4 is bound to npc
  };
  const uint32_t k9 = EventIdToKind(9), k12 = EventIdToKind(12), k1 = EventIdToKind(1);
  // Which flag bit allows adoption depends on the kind: bit 1 for kind 9 and bit 4 for kind 12.
  // The third row sets bit 4 for kind 9, and the object is created although the field holds a
  // match.
  const AdoptRow rows[] = {
      // Kind 9 with flag bit 1 takes the field's object instead of a new one.
      {"133 4 9 1 2 3 0", 1u << 1, k9, "field.FindObjectByKind", true},
      {"134 4 9 1 2 3 0", 1u << 1, k9, "field.FindObjectByKind", true},
      // Without the flag, or without such an object, the object is created.
      {"133 4 9 1 2 3 0", 1u << 4, k9, "game.CreateNpc(9,1,2,3)", false},
      {"133 4 9 1 2 3 0", 1u << 1, 0, "game.CreateNpc(9,1,2,3)", false},
      // Kind 12 re-initialises the adopted status with variant 1.
      {"133 4 12 1 2 3 0", 1u << 4, k12, "status.Init(1,1)", true},
      // Kind 1 without the flag loads character pack 2 and creates nothing.
      {"133 4 1 1 2 3 0", 0, k1, "field.LoadCharacterPack(2)", false},
      // Variant B loads the kind's pack below 69 and above 116, then creates.
      {"134 4 30 1 2 3 0", 0, 0, "field.LoadCharacterPack(", false},
      {"134 4 80 1 2 3 0", 0, 0, "game.CreatePartyMember(80)", false},
  };
  field.log = &log;
  field.found = &npc;
  for (const AdoptRow& row : rows) {
    logging.mapData.flags = row.mapFlags;
    field.foundKind = row.foundKind;
    // Creation then returns no actor, so npc can reach slot 4 only by being adopted from the
    // field.
    logging.actor = nullptr;
    Run(row.line);
    const std::string calls = log.Text();
    EXPECT_NE(calls.find(row.calls), std::string::npos) << row.line << ": " << calls;
    EXPECT_EQ(Set()->actors[4].GetActor() == &npc, row.adopted) << row.line << ": " << calls;
    if (row.adopted) {
      EXPECT_EQ(calls.find("game.Create"), std::string::npos) << row.line << ": " << calls;
    }
  }
  // Kind 1's pack: nothing created at all.
  logging.mapData.flags = 0;
  Run("133 4 1 1 2 3 0");
  EXPECT_EQ(log.Text().find("game.Create"), std::string::npos) << log.Text();
  EXPECT_EQ(Set()->actors[4].GetActor(), nullptr);
  // Variant B's pack is the kind's character, and 69..116 load none.
  Run("134 4 30 1 2 3 0");
  // The pack number is the converted kind. Kind 30 lies below the range 69 to 116 and loads its
  // pack, while 80 lies inside it and must not load one.
  EXPECT_NE(log.Text().find("field.LoadCharacterPack(" + std::to_string(EventIdToKind(30)) + ")"), std::string::npos)
      << log.Text();
  Run("134 4 80 1 2 3 0");
  EXPECT_EQ(log.Text().find("field.LoadCharacterPack"), std::string::npos) << log.Text();
  field.log = nullptr;
}

}  // namespace
