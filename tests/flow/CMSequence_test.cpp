// The game-flow sequence over a synthetic "dvdtest/SequenceUSA.sc1" on a disc
// folder, driving the real process manager with fake processes: the frame
// trace through the cautions to the title, restarts at the five entries, and
// restarts asked for while the script runs.
#include "flow/CMSequenceImp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScriptText.h"
#include "core/CMFileMng.h"
#include "core/CMSystemConfig.h"
#include "flow/CMProc.h"
#include "flow/CMProcMngImp.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "tests/common/ArchiveDisc.h"
#include "tests/common/ProcessTempDir.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

// The fakes write their calls here as "frame:id what", so one comparison checks both the order and
// the timing. SetUp resets both globals.
std::vector<std::string> g_log;
int g_frame = 0;

// Exits with code 1 on its kExitAt-th Exec (0: never).
template <int kId, int kExitAt>
class FakeProc : public CMProc {
 public:
  FakeProc() { Log("new"); }
  ~FakeProc() override { Log("delete"); }
  uint32_t Exec() override {
    Log("exec");
    // The count is raised before it is compared, so it starts at 1 and a kExitAt of 0 is not
    // matched.
    return ++execs_ == kExitAt ? 1 : 0;
  }
  void Draw(VtgContext*) override { Log("draw"); }
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}

 private:
  void Log(const char* what) { g_log.push_back(std::to_string(g_frame) + ":" + std::to_string(kId) + " " + what); }
  int execs_ = 0;
};

// Factories are plain function pointers and cannot carry data, so the id and the exit step are
// template arguments. The manager deletes the process it gets.
template <int kId, int kExitAt>
CMProc* Make(CMProcMngImp&) {
  return new FakeProc<kId, kExitAt>;
}

// Entry 0: the two cautions, then the title. Entries 1..4 each open one
// process; entry 4 restarts the sequence from inside its own run.
const char kSequence[] =
    "6 0 1\n6 1 2\n6 2 3\n6 3 4\n6 4 5\n10\n"
    "@1\n19 18\n18 0\n19 19\n18 0\n19 4\n18 0\n10\n"
    "@2\n19 7\n10\n"
    "@3\n19 9\n10\n"
    "@4\n19 10\n10\n"
    "@5\n19 14\n19 27\n18 0\n10\n";

// Writes the disc on first use and shares the folder among the tests of this run; they must not
// change its contents. The archive holds just the USA script.
const std::string& DiscFolder() {
  static const std::string folder = [] {
    std::string root = ProcessTempDir("vosk-seq");
    std::string text = scripttext::Make(kSequence);
    testutil::WriteArchiveDisc(root, {{"dvdtest/SequenceUSA.sc1", {text.begin(), text.end()}}});
    return root;
  }();
  return folder;
}

class SequenceTest : public ::testing::Test {
 protected:
  static constexpr int kIds[] = {4, 7, 9, 10, 14, 18, 19};

  void SetUp() override {
    // A fatal failure inside the helper would only leave the helper; this macro also ends SetUp.
    ASSERT_NO_FATAL_FAILURE(testutil::MountArchiveDisc(DiscFolder()));
    CMSystemConfig::SetHostLanguage(CMSystemConfig::kUsEnglish);
    // OverrideFactory returns the factory it replaces, so this pass collects the originals for
    // TearDown before the fakes go in.
    for (int id : kIds) saved_[id] = CMProcMngImp::OverrideFactory(id, nullptr);
    CMProcMngImp::OverrideFactory(4, Make<4, 0>);
    CMProcMngImp::OverrideFactory(7, Make<7, 0>);
    CMProcMngImp::OverrideFactory(9, Make<9, 0>);
    CMProcMngImp::OverrideFactory(10, Make<10, 0>);
    CMProcMngImp::OverrideFactory(14, Make<14, 0>);
    // The cautions end by themselves, 18 on its third Exec and 19 on its second; the other fakes
    // run until they are replaced.
    CMProcMngImp::OverrideFactory(18, Make<18, 3>);
    CMProcMngImp::OverrideFactory(19, Make<19, 2>);
    g_log.clear();
    g_frame = 0;
  }
  void TearDown() override {
    // The manager goes first, so that a process still open is deleted before the factories and the
    // file manager are taken away.
    CMProcMng::Destroy();
    for (int id : kIds) CMProcMngImp::OverrideFactory(id, saved_[id]);
    CMSystemConfig::SetHostLanguage(-1);
    DestroyFileMng();
    hostfs::ClearDisc();
  }
  CMProcMngImp* Mng() { return static_cast<CMProcMngImp*>(GetProcMng()); }
  // One frame in the order the trace relies on. The number is raised before Step, so the first
  // frame logs as 1.
  void Frame() {
    ++g_frame;
    Mng()->Step();
    Mng()->Draw();
    Mng()->EndFrame();
    Mng()->FlipFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // Indexed by process id, so it must stay larger than the highest id in kIds.
  CMProcFactoryFn saved_[35] = {};
};

// An exit code resumes the script within the same Step: the old process is deleted and the next
// one created and drawn in that frame, but its first Exec comes a frame later. Process 18 is the
// exception, as it is created and executed in frame 1.
TEST_F(SequenceTest, CautionsThenTitleFrameByFrame) {
  CMProcMng::Create();
  EXPECT_TRUE(g_log.empty()) << "nothing runs inside the manager's constructor";
  Frames(6);
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "1:18 new", "1:18 exec", "1:18 draw",                         //
                       "2:18 exec", "2:18 draw",                                     //
                       "3:18 exec", "3:18 delete", "3:19 new", "3:19 draw",          // drawn before its first Exec
                       "4:19 exec", "4:19 draw",                                     //
                       "5:19 exec", "5:19 delete", "5:4 new", "5:4 draw",            //
                       "6:4 exec", "6:4 draw",
                   }));
  EXPECT_EQ(Mng()->GetCurrentId(), 4);
}

