// The game's start-up, frame loop and tear-down run headless: call order,
// quitting, power states, frame pacing, the VBlank thread and the exit path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "adhoc/CMAdhocLink.h"
#include "boot/GameMain.h"
#include "boot/Options.h"
#include "core/CMFileMng.h"
#include "core/CMPadMng.h"
#include "core/PowerState.h"
#include "flow/CMProc.h"
#include "flow/CMProcMngImp.h"
#include "platform/Exit.h"
#include "platform/Input.h"
#include "platform/Power.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "tests/common/SoundMngFake.h"

namespace {

using Steps = std::vector<std::string>;

// One set-up, in order. The names are compared whole, arguments included, so moving a start-up
// step or changing a value such as the 222 means changing this list too.
const Steps kSetUp = {"VtgMath__InitVfpuConstants", "PushClock(222)", "GetHeapMng", "GetSystemConfig",
                      "SetupLanguageLayout", "CreateDisplayMng", "CMDisplayMng::Init", "CreateFileMng(1)",
                      "CreateSoundModules", "ProbeVolatileMem", "CreatePadMng", "OpenPadSlot(0)",
                      "OpenPadSlot(1)", "CMTextResource::Create", "VtgSystem__GetContextSize",
                      "VtgSystem__Init", "VtgContext__Init", "CMTextureMng::Create", "CMProcMng::Create"};
// Without a sound manager, a save manager or a message dialog.
const Steps kFrame = {"ResumeSettling",       "CMAdhocLink::Update",     "CMProcMng::Step",
                      "CMProcMng::Draw",      "CMFileMng::Service",      "CMDisplayMng::SyncGpu",
                      "CMAdhocLink::PollDialog", "CMDisplayMng::EndFrame", "CMProcMng::EndFrame",
                      "CheckCallbacks",       "CMProcMng::FlipFrame"};
// Undoes the set-up from the last object made back to the first: processes go before the textures
// and the context, and the display goes last. The pad slots are the exception and close in the
// order they opened.
const Steps kTearDown = {"CMProcMng::Destroy",      "EndAdhocLink",        "CMTextureMng::Destroy",
                         "VtgContext__Term",        "CMTextResource::Destroy", "ClosePadSlot(0)",
                         "ClosePadSlot(1)",         "DestroyPadMng",       "DestroySoundModules",
                         "DestroyFileMng",          "DestroyDisplayMng"};

// Every step name, and a per-step action the test wants done at that point.
struct Recorder {
  Steps steps;
  // Counts from 1, and is 0 during the set-up. The tear-down steps still carry the number of the
  // last frame.
  int frame = 0;
  // Runs inside the step hook on the thread that reported the step, so an action can change the
  // game's state before the frame goes on. There is one slot: setting it replaces the action set
  // before.
  std::function<void(const std::string&, int frame)> at;
};

// ResumeSettling is the first step of a frame, so the count goes up before the step is stored and
// the action runs. An action at that step therefore sees the new frame's number.
void OnStep(const char* step, void* user) {
  auto* r = static_cast<Recorder*>(user);
  if (std::string(step) == "ResumeSettling") ++r->frame;
  r->steps.push_back(step);
  if (r->at) r->at(step, r->frame);
}

// Fake process 7: advances the clock in Exec by `execVblanks` and asks to quit
// in the Exec numbered `quitAt`.
int g_execVblanks = 0;
// 0 means no quit: Exec raises g_execs before comparing, so the count is at least 1 there.
int g_quitAt = 0;
int g_execs = 0;
std::vector<CMPadState>* g_padSeen = nullptr;  // the pad each Exec reads, when set
class FakeProc : public CMProc {
 public:
  // The pad is copied before the clock moves, so a slow frame records the state it started with.
  // The quit is asked from inside the frame, which lets a test check that the rest of that frame
  // still runs.
  uint32_t Exec() override {
    ++g_execs;
    if (g_padSeen) g_padSeen->push_back(*GetPadState(0));
    if (g_execVblanks) hosttime::AdvanceVblanks(static_cast<uint32_t>(g_execVblanks));
    if (g_execs == g_quitAt) GetProcMng()->SetQuit(1);
    return 0;
  }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
};

// Runs GameMain on the test's own thread with each boot step sent to rec. The fake process sits in
// factory slot 7, and its controls are globals because the factory is a plain function that cannot
// reach the fixture.
class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_execVblanks = 0;
    g_quitAt = 0;
    g_execs = 0;
    g_powerState.Reset();
    // The call hands back the factory it replaces, which TearDown puts back. The table outlives
    // the test, so later tests would otherwise get the fake.
    previous_ = CMProcMngImp::OverrideFactory(7, [](CMProcMngImp&) -> CMProc* { return new FakeProc; });
    SetBootStepHook(OnStep, &rec);
  }
  void TearDown() override {
    // folder_ is set by PadFolder alone, so tests without pad files leave the key path and the
    // file devices as they are.
    if (!folder_.empty()) {
      SetPadKeyFilePath(nullptr);
      SetUpFileDevices("", "", "");
      std::filesystem::remove_all(folder_);
    }
    // The hook holds a pointer to rec, which goes away with the fixture.
    SetBootStepHook(nullptr, nullptr);
    CMProcMngImp::OverrideFactory(7, previous_);
    hosttime::SetClockMode(hosttime::ClockMode::kReal);
  }
  // An empty folder of the test's own; when the test ends the key file and
  // the file devices are let go and the folder removed.
  std::filesystem::path PadFolder(const std::string& name) {
    // The process id in the name keeps test runs going on side by side out of each other's
    // folders.
    folder_ = std::filesystem::absolute(std::filesystem::path(::testing::TempDir()) /
                                        (name + "-" + std::to_string(getpid())));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    return folder_;
  }
  // GameMain on this thread, driving the unthrottled virtual clock.
  void RunMain(uint32_t frames, Options o = {}) {
    // With 0 frames there is no limit and something in the run has to ask to quit. A failed ASSERT
    // leaves this helper but not the calling test, which goes on to its own checks.
    o.frames = frames;
    SetOptions(o);
    hosttime::SetClockMode(hosttime::ClockMode::kFree);
    hosttime::SetClockDriver();
    ASSERT_EQ(GameMain(), 0);
  }
  // Switch to the fake process at the start of frame 1.
  void StartFakeInFirstFrame() {
    // ResumeSettling comes before CMProcMng::Step, so the fake's first Exec already falls in frame
    // 1 and g_execs keeps pace with the frame number.
    rec.at = [](const std::string& step, int frame) {
      if (frame == 1 && step == "ResumeSettling") GetProcMng()->ChangeProcess(7);
    };
  }

  Recorder rec;
  CMProcFactoryFn previous_ = nullptr;
  std::filesystem::path folder_;  // PadFolder's
};

