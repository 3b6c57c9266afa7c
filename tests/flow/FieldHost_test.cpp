// The game host, the menu host and the map load process over the field play
// stand-ins, and an event's process switch from inside the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FieldPlayFixture.h"
#include "ScriptText.h"
#include "core/CMBitStream.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventScript.h"
#include "flow/CMProcMngImp.h"
#include "flow/COFieldHostProc.h"

namespace {

using fieldplaytest::FieldPlayWorld;
using fieldplaytest::Menus;

// Runs the processes that own a field, namely the game host, the menu host and the map load
// process, and checks what they create, in which order, and what they take down. A host makes the
// field game its child and passes on, swallows or acts on the codes that child returns. Destroying
// a host also destroys the event manager, so a test that goes on afterwards calls Readopt first.
// Most tests script a double of that manager; the last two run the real one over a short script
// text.
CMProcMngImp* Mng() { return static_cast<CMProcMngImp*>(GetProcMng()); }

class FieldHost : public FieldPlayWorld {
 protected:
  bool Has(const std::string& what) { return log.Text().find(what) != std::string::npos; }
  static COFieldGameProcImp* game() { return COFieldGameProcImp::GetInstance(); }
  // A host takes its event manager down with it; the next host gets a fresh one.
  void Readopt() {
    if (GetEventMng()) return;
    // The old pointer in events is stale once a host has gone, so it is replaced together with the
    // adopted manager.
    events = new CMEventMngDouble(&log);
    CMEventMng::Adopt(events);
  }
};

TEST_F(FieldHost, TheIdChoosesTheEventStart) {
  struct Case {
    int32_t id;
    const char* start;
  } cases[] = {{13, "events.StartSubEntry(4)"},
               {11, "events.StartAreaEntry(7)"},
               {30, "events.StartAreaEntry(7)"},
               {12, "events.StartScenario(20)"}};
  // All three parameters are set in each round, so the id alone decides which is used: 13 takes
  // the start parameter 4, 11 and 30 the area 7, and 12 the event entry 20. Whatever the id asked
  // for, the current one is then 30.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    log.Clear();
    Mng()->SetStartParam(4);
    Mng()->SetAreaId(7);
    Mng()->SetEventEntry(20);
    Mng()->ChangeProcess(c.id);
    EXPECT_EQ(Mng()->GetCurrentId(), 30);
    ASSERT_NE(COGameHostProcImp::GetInstance(), nullptr);
    EXPECT_TRUE(Has(c.start)) << log.Text();
    EXPECT_TRUE(Has("save.CreateSaveBlock()")) << log.Text();
    EXPECT_NE(COFieldGameProcImp::GetInstance(), nullptr) << "the field game is the child at once";
    Mng()->ChangeProcess(2);
    EXPECT_EQ(COGameHostProcImp::GetInstance(), nullptr);
    EXPECT_TRUE(Has("save.FreeSaveBlock()")) << log.Text();
    EXPECT_EQ(GetEventMng(), nullptr) << "the event manager goes with the host";
    Readopt();
  }
}

TEST_F(FieldHost, AMovieNeverReachesTheSequenceAndTheFieldComesBackFromTheSaveImage) {
  COGameHostProcImp host(0, 1);
  // Kept to compare with the manager after the movie: the field game is replaced, but the event
  // manager has to survive because it holds the script's progress.
  CMEventMng* kept = GetEventMng();
  events->update = 1;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(host.Exec(), 0u);
  COFieldGameProcImp::GetInstance()->RequestMovie(33);
  log.Clear();
  uint32_t code = 0;
  int steps = 0;
  // Codes are gathered with |=, so a nonzero code from a single step still shows at the end. The
  // step count runs on into the next loop, which makes 40 the limit for both together.
  for (; steps < 20 && host.GetKind() != COGameHostProcImp::kRestore; ++steps) code |= host.Exec();
  EXPECT_EQ(host.GetMovieNumber(), 33);
  for (; steps < 40 && !Has("field.Create") && host.GetMovieNumber() != COGameHostProcImp::kNoMovie; ++steps)
    code |= host.Exec();
  for (int i = 0; i < 3; ++i) code |= host.Exec();
  EXPECT_EQ(code, 0u) << "24 stays inside the host";
  EXPECT_TRUE(Has("movie.Play(33)")) << log.Text();
  EXPECT_EQ(host.GetKind(), COGameHostProcImp::kRestore);
  EXPECT_TRUE(host.HasNoMovie());
  ASSERT_NE(COFieldGameProcImp::GetInstance(), nullptr);
  EXPECT_EQ(host.GetChild(), COFieldGameProcImp::GetInstance()) << "a new field game is the child again";
  EXPECT_EQ(GetEventMng(), kept) << "the same event manager";
  EXPECT_FALSE(Has("events.Start")) << "a restored field starts no event: " << log.Text();
}

