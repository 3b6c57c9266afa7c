// The process manager with fake processes: switching by id, pending switches,
// parameters, save state, screenshot names, and switches asked for from inside
// the current process's own calls.
#include "flow/CMProcMngImp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CMBitStream.h"
#include "core/PowerState.h"
#include "core/Trace.h"
#include "flow/CMProc.h"
#include "ui/CMTelop.h"
#include "platform/Input.h"
#include "SlotZeroPlayer.h"
#include "flow/COFieldPlay.h"
#include "tests/common/FieldPlayStandIn.h"

namespace {

// Shared by the fakes and read by the tests after a process may already be gone, so it lives
// outside the objects. Entries read "id event", as in "7 exec", and SetUp empties it before each
// test.
std::vector<std::string> g_log;

// What the next fake process does inside its calls.
struct Script {
  uint32_t exitCode = 0;
  int32_t switchInExec = 0;  // ChangeProcess(id) from inside Exec
  int32_t switchInDraw = 0;
  bool deleteInExec = false;
};
// Copied by the FakeProc constructor, so it has to be filled before the switch that makes the
// process. Resetting it afterwards leaves that process's copy alone and gives the next one an
// empty script.
Script g_script;

class FakeProc : public CMProc {
 public:
  explicit FakeProc(int id) : id_(id), script_(g_script) { Log("new"); }
  ~FakeProc() override { Log("delete"); }
  uint32_t Exec() override {
    Log("exec");
    if (script_.switchInExec) GetProcMng()->ChangeProcess(script_.switchInExec);
    if (script_.deleteInExec) GetProcMng()->DeleteProcess();
    // Logging reads id_, so a manager that deleted the process inside the request would make this
    // line read a freed object. The entry also marks where Exec ended, which lets tests tell a
    // deferred switch from an immediate one.
    Log("exec end");  // touches this object after the request
    return script_.exitCode;
  }
  void Draw(VtgContext*) override {
    Log("draw");
    if (script_.switchInDraw) GetProcMng()->ChangeProcess(script_.switchInDraw);
    Log("draw end");
  }
  void DrawDebug(VtgContext*) override { Log("drawdebug"); }
  void EndFrame() override { Log("endframe"); }
  void SaveState(CMBitWriter* a, CMBitWriter*) override { a->WriteBits(0xA5, 8); }
  void LoadState(uint32_t, CMBitReader* a, CMBitReader*) override { loaded = a->ReadBits(8); }

  uint32_t loaded = 0;

 private:
  void Log(const char* what) { g_log.push_back(std::to_string(id_) + " " + what); }
  int id_;
  Script script_;
};

// The id is a template argument because a factory receives just the manager; each instance is a
// separate function with its id built in.
template <int kId>
CMProc* MakeFake(CMProcMngImp&) {
  return new FakeProc(kId);
}

class ProcMngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_script = {};
    // OverrideFactory hands back the factory it replaces, so installing null is a way to read the
    // old one. The ids also index saved_, whose 35 entries reach up to id 34.
    for (int id : {5, 7, 9, 30}) saved_[id] = CMProcMngImp::OverrideFactory(id, nullptr);
    CMProcMngImp::OverrideFactory(5, MakeFake<5>);
    CMProcMngImp::OverrideFactory(7, MakeFake<7>);
    CMProcMngImp::OverrideFactory(9, MakeFake<9>);
    CMProcMngImp::OverrideFactory(30, MakeFake<30>);
    // The hosts the table makes play on the stand-in field.
    BindFieldPlay(FieldPlayLinksStandIn());
    CMProcMng::Create();
    mng = static_cast<CMProcMngImp*>(GetProcMng());
  }
  void TearDown() override {
    CMProcMng::Destroy();
    BindFieldPlay({});
    for (int id : {5, 7, 9, 30}) CMProcMngImp::OverrideFactory(id, saved_[id]);
  }
  // One frame as the frame loop calls the manager.
  uint8_t Frame() {
    uint8_t quit = mng->Step();
    mng->Draw();
    mng->EndFrame();
    mng->FlipFrame();
    return quit;
  }

  CMProcMngImp* mng = nullptr;
  CMProcFactoryFn saved_[35] = {};
};

TEST_F(ProcMngTest, StartsWithIdThreeAndNoProcess) {
  EXPECT_EQ(mng->GetCurrentId(), 3);
  EXPECT_EQ(mng->GetCurrentProc(), nullptr);
  EXPECT_EQ(mng->SwapByteFlag(0), 1) << "the spare flag starts at 1";
  Frame();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(mng->GetFrameCounter(), 1u);
}

