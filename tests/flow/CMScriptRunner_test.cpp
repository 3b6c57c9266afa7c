// The common commands and the wait and movement tasks, with recording
// stand-ins for the fader, the music stack and the sound manager.
#include "flow/CMScriptRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ScriptText.h"
#include "SlotZeroPlayer.h"
#include "core/CMPadMng.h"
#include "flow/CMProcMng.h"
#include "flow/CMScriptTask.h"
#include "platform/Input.h"
#include "ui/CMTelop.h"

namespace {

using scripttext::Make;

class RecordingServices : public CMScriptServices {
 public:
  void Fade(int32_t opcode) override { Log("fade " + std::to_string(opcode)); }
  void MusicLoad(int32_t i) override { Log("load " + std::to_string(i)); }
  void MusicPlay(int32_t i) override { Log("play " + std::to_string(i)); }
  void MusicFadeOut(int32_t f) override { Log("fadeout " + std::to_string(f)); }
  void MusicUnloadCurrent() override { Log("unload"); }
  void MusicPopTo(int32_t l) override { Log("popto " + std::to_string(l)); }
  int32_t PlaySe(int32_t id) override {
    Log("se " + std::to_string(id));
    // The handle is the id plus 1000, so a later "stop 1020" names the sound that "se 20" started.
    return 1000 + id;
  }
  void StopSe(int32_t h) override { Log("stop " + std::to_string(h)); }
  void Log(const std::string& s) { log.push_back(s); }
  std::vector<std::string> log;
};

// A runner whose extension commands 100.. log their first argument.
class TestRunner : public CMScriptRunner {
 public:
  uint32_t ExecExtended(int32_t opcode) override {
    // Command and argument share one number: "100 3" is kept as 100003. Returning 0 lets the
    // script run on within the same Run.
    if (opcode >= 100 && opcode < 280) trace.push_back(opcode * 1000 + GetIntArg(0));
    return 0;
  }
  void LoadText(const std::string& t) {
    text = t;
    Load(text.data(), static_cast<uint32_t>(text.size()));
  }
  std::string text;
  std::vector<int32_t> trace;
};

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetScriptServices(&services); }
  // A test's runner is a local and is gone by now, so the stops its destructor sends still reached
  // the recorder; the pointer is cleared before the services member dies.
  void TearDown() override { SetScriptServices(nullptr); }
  RecordingServices services;
};

TEST_F(RunnerTest, WaitFramesContinuesOnTheFourthPollForSeven) {
  TestRunner r;
  r.LoadText(Make("8 7\n100 1\n10\n"));
  int polls = 0;
  // The Run that reaches the wait counts as poll 1 and three more follow. The bound of 10 keeps a
  // wait that does not end from hanging the test.
  while (r.trace.empty() && polls < 10) {
    r.Run(0);
    ++polls;
  }
  EXPECT_EQ(polls, 4);
  EXPECT_EQ(r.GetExitCode(), 1);
}

TEST_F(RunnerTest, ShortWaitsDoNotWait) {
  for (const char* wait : {"8 1\n", "8 0\n", "9 1\n"}) {
    TestRunner r;
    r.LoadText(Make(std::string(wait) + "100 1\n10\n"));
    r.Run(0);
    EXPECT_EQ(r.trace.size(), 1u) << wait;
  }
}

TEST_F(RunnerTest, WaitProcessExitTimesOutOrTakesTheLow16Bits) {
  // With a limit of 10 and no code the wait gives up on the fifth poll and n0 holds 4. With 0 it
  // is still waiting after three empty polls. A code is stored as its low 16 bits: 70000 - 65536 =
  // 4464.
  struct Case {
    const char* script;
    std::vector<int32_t> values;  // Run values, one per poll
    int32_t n0;
    int polls;  // the poll that let the script go on
  } cases[] = {
      {"18 10\n", {0, 0, 0, 0, 0, 0}, 4, 5},
      {"18 0\n", {0, 0, 0, 300}, 300, 4},
      {"18 0\n", {0, 70000}, 4464, 2},
      {"18 10\n", {0, 0, 7}, 7, 3},
  };
  for (const auto& c : cases) {
    TestRunner r;
    r.LoadText(Make(std::string(c.script) + "100 %n0\n10\n"));
    int polls = 0;
    for (int32_t v : c.values) {
      r.Run(v);
      ++polls;
      if (!r.trace.empty()) break;
    }
    ASSERT_EQ(r.trace.size(), 1u) << c.script;
    EXPECT_EQ(r.trace[0], 100000 + c.n0) << c.script;
    EXPECT_EQ(polls, c.polls) << c.script;
  }
}