TEST_F(FieldHost, LeavingCodesPassThroughUnchanged) {
  for (uint32_t want : {17u, 25u, 1u}) {
    SCOPED_TRACE(want);
    Readopt();
    COGameHostProcImp host(1, 3);
    events->update = 1;
    game()->RequestMap(0);
    // The requested map is loaded and the arrival event ends at once, so free play comes within a
    // few steps.
    for (int i = 0; i < 6 && game()->GetState() != COFieldGameProcImp::kFreePlay; ++i) host.Exec();
    ASSERT_NE(FieldPlayStandIns().field, nullptr);
    FieldPlayStandIns().field->codes = {want};
    if (want == 1) {
      // 1 comes from the event that asks to leave the field.
      events->triggers = true;
      // A code 1 from the field itself would mean a map exit, not leaving. The first Exec starts
      // the event by its trigger; with leave set, the second ends it and returns 1.
      FieldPlayStandIns().field->codes = {};
      host.Exec();
      events->leave = 1;
    }
    EXPECT_EQ(host.Exec(), want);
    // This comes before the host leaves its scope, which destroys the manager that events points
    // to.
    events->Reset();
  }
}

TEST_F(FieldHost, SaveThenLoadStateRoundTripsThroughTheStreams) {
  COGameHostProcImp host(0, 1);
  uint8_t a[64] = {}, b[64] = {};
  CMBitWriter wa, wb;
  wa.Init(a, sizeof a);
  wb.Init(b, sizeof b);
  log.Clear();
  host.SaveState(&wa, &wb);
  // Bits still held by the writers must reach the buffers before the readers start on them.
  wa.Flush();
  wb.Flush();
  EXPECT_EQ(log.Text(), "save.StoreSaveBlock() events.SaveState()");
  CMBitReader ra, rb;
  ra.Init(a, sizeof a);
  rb.Init(b, sizeof b);
  log.Clear();
  host.LoadState(9, &ra, &rb);
  // The holder's part comes first in stream A, then the event variables.
  EXPECT_EQ(log.Text(), "save.LoadSaveBlock(9) events.LoadState(9) 90");
}

TEST_F(FieldHost, MenuHostAlternatesTheVersusMenuAndMatches) {
  Mng()->SetAreaId(6);
  auto host = std::make_unique<COMenuHostProcImp>();
  EXPECT_TRUE(Has("menu.Flags(clear=1,set=32)")) << log.Text();
  host->Exec();
  EXPECT_TRUE(Has("versus.Create()"));
  EXPECT_TRUE(Has("sound.LoadMusic(41)"));
  // Code 2 from the menu asks for a match. The screen is covered and the music faded first, so the
  // field does not come in the same step.
  Menus().versusCodes = {2};
  host->Exec();
  EXPECT_EQ(Mng()->GetFader()->GetState(), CMFader::kCovering);
  EXPECT_TRUE(Has("sound.StartMusicFade(30,0)")) << log.Text();
  int waited = 0;
  while (!host->ChildIsField() && waited < 200) {
    host->Exec();
    ++waited;
  }
  // Each turn of the loop is one Exec: 70 of them wait and the 71st makes the field.
  EXPECT_EQ(waited, 71) << "70 frames, then the field";
  EXPECT_TRUE(Has("events.StartAreaEntry(6)")) << log.Text();
  ASSERT_NE(COFieldGameProcImp::GetInstance(), nullptr);
  // With this lock START does not open the data menu during a match.
  EXPECT_TRUE(*COFieldGameProcImp::GetInstance()->GetHolder()->GetFlags() & CMMapDataHolder::kMenuLock);

  // 25 from the field does not end the match; 17 waits and returns to the menu.
  events->update = 1;
  COFieldGameProcImp::GetInstance()->RequestMap(0);
  for (int i = 0; i < 6; ++i) host->Exec();
  ASSERT_NE(FieldPlayStandIns().field, nullptr);
  FieldPlayStandIns().field->codes = {25};
  EXPECT_EQ(host->Exec(), 0u);
  EXPECT_TRUE(host->ChildIsField());
  FieldPlayStandIns().field->codes = {17};
  host->Exec();
  // The log still holds the first menu's creation; uncleared, it would end the loop below after 0
  // steps.
  log.Clear();
  waited = 0;
  while (!Has("versus.Create()") && waited < 200) {
    EXPECT_EQ(host->Exec(), 0u);
    ++waited;
  }
  EXPECT_EQ(waited, 71);
  // 17 or 1 from the menu ends the host with 1.
  Menus().versusCodes = {17};
  EXPECT_EQ(host->Exec(), 1u);
  log.Clear();
  host.reset();
  EXPECT_TRUE(Has("adhoc.Disconnect()")) << log.Text();
  EXPECT_TRUE(Has("menu.Flags(clear=124,set=0)")) << log.Text();
  Readopt();
}