TEST_F(BootTest, SetUpFramesAndTearDownRunInOrder) {
  RunMain(2);
  Steps expected = kSetUp;
  // Two frames give 19 set-up steps, 2 times 11 frame steps and 11 tear-down steps, 52 in all.
  for (int f = 0; f < 2; ++f) expected.insert(expected.end(), kFrame.begin(), kFrame.end());
  expected.insert(expected.end(), kTearDown.begin(), kTearDown.end());
  EXPECT_EQ(rec.steps, expected);
  EXPECT_EQ(GetFrameLoopStats().frames, 2u);
}

TEST_F(BootTest, QuitAskedInFrameThreeFinishesThatFrameThenTearsDown) {
  g_quitAt = 3;
  StartFakeInFirstFrame();
  // No frame limit here: the quit from the third Exec is the one thing that ends the run.
  RunMain(0);
  EXPECT_EQ(rec.frame, 3);
  EXPECT_EQ(g_execs, 3);
  // The last 22 steps: 11 of the final frame and 11 of the tear-down. If the quit cut the frame
  // short, steps of frame 2 would slide into this range.
  Steps tail(rec.steps.end() - static_cast<long>(kFrame.size() + kTearDown.size()), rec.steps.end());
  Steps expected = kFrame;
  expected.insert(expected.end(), kTearDown.begin(), kTearDown.end());
  EXPECT_EQ(tail, expected) << "frame 3 runs all its steps, then the tear-down";
}