TEST_F(ProcMngTest, PendingSwitchAppliesAtFlipAndRunsExecBeforeDraw) {
  // The request is merely noted here. Step, Draw and EndFrame run one by one instead of through
  // Frame, so that the log can be checked just before FlipFrame carries it out.
  mng->SetPendingProcess(7);
  mng->Step();
  mng->Draw();
  mng->EndFrame();
  EXPECT_TRUE(g_log.empty()) << "nothing switches before the flip";
  mng->FlipFrame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"7 new"}));
  EXPECT_EQ(mng->GetFrameCounter(), 0u) << "a frame that switches is not counted";
  EXPECT_EQ(mng->GetPendingId(), 0);
  g_log.clear();
  Frame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"7 exec", "7 exec end", "7 draw", "7 draw end", "7 endframe"}));
  EXPECT_EQ(mng->GetFrameCounter(), 1u);
}

TEST_F(ProcMngTest, DrawDebugIsCalledAfterDrawOnlyWhenAsked) {
  mng->ChangeProcess(7);
  g_log.clear();
  Frame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"7 exec", "7 exec end", "7 draw", "7 draw end", "7 endframe"}));
  mng->SetDrawDebug(true);
  g_log.clear();
  Frame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"7 exec", "7 exec end", "7 draw", "7 draw end", "7 drawdebug",
                                             "7 endframe"}));
  // A frame without a step draws nothing, its debug overlay included.
  g_log.clear();
  mng->Draw();
  EXPECT_TRUE(g_log.empty());
}

TEST_F(ProcMngTest, PendingSwitchWaitsWhileQuitIsSet) {
  mng->SetQuit(1);
  mng->SetPendingProcess(7);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(mng->GetCurrentId(), 3);
  EXPECT_EQ(mng->GetFrameCounter(), 0u) << "nothing is counted while quitting";
  EXPECT_TRUE(g_log.empty());
}

TEST_F(ProcMngTest, ParametersSurviveTheSwitch) {
  mng->SetAreaId(21);
  mng->SetMapNo(71);
  mng->SetStartParam(3);
  mng->SetEventEntry(900);
  // Two switches in a row, so the four values have to outlive one process being made and another
  // being deleted. The log shows that the old process goes before the new one is made.
  mng->ChangeProcess(7);
  mng->ChangeProcess(9);
  EXPECT_EQ(mng->GetAreaId(), 21);
  EXPECT_EQ(mng->GetMapNo(), 71);
  EXPECT_EQ(mng->GetStartParam(), 3);
  EXPECT_EQ(mng->GetEventEntry(), 900u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"7 new", "7 delete", "9 new"}));
}

TEST_F(ProcMngTest, IdsRecordAsTheTableSays) {
  // Ids 11, 12 and 13 collapse to 30. The other rows are recorded unchanged, including ones with
  // no process and -4, so GetCurrentId alone does not tell whether a process exists.
  struct Case {
    int32_t id;
    int32_t recorded;
  } cases[] = {{11, 30}, {12, 30}, {13, 30}, {30, 30}, {2, 2}, {3, 3},   {8, 8},
               {31, 31}, {0, 0},   {35, 35}, {-4, -4}, {4, 4}, {25, 25}, {18, 18}};
  for (const Case& c : cases) {
    mng->ChangeProcess(c.id);
    EXPECT_EQ(mng->GetCurrentId(), c.recorded) << "id " << c.id;
    // 11, 12, 13 and 30: a game host, 18: a caution, 4: the title
    EXPECT_EQ(mng->GetCurrentProc() != nullptr, c.recorded == 30 || c.id == 18 || c.id == 4) << "id " << c.id;
    EXPECT_EQ(mng->GetTitleProc() != nullptr, c.id == 4) << "only the title is the title process";
  }
  mng->ChangeProcess(2);
  g_log.clear();
  Frame();
  EXPECT_TRUE(g_log.empty()) << "without a process nothing runs or draws";
}

TEST_F(ProcMngTest, AnIdWithoutAProcessSaysSoOnce) {
  // 34 is used by no other test here, so its report is still due.
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    mng->ChangeProcess(34);
    EXPECT_EQ(mng->GetCurrentProc(), nullptr);
    EXPECT_EQ(mng->GetCurrentId(), 34);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string line = "process 34 (CKPsmfMovieProc) is not built yet";
  const size_t first = err.find(line);
  // Has to stop the test on a miss: with first at npos, first + 1 wraps to 0 and the second search
  // would look through the whole text again and prove nothing.
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(line, first + 1), std::string::npos) << err;
}

TEST_F(ProcMngTest, ExitCodesDoNotDeleteTheProcessAndFieldActiveIsClearedPerStep) {
  g_script.exitCode = 7;
  mng->ChangeProcess(7);
  g_powerState.fieldActive = 1;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(g_powerState.fieldActive, 0);
  EXPECT_EQ(mng->GetCurrentId(), 7);
  EXPECT_NE(mng->GetCurrentProc(), nullptr);
}