TEST_F(FieldHost, MapLoadMakesTheFieldAfterTheHolderAndThenTheHud) {
  COMapLoadProcImp proc(9);
  EXPECT_TRUE(Has("map.LoadMapPack(9,0)")) << log.Text();
  EXPECT_TRUE(Has("save.CreateSaveBlock() effectscript.Create()"));
  // Each Exec does one stage: the first finds the holder loading, the second moves to step 1, the
  // third makes the field, the fourth sets up the HUD, and the fifth returns the field's code.
  proc.Exec();
  EXPECT_EQ(proc.GetField(), nullptr) << "the holder still loads";
  proc.Exec();
  EXPECT_EQ(proc.GetStep(), 1);
  EXPECT_EQ(proc.GetField(), nullptr);
  log.Clear();
  proc.Exec();
  ASSERT_NE(proc.GetField(), nullptr);
  // The whole log is compared, so the order counts: the holder prepares before the field is
  // created, and the three camera key points follow.
  EXPECT_EQ(log.Text(),
            "map.PrepareField() field.Create(1) camera.AddKeyPoint(-100,-105,-250,1|100,-108,-200,1) "
            "camera.AddKeyPoint(500,-15,-200,1|5000,-15,-200,1) "
            "camera.AddKeyPoint(2500,-8,-750,1|4500,-8,-750,1)");
  log.Clear();
  proc.Exec();
  EXPECT_EQ(log.Text(), "hud.Mode(1)");
  FieldPlayStandIns().field->codes = {17};
  EXPECT_EQ(proc.Exec(), 17u) << "the field's code unchanged";
  EXPECT_EQ(proc.GetStep(), 3);
}

// The scene set's wall points into the field and its talk window lives in the
// field game's window manager: both must go before the field game does.
TEST_F(FieldHost, MenuHostTakesTheSceneSetDownBeforeItsFieldGame) {
  CMEventMng::Destroy();
  const std::string text = scripttext::Make("6 5 5\n10\n\n@5\n10\n");
  CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
  // The double was destroyed with the old manager, so the pointer must not be used again.
  events = nullptr;
  auto host = std::make_unique<COMenuHostProcImp>();
  host->Exec();
  Menus().versusCodes = {2};
  // 80 steps leave room for the 71 that the menu host needs to bring up its field.
  for (int i = 0; i < 80 && !host->ChildIsField(); ++i) host->Exec();
  ASSERT_TRUE(host->ChildIsField());
  game()->RequestMap(0);
  for (int i = 0; i < 6 && !FieldPlayStandIns().field; ++i) host->Exec();
  ASSERT_NE(FieldPlayStandIns().field, nullptr);
  CMEventScript* script = GetEventMng()->GetScript();
  ASSERT_NE(script, nullptr);
  script->CreateSceneSet();
  // A wall record inside the field's own memory.
  uint32_t* wall = FieldPlayStandIns().field->GetDebugDrawWord();
  *wall = 3;
  script->GetSceneSet()->walls[1] = wall;
  script->ShowTalkWindow();
  host.reset();  // under ASan a freed field or window pool would show here
  EXPECT_EQ(COFieldGameProcImp::GetInstance(), nullptr);
  EXPECT_EQ(GetEventMng(), nullptr);
  Readopt();
}

// The real event manager: the arrival entry changes to the title.
TEST_F(FieldHost, AnEventsProcessSwitchWaitsUntilTheHostsExecReturns) {
  CMEventMng::Destroy();
  const std::string text = scripttext::Make("6 1 1\n10\n\n@1\n19 4\n10\n");
  CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
  events = nullptr;
  Mng()->ChangeProcess(12);
  ASSERT_NE(COGameHostProcImp::GetInstance(), nullptr);
  int frames = 0;
  while (Mng()->GetCurrentId() == 30 && frames < 10) {
    // The script asks for process 4 from inside the host's Exec. Changing there would destroy the
    // host and its event manager while their own calls are still on the stack, so the change has
    // to follow once Exec has returned.
    Mng()->Step();
    ++frames;
  }
  EXPECT_EQ(Mng()->GetCurrentId(), 4);
  EXPECT_NE(Mng()->GetTitleProc(), nullptr) << "the title is current";
  EXPECT_EQ(COGameHostProcImp::GetInstance(), nullptr);
  EXPECT_EQ(GetEventMng(), nullptr) << "the host took its event manager down";
  Readopt();
}

}  // namespace