TEST_F(RunnerTest, WaitProcessExitIgnoresCodesFromBeforeTheCommand) {
  TestRunner r;
  r.LoadText(Make("18 0\n100 %n0\n10\n"));
  r.Run(9);  // the command clears the run value it was started with
  EXPECT_TRUE(r.trace.empty());
  r.Run(0);
  EXPECT_TRUE(r.trace.empty());
}

TEST_F(RunnerTest, ControlFlowWithNestedBraces) {
  TestRunner r;
  // Lines starting with 6 tie an entry to a label, such as entry 0 to @1. Under @1, "2 0" skips
  // its block and the 0 block runs, giving 2 and 3, while "2 5" gives 4. After the third test,
  // command 100 clears the condition, so 7 is skipped. The loop of command 11 counts n1 down from
  // 3 and gives 3, 2, 1.
  r.LoadText(Make("6 0 1\n6 1 2\n6 2 3\n10\n"
                  "@1\n"
                  "2 0\n{\n100 1\n{\n}\n}\n0\n{\n100 2\n{\n100 3\n}\n}\n"
                  "2 5\n{\n100 4\n}\n0\n{\n100 5\n}\n"
                  "2 0\n{\n}\n100 6\n0\n{\n100 7\n}\n"
                  "%n1 = 3\n11 %n1\n{\n100 %n1\n{\n%n1 = %n1-1\n}\n}\n100 8\n10\n"
                  "@2\n"
                  "{\n3 4\n100 11\n10\n}\n"
                  "@3\n"
                  "11 1\n{\n{\n5 5\n}\n}\n"
                  "@4\n"
                  "{\n{\n100 10\n4\n"
                  "@5\n"
                  "100 12\n10\n"));
  // This first Run executes the lines that register the entries and stops at command 10;
  // StartEntry needs them registered.
  r.Run(0);
  r.StartEntry(0);
  r.Run(0);
  EXPECT_EQ(r.trace, (std::vector<int32_t>{100002, 100003, 100004, 100006, 100003, 100002, 100001, 100008}));
  EXPECT_EQ(r.GetBlockDepth(), 0);

  r.trace.clear();
  r.StartEntry(1);
  r.Run(0);
  EXPECT_EQ(r.trace, (std::vector<int32_t>{100010, 100011}));
  EXPECT_EQ(r.GetBlockDepth(), 1);  // the block around the call

  r.trace.clear();
  r.StartEntry(2);
  r.Run(0);
  EXPECT_EQ(r.trace, (std::vector<int32_t>{100012}));
  EXPECT_EQ(r.GetBlockDepth(), 0);  // the goto left the loop and its blocks
}

TEST_F(RunnerTest, ConditionalGotoAndEntryJump) {
  TestRunner r;
  // "17 0 8" falls through and "17 1 8" jumps to @8, which skips the 2. There "7 3" jumps to entry
  // 3, tied to @7 by the first line.
  r.LoadText(Make("6 3 7\n17 0 8\n100 1\n17 1 8\n100 2\n10\n@7\n100 7\n10\n@8\n100 8\n7 3\n"));
  r.Run(0);
  EXPECT_EQ(r.trace, (std::vector<int32_t>{100001, 100008, 100007}));
}

TEST_F(RunnerTest, StartEntryDeletesAPendingWaitForeverAndResetsTheExitCode) {
  TestRunner r;
  r.LoadText(Make("6 0 1\n10\n@1\n100 1\n18 0\n"));
  EXPECT_EQ(r.Run(0), 1);
  // Command 10 leaves a wait task behind along with exit code 1. StartEntry has to remove both, or
  // the entry's commands would stay blocked behind that wait.
  ASSERT_NE(r.GetWaitTask(), nullptr);
  r.StartEntry(0);
  EXPECT_EQ(r.GetWaitTask(), nullptr);
  EXPECT_EQ(r.GetExitCode(), 0);
  EXPECT_EQ(r.Run(0), 0);
  EXPECT_EQ(r.trace, std::vector<int32_t>{100001});
}