// --record writes what the player pressed; --replay of that file with the pad
// untouched drives every frame the same way. A bare name lives in host0:, a
// path with a '/' is taken as it is, absolute or from the current folder.
TEST_F(BootTest, RecordedPadReplaysFrameForFrame) {
  namespace fs = std::filesystem;
  const fs::path host = PadFolder("boot-keys");
  fs::create_directories(host / "elsewhere");
  const std::string absolute = (host / "elsewhere" / "abs.bin").string();
  const std::string relative = fs::relative(host / "elsewhere" / "rel.bin").string();
  const struct {
    const char* what;
    std::string record, replay;
    fs::path file;  // where the recording must land
  } cases[] = {
      {"bare names", "keys.bin", "keys.bin", host / "keys.bin"},
      {"absolute paths", absolute, absolute, host / "elsewhere" / "abs.bin"},
      {"recorded by absolute, replayed by relative path", (host / "elsewhere" / "rel.bin").string(), relative,
       host / "elsewhere" / "rel.bin"},
  };
  // The second argument is the folder behind host0:, which is why the bare name keys.bin must land
  // directly in host.
  ASSERT_TRUE(SetUpFileDevices("", host.string(), (host / "ms").string()));
  std::vector<input::ControllerSample> samples;
  // Right is held for three frames in every six, from frame 3 on; Cross is pressed on frames 0, 7,
  // 14 and so on. The stick values wrap in a byte: at frame 7 the first is 259 - 256 = 3, and at
  // frame 24 the second is 255 - 264, stored as 247. This covers the full range of the stick and
  // not just its middle.
  for (uint32_t f = 0; f < 40; ++f)
    samples.push_back({(f / 3 % 2 ? input::kButtonRight : 0u) | (f % 7 == 0 ? input::kButtonCross : 0u),
                       static_cast<uint8_t>(f * 37), static_cast<uint8_t>(255 - f * 11)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CMPadState> seen[2];
    // The order matters: run 0 writes the file that run 1 reads.
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run == 0 ? "record" : "replay");
      // Drops the script of the recording run, so in the replay the input can come from the file
      // alone.
      input::ResetController();
      if (run == 0) input::SetScript(samples.data(), samples.size());
      Options o;
      (run == 0 ? o.record : o.replay) = run == 0 ? c.record : c.replay;
      ASSERT_TRUE(CheckPadFileOptions(o));
      g_execs = 0;
      g_padSeen = &seen[run];
      // SetUp runs once for all the cases, so the count is set back by hand. Without this the next
      // run would start at frame 41 and the action waiting for frame 1 would not start the fake.
      rec.frame = 0;
      StartFakeInFirstFrame();
      RunMain(static_cast<uint32_t>(samples.size()), o);
      // The vector lives for one case, so the global pointer is let go as soon as the run is over.
      g_padSeen = nullptr;
      EXPECT_FALSE(GetFrameLoopStats().keyFileUnwritten);
      ASSERT_TRUE(fs::exists(c.file));
    }
    // One Exec for each of the 40 frames. Both sizes are asserted because the loop and the look at
    // frame 3 below index without a check.
    ASSERT_EQ(seen[0].size(), samples.size());
    ASSERT_EQ(seen[1].size(), seen[0].size());
    for (size_t f = 0; f < seen[0].size(); ++f) {
      EXPECT_EQ(seen[1][f].buttons, seen[0][f].buttons) << "frame " << f;
      EXPECT_EQ(seen[1][f].directions, seen[0][f].directions) << "frame " << f;
      EXPECT_EQ(seen[1][f].stickX, seen[0][f].stickX) << "frame " << f;
      EXPECT_EQ(seen[1][f].stickY, seen[0][f].stickY) << "frame " << f;
    }
    // Sample 3 holds Right, as 3 / 3 % 2 is 1. Two runs that both saw an idle pad would pass the
    // comparison above, and this line catches that.
    EXPECT_NE(seen[0][3].buttons.current, 0) << "the run did press buttons";
  }
  input::ResetController();
}