TEST_F(ProcMngTest, SwitchAskedFromInsideExecWaitsUntilExecReturns) {
  // Process 7 copies this script when it is made on the next line. The reset after it keeps
  // process 9, made later by the request, from asking for a switch in its own Exec.
  g_script.switchInExec = 9;
  mng->ChangeProcess(7);
  g_script = {};
  g_log.clear();
  // No flip is needed: unlike a pending id, a ChangeProcess asked for within Exec is carried out
  // by Step itself once Exec has returned.
  mng->Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"7 exec", "7 exec end", "7 delete", "9 new"}));
  EXPECT_EQ(mng->GetCurrentId(), 9);
  g_log.clear();
  mng->Draw();
  EXPECT_EQ(g_log, (std::vector<std::string>{"9 draw", "9 draw end"}))
      << "the new process is drawn in the same frame, as after a switch from the exit code";
}

TEST_F(ProcMngTest, SwitchOrDeleteAskedFromInsideDrawOrExecIsDeferred) {
  g_script.switchInDraw = 5;
  mng->ChangeProcess(7);
  g_script = {};
  mng->Step();
  g_log.clear();
  mng->Draw();
  EXPECT_EQ(g_log, (std::vector<std::string>{"7 draw", "7 draw end", "7 delete", "5 new"}));

  // Process 5 is current here; the script is for 9, which is made next. Its delete is held back
  // like a switch, but no process takes its place, so the current one ends up null.
  g_script.deleteInExec = true;
  mng->ChangeProcess(9);
  g_log.clear();
  mng->Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"9 exec", "9 exec end", "9 delete"}));
  EXPECT_EQ(mng->GetCurrentProc(), nullptr);
}

TEST_F(ProcMngTest, SaveStateAndLoadStateRoundTrip) {
  mng->SetEventEntry(42);
  mng->SetAreaId(17);
  mng->SetMapNo(200);
  mng->ChangeProcess(7);
  uint8_t a[16] = {}, b[16] = {};
  CMBitWriter wa, wb;
  wa.Init(a, sizeof a);
  wb.Init(b, sizeof b);
  mng->SaveState(&wa, &wb);
  // Three manager values take a byte each and the process adds its own byte, 4 in all; the values
  // 42, 17 and 200 fit in 8 bits.
  EXPECT_EQ(wa.Flush(), 4u);
  EXPECT_EQ(a[0], 42);
  EXPECT_EQ(a[1], 17);
  EXPECT_EQ(a[2], 200);
  EXPECT_EQ(a[3], 0xA5) << "the process's own part follows";

  mng->SetEventEntry(0);
  mng->SetAreaId(0);
  mng->SetMapNo(0);
  CMBitReader ra, rb;
  ra.Init(a, sizeof a);
  rb.Init(b, sizeof b);
  mng->LoadState(9, &ra, &rb);
  EXPECT_EQ(mng->GetEventEntry(), 42u);
  EXPECT_EQ(mng->GetAreaId(), 17);
  EXPECT_EQ(mng->GetMapNo(), 200);
  EXPECT_EQ(mng->GetCurrentId(), 30) << "a load opens the game host";
  ASSERT_NE(mng->GetCurrentProc(), nullptr);
  // The cast holds because id 30 is overridden with MakeFake<30>. The host had to exist before the
  // stream reached its fourth byte, since that byte is read by the process.
  EXPECT_EQ(static_cast<FakeProc*>(mng->GetCurrentProc())->loaded, 0xA5u);
}

TEST_F(ProcMngTest, ScreenshotNameCarriesTheFrameCounterInFiveDigits) {
  char name[32];
  CMProcMngImp::FormatScreenshotName(name, sizeof name, 42);
  EXPECT_STREQ(name, "vosk00042.bmp");
  CMProcMngImp::FormatScreenshotName(name, sizeof name, 123456);
  EXPECT_STREQ(name, "vosk123456.bmp");
  // Room for seven characters and the terminator, so the name is cut after vosk000 rather than
  // written past the end.
  char small[8];
  CMProcMngImp::FormatScreenshotName(small, sizeof small, 42);
  EXPECT_STREQ(small, "vosk000");
}

TEST_F(ProcMngTest, TheCaptionGoesInTheStepItsFadeOutEnds) {
  ASSERT_TRUE(mng->ShowCaption(27));
  CMTelop* caption = mng->GetCaption();
  ASSERT_NE(caption, nullptr);
  caption->FadeIn(0);
  for (int i = 0; i < 20; ++i) mng->Step();
  EXPECT_EQ(mng->GetCaption(), caption) << "a shown caption stays";
  EXPECT_TRUE(caption->IsFadeDone());
  caption->SetMode(0);
  caption->FadeOut(0);  // eased with no duration: at once
  mng->Step();
  EXPECT_EQ(mng->GetCaption(), nullptr);
  EXPECT_FALSE(mng->ShowCaption(37)) << "no caption 37";
}