TEST_F(RunnerTest, EntryStartsAndLabelJumpsDropOpenBlocks) {
  TestRunner r;
  r.LoadText(Make("6 0 1\n10\n@1\n{\n{\n3 2\n@2\n18 0\n"));
  r.Run(0);
  for (int i = 0; i < 50; ++i) {
    r.StartEntry(0);
    r.Run(0);
  }
  // Each round opens two braces and the call adds a third level. If StartEntry kept old blocks, 50
  // rounds would pile up 150 levels; the depth stays at 3.
  EXPECT_EQ(r.GetBlockDepth(), 3);
  r.JumpToLabel(2);
  EXPECT_EQ(r.GetBlockDepth(), 0);
}

TEST_F(RunnerTest, RunReturnsWhenAPathRunsOffTheEnd) {
  TestRunner r;
  r.LoadText(Make("100 1\n5 9\n"));  // label 9 is undefined: the jump lands at the end
  EXPECT_EQ(r.Run(0), 0);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.Run(0), 0);
  EXPECT_EQ(r.trace, std::vector<int32_t>{100001});
}

TEST_F(RunnerTest, FaderMusicAndSoundCommandsReachTheServices) {
  TestRunner r;
  // Command 189 takes a slot and a sound: putting 21 in slot 1 first stops 1020, then plays 21.
  // Command 190 stops 1021, but slot 2 is empty and slot 7 is not accepted, so neither leaves an
  // entry. Command 185 asks for the fade-out with 30 on its own.
  r.LoadText(Make("24\n25\n26\n27\n28\n29\n183 3\n184 4\n185\n186\n187\n188 9\n"
                  "189 1 20\n189 1 21\n190 1\n190 2\n189 7 5\n10\n"));
  r.Run(0);
  EXPECT_EQ(services.log,
            (std::vector<std::string>{"fade 24", "fade 25", "fade 26", "fade 27", "fade 28", "fade 29", "load 3",
                                      "play 4", "fadeout 30", "unload", "popto 0", "se 9", "se 20", "stop 1020",
                                      "se 21", "stop 1021"}));
  EXPECT_EQ(r.GetSoundSlot(1), -1);
}

TEST_F(RunnerTest, CaptionCommandsDriveTheProcessManagersCaption) {
  CMProcMng::Create();
  TestRunner r;
  // The first 211 finds no caption. 210 makes one and the next 211 fades it in; the wait from "8
  // 3" then ends this Run, so the fading-in state can be checked before 212 starts the fade-out.
  r.LoadText(Make("211 20\n210 27\n211 20\n100 1\n8 3\n212 0\n100 2\n"));
  r.Run(0);
  CMTelop* caption = GetProcMng()->GetCaption();
  ASSERT_NE(caption, nullptr) << "211 without a caption does nothing, 210 makes one";
  EXPECT_EQ(caption->GetState(), CMTelop::kFadingIn);
  while (r.trace.size() < 2) r.Run(0);
  EXPECT_EQ(caption->GetState(), CMTelop::kFadingOut);
  CMProcMng::Destroy();
}

TEST_F(RunnerTest, DestructorStopsTheSoundsItKept) {
  {
    TestRunner r;
    r.LoadText(Make("189 0 5\n189 3 6\n10\n"));
    r.Run(0);
    services.log.clear();
  }
  EXPECT_EQ(services.log, (std::vector<std::string>{"stop 1005", "stop 1006"}));
}