// A replay file that cannot be read (or a path too long to keep) stops the run
// before it starts; a recording that cannot be written is reported when the
// game ends.
TEST_F(BootTest, UnusablePadFilesAreReported) {
  namespace fs = std::filesystem;
  const fs::path host = PadFolder("boot-badkeys");
  fs::create_directories(host / "folder");
  ASSERT_TRUE(SetUpFileDevices("", host.string(), (host / "ms").string()));
  // A file that is not there and a folder in place of a file, each as a bare name and as a full
  // path, then a path of 301 characters.
  for (const std::string& replay :
       {std::string("missing.bin"), (host / "missing.bin").string(), (host / "folder").string(), std::string("folder"),
        "/" + std::string(300, 'k')}) {
    Options o;
    o.replay = replay;
    EXPECT_FALSE(CheckPadFileOptions(o)) << replay;
  }
  Options o;
  o.record = (host / "no-such-folder" / "keys.bin").string();
  ASSERT_TRUE(CheckPadFileOptions(o)) << "known only when the recording is written";
  RunMain(3, o);
  // The run itself still ends normally, as RunMain asserts a result of 0; the failed write shows
  // in the loop's stats.
  EXPECT_TRUE(GetFrameLoopStats().keyFileUnwritten);
  EXPECT_FALSE(fs::exists(host / "no-such-folder")) << "an ordinary path gets no folders made";
}