// Ids 25, 27, 26 and 28 lead to entries 0, 1, 2 and 3; note that 26 and 27 are crossed. Id 26
// takes entry 2, which the script sets to label 3, where process 9 is opened.
TEST_F(SequenceTest, RestartIdsStartTheirEntries) {
  CMProcMng::Create();
  Frames(1);
  struct Case {
    int32_t id;
    int32_t current;  // the process the entry opens
  } cases[] = {{26, 9}, {27, 7}, {28, 10}, {25, 18}};
  for (const auto& c : cases) {
    Mng()->ChangeProcess(c.id);
    // ChangeProcess leaves no current process; the entry's script runs in the next frame.
    EXPECT_EQ(Mng()->GetCurrentProc(), nullptr) << c.id;
    Frames(1);
    EXPECT_EQ(Mng()->GetCurrentId(), c.current) << c.id;
  }
}

TEST_F(SequenceTest, ARestartAskedForInsideTheScriptWaitsForItsRunToEnd) {
  CMProcMng::Create();
  Frames(1);
  Mng()->ChangeProcess(32);  // entry 4: opens 14, then asks for id 27 (entry 1)
  Frames(1);
  // The request made by the script has replaced 14, but entry 1 has not run yet; it opens process
  // 7 in the next frame.
  EXPECT_EQ(Mng()->GetCurrentId(), 27);
  EXPECT_EQ(Mng()->GetCurrentProc(), nullptr);
  Frames(1);
  EXPECT_EQ(Mng()->GetCurrentId(), 7);
}

TEST_F(SequenceTest, TheLanguageChoosesTheFile) {
  struct Case {
    int language;
    const char* path;
  } cases[] = {{0, "dvdtest/Sequence.sc1"},    {1, "dvdtest/SequenceUSA.sc1"}, {2, "dvdtest/Sequence.sc1"},
               {3, "dvdtest/Sequence.sc1"},    {4, "dvdtest/SequenceEur.sc1"}, {8, "dvdtest/SequenceEur.sc1"},
               {9, "dvdtest/SequenceEur.sc1"}};
  for (const auto& c : cases) EXPECT_STREQ(CMSequenceImp::PathForLanguage(c.language), c.path) << c.language;
}

TEST_F(SequenceTest, AMissingFileLeavesNoScript) {
  // The language must be set before Create, because the manager's sequence picks its file while
  // being built.
  CMSystemConfig::SetHostLanguage(CMSystemConfig::kChinese);  // "dvdtest/Sequence.sc1" is not on this disc
  CMProcMng::Create();
  CMSequenceImp* seq = static_cast<CMSequenceImp*>(Mng()->GetSequence());
  EXPECT_FALSE(seq->HasText());
  Frames(2);
  // Without text no script object is made, and both calls below return 0 instead of using one.
  EXPECT_EQ(seq->GetScript(), nullptr);
  EXPECT_EQ(seq->OnProcessExit(1), 0u);
  EXPECT_EQ(seq->Step(), 0u);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(SequenceTest, BeforeAnyStartNothingRuns) {
  // Built without the manager: the constructor loads the text, but the script object stays null
  // until a start.
  CMSequenceImp seq;
  EXPECT_TRUE(seq.HasText());
  EXPECT_EQ(seq.OnProcessExit(3), 0u);
  EXPECT_EQ(seq.Step(), 0u);
  EXPECT_EQ(seq.GetScript(), nullptr);
}

}  // namespace