TEST_F(RunnerTest, InstallingAWaitTaskOverAPendingOneDeletesIt) {
  static int alive = 0;
  struct Counted : CMScriptTask {
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    uint32_t Update() override { return 0; }
  };
  {
    TestRunner r;
    // The runner takes ownership: the second call deletes the first task, and the runner's
    // destructor deletes the second.
    r.SetWaitTask(new Counted);
    r.SetWaitTask(new Counted);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST_F(RunnerTest, UnknownAndNoOpCommandsOnlyClearTheThreadState) {
  TestRunner r;
  // 276 lies in the range TestRunner logs, so the empty trace also shows that it is handled
  // without reaching ExecExtended.
  r.LoadText(Make("2 0\n{\n}\n1\n0\n{\n100 1\n}\n30 2\n32\n276 1\n10\n"));
  r.Run(0);
  EXPECT_TRUE(r.trace.empty());  // command 1 between if and else cleared the else condition
  EXPECT_EQ(r.GetThreadState(), CMScript::kRunning);
}

// Command 9 ends on START from the real pad only: with a key player in slot 0
// (a demo replay) the recording's START must not end it and the player's must.
TEST_F(RunnerTest, WaitFramesOrStartEndsOnTheRealPadsStart) {
  const struct {
    const char* what;
    bool player;       // a key player in slot 0
    bool realStart;    // the real pad presses START on frame 2
    bool playerStart;  // the recording presses START on frame 2
  } cases[] = {
      {"slot 0 live, real START", false, true, false},
      {"player idle, real START", true, true, false},
      {"player START, real idle", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    input::ResetController();
    CreatePadMng();
    {
      // The pointer stays null in the first case, leaving slot 0 to the real pad; otherwise the
      // player is destroyed at the end of this block, before DestroyPadMng.
      std::unique_ptr<testpad::SlotZeroPlayer> player;
      if (c.player) {
        player = std::make_unique<testpad::SlotZeroPlayer>(
            std::vector<std::pair<uint16_t, uint16_t>>{{1, 0}, {1, c.playerStart ? uint16_t{kPadStart} : uint16_t{0}}});
        ASSERT_TRUE(testpad::SlotZeroPlayer::Open());
      }
      const input::ControllerSample samples[] = {{}, {c.realStart ? input::kButtonStart : 0u}};
      input::SetScript(samples, 2);
      TestRunner r;
      r.LoadText(Make("9 60\n100 1\n10\n"));
      // The pad is updated before the script so that Run sees this frame's buttons. START comes
      // with the second update, so the first Run has to leave the wait pending.
      GetPadMng()->Update();
      r.Run(0);
      EXPECT_TRUE(r.trace.empty());
      GetPadMng()->Update();
      r.Run(0);
      EXPECT_EQ(r.trace.empty(), !c.realStart);
    }
    DestroyPadMng();
  }
  input::ResetController();
}

// A point that only moves through the task interface.
class Point : public CMTaskObject {
 public:
  const VtgVector* GetPosition() override { return &p; }
  void SetPosition(const VtgVector& v) override { p = v; }
  void Translate(const VtgVector& d) override {
    p.x += d.x, p.y += d.y, p.z += d.z;
    steps.push_back(d);
  }
  uint32_t IsIdle() override { return idle; }
  VtgVector p{0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<VtgVector> steps;
  uint32_t idle = 0;
};

TEST(MoveTasks, EasedStepsShrinkAndAddUpToTheDelta) {
  Point pt;
  auto* task = new CMMoveEased(&pt, {16.0f, -32.0f, 0.0f, 1.0f}, 4);
  int updates = 0;
  while (!task->Update()) ++updates;
  EXPECT_EQ(updates, 4);
  // The shares 7, 5, 3 and 1 add up to 16, so for the x delta of 16 they are the steps themselves;
  // y has -32 and takes twice as much with the sign turned.
  const float shares[] = {7.0f, 5.0f, 3.0f, 1.0f};
  ASSERT_EQ(pt.steps.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(pt.steps[i].x, shares[i]);
    EXPECT_FLOAT_EQ(pt.steps[i].y, -2.0f * shares[i]);
  }
  delete task;
  // Compared exactly, not within a tolerance, since the destructor sets the target itself and
  // removes rounding left by the steps.
  EXPECT_EQ(pt.p.x, 16.0f);
  EXPECT_EQ(pt.p.y, -32.0f);
  EXPECT_EQ(pt.p.w, 1.0f);
}

TEST(MoveTasks, DeletingAnUnfinishedEasedOrArcTaskSnapsToTheTarget) {
  Point a, b;
  a.p.w = 3.0f;  // a zone's radius stays
  auto* eased = new CMMoveEased(&a, {5.0f, 6.0f, 7.0f, 1.0f}, 10);
  eased->Update();
  delete eased;
  EXPECT_EQ(a.p.x, 5.0f);
  EXPECT_EQ(a.p.y, 6.0f);
  EXPECT_EQ(a.p.z, 7.0f);
  EXPECT_EQ(a.p.w, 3.0f);
  b.p = {10.0f, 0.0f, 0.0f, 1.0f};
  auto* arc = new CMMoveArc(&b, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, false, 8);
  arc->Update();
  delete arc;
  EXPECT_EQ(b.p.x, 0.0f);
  EXPECT_EQ(b.p.z, 10.0f);
}

TEST(MoveTasks, LinearReachesItsTargetAndStaysWhereItIsWhenDeleted) {
  Point pt;
  pt.p = {1.0f, 2.0f, 3.0f, 1.0f};
  // Takes a target where CMMoveEased takes a delta: from 1, 2, 3 the steps are 1, 0 and -2, four
  // times.
  auto* task = new CMMoveLinear(&pt, {5.0f, 2.0f, -5.0f, 1.0f}, 4);
  int updates = 0;
  while (!task->Update()) ++updates;
  EXPECT_EQ(updates, 4);
  EXPECT_FLOAT_EQ(pt.p.x, 5.0f);
  EXPECT_FLOAT_EQ(pt.p.y, 2.0f);
  EXPECT_FLOAT_EQ(pt.p.z, -5.0f);
  Point q;
  // One update moves 8 / 4 = 2, and deleting the task leaves the point there instead of snapping.
  auto* half = new CMMoveLinear(&q, {8.0f, 0.0f, 0.0f, 1.0f}, 4);
  half->Update();
  delete half;
  EXPECT_FLOAT_EQ(q.p.x, 2.0f);
  auto* none = new CMMoveLinear(&q, {9.0f, 0.0f, 0.0f, 1.0f}, 0);
  EXPECT_EQ(none->Update(), 1u);
  delete none;
  EXPECT_FLOAT_EQ(q.p.x, 2.0f);
}

TEST(MoveTasks, ArcTurnsAroundTheCentreAndReachesTheTarget) {
  struct Case {
    VtgVector start, target;
    bool otherWay;
  } cases[] = {
      {{10.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, false},
      {{10.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 20.0f, 1.0f}, false},  // the radius grows evenly
      {{10.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 10.0f, 1.0f}, true},   // three quarters the other way
  };
  for (const auto& c : cases) {
    Point pt;
    pt.p = c.start;
    VtgVector centre{0.0f, 0.0f, 0.0f, 1.0f};
    auto* task = new CMMoveArc(&pt, centre, c.target, c.otherWay, 6);
    bool wentNegativeZ = false, stayedOnCircle = true;
    while (!task->Update()) {
      // The short way from +x to +z keeps z at 0 or above; only the other way passes through
      // negative z, which makes this the test of direction.
      wentNegativeZ |= pt.p.z < -1.0f;
      float r = VtgMath__Vec3Length(&pt.p);
      if (c.target.z == 10.0f && std::abs(r - 10.0f) > 1e-3f) stayedOnCircle = false;
      EXPECT_NEAR(pt.p.y, 0.0f, 1e-4f);
    }
    EXPECT_NEAR(pt.p.x, c.target.x, 1e-3f);
    EXPECT_NEAR(pt.p.z, c.target.z, 1e-3f);
    EXPECT_EQ(wentNegativeZ, c.otherWay);
    EXPECT_TRUE(stayedOnCircle);
    // Deleted after the checks, because the destructor's snap to the target would hide an arc that
    // ended elsewhere.
    delete task;
  }
}

TEST(MoveTasks, WaitObjectDonePollsTheObject) {
  Point pt;
  CMWaitObjectDone wait(&pt);
  EXPECT_EQ(wait.Update(), 0u);
  pt.idle = 1;
  EXPECT_EQ(wait.Update(), 1u);
}

}  // namespace