// Closing the window ends the program from the exit callback, mid-frame:
// the recording so far is written there, and a recording that
// cannot be written makes the exit status 1.
TEST_F(BootTest, ExitCallbackWritesTheRecordingInProgress) {
  namespace fs = std::filesystem;
  const fs::path dir = PadFolder("boot-exitkeys");
  ASSERT_TRUE(SetUpFileDevices("", (dir / "host").string(), (dir / "ms").string()));
  // Static, because the exit hook is a plain function pointer and its lambda can capture nothing.
  static int s_status;
  // With the hook in place OnExitGame returns to the caller instead of ending the process, so the
  // run goes on to frame 5.
  hostexit::SetExitGameHook([](int status) { s_status = status; });
  const struct {
    std::string record;
    int status;
  } cases[] = {{(dir / "keys.bin").string(), 0}, {(dir / "no-such-folder" / "keys.bin").string(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // -1 is neither expected status, so a callback that did not reach the hook fails the test.
    s_status = -1;
    rec.frame = 0;
    bool existed = true;
    rec.at = [&](const std::string& step, int frame) {
      if (frame == 3 && step == "CheckCallbacks") {
        OnExitGame(1, 0, nullptr);
        // Looked up right after the callback, while the game is still in frame 3: a file found
        // after RunMain could also have come from the normal end of the run.
        existed = fs::exists(c.record);
      }
    };
    Options o;
    o.record = c.record;
    RunMain(5, o);
    EXPECT_EQ(s_status, c.status);
    EXPECT_EQ(existed, c.status == 0) << "written by the exit callback, before any tear-down";
  }
  hostexit::SetExitGameHook(nullptr);
}

TEST_F(BootTest, ThirtyQuickFramesTakeSixtyVblanks) {
  RunMain(30);
  // Two vblanks for each frame: a frame that finishes early is held until the second one.
  EXPECT_EQ(hosttime::GetVcount(), 60u);
}

TEST_F(BootTest, LateFramesFlipWithoutWaitingElevenTimesInARow) {
  g_execVblanks = 3;
  std::vector<uint32_t> vcountAtFlip;
  // Sets both jobs in one action, since StartFakeInFirstFrame would take the single slot.
  // CMProcMng::EndFrame follows the display's EndFrame, so the count read there includes any wait
  // for the flip.
  rec.at = [&](const std::string& step, int frame) {
    if (frame == 1 && step == "ResumeSettling") GetProcMng()->ChangeProcess(7);
    if (step == "CMProcMng::EndFrame") vcountAtFlip.push_back(hosttime::GetVcount());
  };
  RunMain(13);
  // Frame 1 still waits once (no flip before it); frames 2..11 are late and
  // flip at once; frame 12 is the twelfth late frame in a row and waits one.
  std::vector<uint32_t> expected = {4};
  // Each late frame adds just its own 3 vblanks: 4, then 7 for frame 2 up to 34 for frame 11.
  // Frame 12 adds 3 and a wait of 1, giving 38, and frame 13 is back to 3, giving 41.
  for (int f = 2; f <= 11; ++f) expected.push_back(expected.back() + 3);
  expected.push_back(expected.back() + 4);
  expected.push_back(expected.back() + 3);
  EXPECT_EQ(vcountAtFlip, expected);
}

TEST_F(BootTest, ResumeSettlesForOneHundredTwentyFrames) {
  RegisterPowerCallback();
  std::vector<int> seen;
  rec.at = [&](const std::string& step, int frame) {
    // Posted late in the frame but ahead of CheckCallbacks, which delivers it in the same frame.
    // Its effect is first seen in the next frame's sample: the switch of frame 1 in frame 2, the
    // resume of frame 2 in frame 3.
    if (step == "CMDisplayMng::EndFrame" && frame == 1) power::PostEvent(power::kPowerSwitch);
    if (step == "CMDisplayMng::EndFrame" && frame == 2) power::PostEvent(power::kResumeComplete);
    // Packs two flags into one number: tens for suspendSeen, units for resumeSettling. 11 means
    // both are set.
    if (step == "CMAdhocLink::Update") seen.push_back(g_powerState.suspendSeen * 10 + g_powerState.resumeSettling);
  };
  RunMain(125);
  UnregisterPowerCallback();
  ASSERT_EQ(seen.size(), 125u);
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 10) << "frame 2: the power switch was seen";
  // The resume is first counted by the ResumeSettling step of frame 3. Frame 122 runs the 120th
  // such step, which clears both flags before the sample is taken, so 11 is seen in frames 3 to
  // 121.
  for (int f = 3; f <= 121; ++f) EXPECT_EQ(seen[f - 1], 11) << "frame " << f;
  for (int f = 122; f <= 125; ++f) EXPECT_EQ(seen[f - 1], 0) << "frame " << f;
}

// One row of the table: the state before the event, the event bits, then the state expected after
// it. Rows are filled by position, so a new field must keep its place in all of them.
struct PowerCase {
  const char* name;
  int32_t fieldActive, stage;
  uint8_t handled;
  int32_t stateBefore, switchBefore;
  uint32_t event;
  int32_t state, stageAfter;
  uint8_t handledAfter, seen, resumed, settling;
  int32_t switchAfter;
};

TEST(PowerEvent, FollowsTheStateTable) {
  constexpr uint32_t S = power::kSuspending, SB = power::kStandby, RC = power::kResumeComplete,
                     PS = power::kPowerSwitch;
  // With a field active a suspend gives state 2, without one state 1. The load stage then depends
  // on where it stood: 0 becomes 1, 3 becomes 13, while 7 and 13 stay. Event bits may be combined,
  // as in the second suspend with the switch, where both effects show. A resume puts state,
  // handled and switch back to 0.
  const PowerCase cases[] = {
      {"suspend, no field", 0, 0, 0, 0, 0, S, 1, 0, 1, 0, 1, 0, 0},
      {"suspend, field idle", 1, 0, 0, 0, 0, S, 2, 1, 1, 1, 0, 0, 0},
      {"standby, field stage 3", 1, 3, 0, 0, 0, SB, 2, 13, 1, 1, 0, 0, 0},
      {"suspend, field stage 7", 1, 7, 0, 0, 0, S, 2, 7, 1, 1, 0, 0, 0},
      {"second suspend", 1, 13, 1, 2, 0, S, 2, 13, 1, 1, 0, 0, 0},
      {"second suspend with switch", 1, 13, 1, 2, 0, S | PS, 2, 13, 1, 1, 0, 0, 1},
      {"resume after suspend", 0, 0, 1, 1, 1, RC, 0, 0, 0, 0, 1, 1, 0},
      {"resume without suspend", 0, 0, 0, 0, 0, RC, 0, 0, 0, 0, 1, 1, 0},
      {"power switch", 0, 0, 0, 0, 0, PS, 0, 0, 0, 1, 0, 0, 1},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_powerState.Reset();
    g_powerState.fieldActive = c.fieldActive;
    g_powerState.fieldLoadStage = c.stage;
    g_powerState.suspendHandled = c.handled;
    g_powerState.suspendState = c.stateBefore;
    g_powerState.powerSwitch = c.switchBefore;
    // Starting from 0 would hide the difference between events that clear the flag and those that
    // leave it: the suspend without a field keeps the 1, the power switch turns it to 0.
    g_powerState.resumed = 1;  // shows which events clear it
    power::Reset();
    EXPECT_EQ(OnPowerEvent(1, c.event, nullptr), 0);
    EXPECT_EQ(g_powerState.lastEvent, c.event);
    EXPECT_EQ(g_powerState.suspendState, c.state);
    EXPECT_EQ(g_powerState.fieldLoadStage, c.stageAfter);
    EXPECT_EQ(g_powerState.suspendHandled, c.handledAfter);
    EXPECT_EQ(g_powerState.suspendSeen, c.seen);
    EXPECT_EQ(g_powerState.resumed, c.resumed);
    EXPECT_EQ(g_powerState.resumeSettling, c.settling);
    EXPECT_EQ(g_powerState.powerSwitch, c.switchAfter);
    EXPECT_EQ(power::LockDepth(), 0) << "the power lock is balanced";
  }
  g_powerState.Reset();
}

// Waits in real time, because the game's clock stands still in the manual mode. After ten seconds
// it returns without failing, so the caller's own checks must notice that the condition was not
// met.
void WaitUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

TEST(VBlankThread, TenTicksGiveTenRoundsAndTenFadeSteps) {
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  BindSoundMng(MakeSoundMngFake);
  CreateSoundMng();
  // The round counter belongs to the whole program and may have run in an earlier test, so the
  // checks count from here.
  uint32_t start = GetVBlankRounds();
  StartVBlankThread();
  for (uint32_t i = 1; i <= 10; ++i) {
    // The tick is given once the thread is parked in its wait. A tick sent earlier could pass
    // while the thread is still busy, and the count would fall short of ten.
    WaitUntil([] { return hosttime::VblankWaiterCount() == 1; });
    hosttime::AdvanceVblanks(1);
    WaitUntil([&] { return GetVBlankRounds() == start + i; });
  }
  // Gives the thread time for a round it should not make: without a tick the count must stay at
  // start + 10.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(GetVBlankRounds(), start + 10);
  EXPECT_EQ(GetSoundMngFake()->fadeSteps, 10u);
  StopVBlankThread();
  DestroySoundMng();
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

// A race test: the ticker keeps the fade running while the manager is made and destroyed 2000
// times. It has no fade count to check; a lack of locking would show as a crash or a hang.
TEST(VBlankThread, SoundManagerMayComeAndGoWhileTheFadeRuns) {
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  StartVBlankThread();
  std::atomic<bool> stop{false};
  std::thread ticker([&] {
    while (!stop) {
      hosttime::AdvanceVblanks(1);
      std::this_thread::yield();
    }
  });
  BindSoundMng(MakeSoundMngFake);
  for (int i = 0; i < 2000; ++i) {
    CreateSoundMng();
    DestroySoundMng();
  }
  stop = true;
  // Joined before the locals it refers to go away. No tick comes after this, so StopVBlankThread
  // must end the thread even when it is parked in its wait.
  ticker.join();
  StopVBlankThread();
  EXPECT_FALSE(IsSoundMngCreated());
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

std::atomic<int> g_exits{0};

TEST(ExitCallback, StopsSoundAndWaitsForTheLinkAtMostAFewSeconds) {
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
  hostexit::SetExitGameHook([](int) { ++g_exits; });
  BindSoundMng(MakeSoundMngFake);
  CreateSoundMng();
  struct Case {
    int32_t hold;
    // A hold of 0 is a link already closed and costs no wait, 5 closes after five vblanks, and -1
    // stays open, so the callback gives up at its limit.
    uint32_t vblanks;
  } cases[] = {{0, 0}, {5, 5}, {-1, static_cast<uint32_t>(kExitLinkWaitVblanks)}};
  for (const Case& c : cases) {
    // Set again for each case because the check below reads the absolute count: the five vblanks
    // of one case must not be added to the next.
    hosttime::SetClockMode(hosttime::ClockMode::kFree);
    hosttime::SetClockDriver();
    CMAdhocLink::HoldOpenForTest(c.hold);
    int before = g_exits;
    OnExitGame(1, 0, nullptr);
    EXPECT_EQ(g_exits, before + 1) << "the game exits in every case";
    EXPECT_EQ(hosttime::GetVcount(), c.vblanks) << "hold " << c.hold;
  }
  EXPECT_EQ(GetSoundMngFake()->suspended, 1);
  // The hold is static to the link, so left at -1 it would make a later exit wait to the limit.
  CMAdhocLink::HoldOpenForTest(0);
  DestroySoundMng();
  hostexit::SetExitGameHook(nullptr);
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

threads::ThreadId g_exitThread = 0;

TEST(RunGame, RunsTheFramesOnTheGameThreadAndTheWindowCloseReachesTheExitCallback) {
  hostexit::SetExitGameHook([](int) { g_exitThread = threads::CurrentThread(); });
  // No fixture here, so the fake's globals may still hold values from an earlier test; a leftover
  // g_quitAt of 3 would end the run in frame 3.
  g_execs = 0;
  g_quitAt = 0;
  g_execVblanks = 0;
  CMProcFactoryFn previous = CMProcMngImp::OverrideFactory(7, [](CMProcMngImp&) -> CMProc* { return new FakeProc; });
  Recorder rec;
  threads::ThreadId gameThread = 0;
  int gameRounding = -1;
  rec.at = [&](const std::string& step, int frame) {
    if (frame == 1 && step == "ResumeSettling") {
      gameThread = threads::CurrentThread();
      // The rounding mode belongs to a thread, so it has to be read inside a step. After RunGame
      // returns, this thread would report its own mode.
      gameRounding = std::fegetround();
      GetProcMng()->ChangeProcess(7);
    }
    // Raised from within a frame. The hook notes the thread and returns, so the loop still
    // completes its 300 frames.
    if (frame == 2 && step == "CMProcMng::Step") hostexit::RaiseExit();
  };
  SetBootStepHook(OnStep, &rec);
  Options o;
  o.frames = 300;
  EXPECT_EQ(RunGame(o), 0);
  // Taken off before rec, a local, goes out of scope.
  SetBootStepHook(nullptr, nullptr);
  CMProcMngImp::OverrideFactory(7, previous);
  hostexit::SetExitGameHook(nullptr);
  EXPECT_EQ(GetFrameLoopStats().frames, 300u);
  // Equal to the frame count: the fake took over in frame 1 and the exit callback cost no frame.
  EXPECT_EQ(g_execs, 300);
  EXPECT_NE(gameThread, threads::CurrentThread());
  EXPECT_EQ(g_exitThread, gameThread) << "the exit callback runs on the game thread";
  EXPECT_EQ(gameRounding, FE_TOWARDZERO) << "the game thread rounds toward zero";
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

}  // namespace

namespace {

TEST(RunGame, BrowserLaunchFinishesTheFrameTearsDownAndLogsTheRelaunch) {
  Recorder rec;
  // Asked in the middle of frame 2. The options are the defaults, so a last frame of 2 shows that
  // the request ended the loop.
  rec.at = [](const std::string& step, int frame) {
    if (frame == 2 && step == "CMProcMng::Step") RequestBrowserLaunch();
  };
  SetBootStepHook(OnStep, &rec);
  EXPECT_EQ(RunGame(Options{}), 0);
  SetBootStepHook(nullptr, nullptr);
  EXPECT_EQ(rec.frame, 2);
  // The last name of the tear-down list, so the tear-down ran to its end before RunGame returned.
  EXPECT_EQ(rec.steps.back(), "DestroyDisplayMng");
  EXPECT_STREQ(GetRelaunchPath(), "disc0:/PSP_GAME/USRDIR/BROWSER/pspBrowser.prx");
}

}  // namespace