TEST_F(ProcMngTest, AStartProcessWithoutAnIdRunsFromTheFirstStep) {
  // Unlike a pending switch, which takes effect at the flip, the process is made and gets its Exec
  // within the same first frame.
  mng->SetStartProcess([] { return MakeFake<7>(*static_cast<CMProcMngImp*>(GetProcMng())); });
  Frame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"7 new", "7 exec", "7 exec end", "7 draw", "7 draw end", "7 endframe"}));
  EXPECT_EQ(mng->GetCurrentId(), 0) << "no id names it";
  g_log.clear();
  Frame();
  EXPECT_EQ(g_log.front(), "7 exec") << "made once";
}

TEST_F(ProcMngTest, StartNewGameOpensHostTwelveFromScenarioZero) {
  mng->SetEventEntry(5);
  mng->StartNewGame();
  EXPECT_EQ(mng->GetEventEntry(), 0u);
  EXPECT_EQ(mng->GetCurrentId(), 30);
  EXPECT_EQ(mng->SetLoadingMark(1), 0);
  EXPECT_EQ(mng->SetLoadingMark(0), 1);
}

// The debug keys read the real pad: a key player in slot 0 holding other
// buttons (a demo replay) must not be what the manager copies.
TEST_F(ProcMngTest, StepCopiesTheRealPadNotSlotZero) {
  input::ResetController();
  CreatePadMng();
  {
    // Lives in its own block so that it is gone before DestroyPadMng runs. It feeds slot 0 with
    // SELECT and R, which the real samples do not press.
    testpad::SlotZeroPlayer player({{4, kPadSelect | kPadR}});
    ASSERT_TRUE(testpad::SlotZeroPlayer::Open());
    // L stays down in both samples and START joins in the second, so the real pad's newly pressed
    // buttons on the last frame are START alone.
    const input::ControllerSample samples[] = {{input::kButtonL}, {input::kButtonL | input::kButtonStart}};
    input::SetScript(samples, 2);
    for (int frame = 0; frame < 2; ++frame) {
      Frame();
      const CMPadState& real = *GetPadMng()->GetSource(0);
      EXPECT_EQ(mng->GetRealPadCopy().buttons, real.buttons) << "frame " << frame;
      EXPECT_NE(mng->GetRealPadCopy().buttons, GetPadState(0)->buttons) << "frame " << frame;
    }
    EXPECT_EQ(mng->GetRealPadCopy().buttons.pressed, kPadStart);
  }
  DestroyPadMng();
  input::ResetController();
}

}  // namespace

namespace {

// Exit codes step by step, and the parameter it was given.
std::vector<uint32_t> g_codes;
uint32_t g_param = 0;

class CodeProc : public CMProc {
 public:
  uint32_t Exec() override {
    if (step_ >= g_codes.size()) return 0;
    return g_codes[step_++];
  }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  void SetParam(uint32_t value) override { g_param = value; }

 private:
  size_t step_ = 0;
};

TEST_F(ProcMngTest, TheProcessTraceNamesSwitchesParametersAndNewExitCodes) {
  // SetUp has already put a fake at 9, so what is saved here is that fake; TearDown later restores
  // the factory from before it.
  CMProcFactoryFn saved = CMProcMngImp::OverrideFactory(9, [](CMProcMngImp&) -> CMProc* { return new CodeProc; });
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::string unknown;
  ASSERT_TRUE(SetTraceTopics("process", out, &unknown));
  // One code per frame. The 4 in frame 2 is traced, its repeat in frame 3 is not, and the 0 in
  // frame 4 lets the 4 in frame 5 count as new; 19 follows 4 directly and is new because it
  // differs.
  g_codes = {0, 4, 4, 0, 4, 19, 0};
  mng->SetStartProcess(9, true, 2);
  for (uint32_t f = 1; f <= 7; ++f) {
    SetTraceFrame(f);
    Frame();
  }
  EXPECT_EQ(g_param, 2u);
  SetTraceFrame(8);
  // Switching to 12 records 30; 11 maps to 30 as well and 5 comes twice, so four calls leave two
  // lines.
  for (int id : {12, 11, 5, 5}) mng->ChangeProcess(id);
  ClearTrace();
  CMProcMngImp::OverrideFactory(9, saved);
  // A stream opened for update needs repositioning between writing and reading; this also brings
  // the read back to the first line.
  std::rewind(out);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  // 11, 12 and 13 are recorded as 30; a code repeated on the next step is no
  // new exit; changing to the current id is no switch.
  EXPECT_EQ(text,
            "1 process switch=9\n1 process param=2\n2 process exit=4\n5 process exit=4\n6 process exit=19\n"
            "8 process switch=30\n8 process switch=5\n");
}

}  // namespace
