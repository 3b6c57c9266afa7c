// The number selector and the development screens: the viewer menu's entries
// and selector, the message test's talk selection, the simple process.
#include "flow/CKDebugProcs.h"

#include <gtest/gtest.h>

#include <memory>

#include "flow/CMProcMngImp.h"
#include "tests/flow/TitleFixture.h"
#include "ui/CMWindowMessage.h"

namespace titletest {
namespace {

class DebugProcs : public TitleWorld {
 protected:
  CMProcMngImp* Mng() { return static_cast<CMProcMngImp*>(GetProcMng()); }
};

TEST_F(DebugProcs, SelectorClampsAndJumpsByTen) {
  struct Case {
    const char* name;
    int32_t start;
    uint16_t buttons;  // held for one step
    int32_t value;
    int32_t changed;
    uint8_t wrap = 0;
  } cases[] = {
      {"left at 0 stays", 0, kPadLeft, 0, 0},
      {"right at 15 stays", 15, kPadRight, 15, 0},
      {"right", 7, kPadRight, 8, 1},
      {"left", 7, kPadLeft, 6, 1},
      {"R by ten", 3, kPadR, 13, 1},
      {"R stops at 15", 8, kPadR, 15, 1},
      {"L stops at 0", 4, kPadL, 0, 1},
      {"L at 0 stays", 0, kPadL, 0, 0},
      {"left and right cancel", 5, kPadLeft | kPadRight, 5, 0},
      // L first clamps to 0, then R adds ten.
      {"L then R in one step", 5, kPadL | kPadR, 10, 1},
      // With the wrap flag (which nothing sets) the value comes round.
      {"wrapping left at 0", 0, kPadLeft, 15, 1, 1},
      {"wrapping right at 15", 15, kPadRight, 0, 1, 1},
      {"wrapping L below 0", 4, kPadL, 15, 1, 1},
      {"wrapping R past 15", 8, kPadR, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMNumberSelector s;
    s.SetRange(0, 15);
    s.SetWrap(c.wrap);
    s.SetValue(c.start);
    Script({}, 1);  // released first, so the buttons go down anew
    GetPadMng()->Update();
    Script({{1, c.buttons}}, 1);
    GetPadMng()->Update();
    EXPECT_EQ(s.Update(), c.changed);
    EXPECT_EQ(s.GetValue(), c.value);
  }
  CMNumberSelector s;
  EXPECT_STREQ(s.GetText(), "  0");
  s.SetValue(120);
  s.SetRange(0, 15);  // a value above the new range is moved to its end
  EXPECT_EQ(s.GetValue(), 15);
  EXPECT_STREQ(s.GetText(), " 15");
}

TEST_F(DebugProcs, ViewerMenuPendsTheEntrysProcessWithTheMovieNumber) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint16_t>> presses;
    int32_t cursor;
    int32_t pending;  // 0: none
    uint32_t movie;
  } cases[] = {
      {"confirm on entry 0", {{1, kPadConfirm}}, 0, 23, 0},
      {"cancel works as confirm", {{1, kPadCancel}}, 0, 23, 0},
      {"movie entry with the selector", {{1, kPadDown}, {3, kPadRight}, {5, kPadR}, {7, kPadConfirm}}, 1, 20, 11},
      {"sound test", {{1, kPadDown}, {3, kPadDown}, {5, kPadConfirm}}, 2, 14, 0},
      {"up from 0 wraps to the browser entry", {{1, kPadUp}, {3, kPadConfirm}}, 3, 31, 0},
      {"down from 3 wraps to 0", {{1, kPadUp}, {3, kPadDown}}, 0, 0, 0},
      // The selector listens only on entry 1, and keeps its value elsewhere.
      {"selector idle off entry 1", {{1, kPadRight}, {3, kPadDown}, {5, kPadDown}, {7, kPadConfirm}}, 2, 14, 0},
      {"number kept on another entry",
       {{1, kPadDown}, {3, kPadRight}, {5, kPadRight}, {7, kPadUp}, {9, kPadConfirm}},
       0,
       23,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mng()->SetPendingProcess(0);
    Mng()->SetMovieNumber(99);
    std::unique_ptr<CKViewerMenuProcImp> proc(static_cast<CKViewerMenuProcImp*>(CKViewerMenuProc::Factory()));
    Script(c.presses, 10);
    for (int i = 0; i < 10; ++i) Step(proc.get());
    EXPECT_EQ(proc->GetCursor(), c.cursor);
    EXPECT_EQ(Mng()->GetPendingId(), c.pending);
    EXPECT_EQ(Mng()->GetMovieNumber(), c.pending ? c.movie : 99u);
  }
}

TEST_F(DebugProcs, MessageTestKeepsGroupAndLineAtZeroOrAbove) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint16_t>> presses;
    int32_t group, line;
  } cases[] = {
      {"triangle: next group, line 0", {{1, kPadTriangle}}, 174, 0},
      {"square at line 0 stays", {{1, kPadSquare}}, 173, 0},
      {"cancel: previous group", {{1, kPadCancel}, {3, kPadCancel}}, 171, 0},
      {"groups grow without bound", {{1, kPadTriangle}, {3, kPadTriangle}, {5, kPadTriangle}}, 176, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CKMessageTestProcImp> proc(static_cast<CKMessageTestProcImp*>(CKMessageTestProc::Factory()));
    EXPECT_EQ(proc->GetGroup(), 173);
    Script(c.presses, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Step(proc.get()), 0u);
    EXPECT_EQ(proc->GetGroup(), c.group);
    EXPECT_EQ(proc->GetLine(), c.line);
  }
  // Cancel stops at group 0.
  std::unique_ptr<CKMessageTestProcImp> proc(static_cast<CKMessageTestProcImp*>(CKMessageTestProc::Factory()));
  std::vector<std::pair<int, uint16_t>> presses;
  for (int i = 0; i < 180; ++i) presses.push_back({2 * i + 1, kPadCancel});
  Script(presses, 362);
  for (int i = 0; i < 362; ++i) Step(proc.get());
  EXPECT_EQ(proc->GetGroup(), 0);
}

TEST_F(DebugProcs, MessageTestMovesTheLineOnlyAtTheTextsEnd) {
  std::unique_ptr<CKMessageTestProcImp> proc(static_cast<CKMessageTestProcImp*>(CKMessageTestProc::Factory()));
  CMWindowMessage* window = proc->GetMessageWindow();
  ASSERT_NE(window, nullptr);
  // Line 0 runs over several pages: confirm turns its pages, not the line.
  Script({{1, kPadConfirm}}, 1);
  Step(proc.get());
  ASSERT_FALSE(window->IsTextEnd());
  EXPECT_EQ(proc->GetLine(), 0);
  // Confirm until the line moves: it does so only once the window reports
  // the text's end.
  int steps = 0;
  bool endSeen = false;
  while (proc->GetLine() == 0 && steps < 400) {
    endSeen = window->IsTextEnd();
    Script({{1, static_cast<uint16_t>(steps % 8 == 0 ? kPadConfirm : 0)}}, 1);
    Step(proc.get());
    ++steps;
  }
  EXPECT_EQ(proc->GetLine(), 1);
  EXPECT_TRUE(endSeen);
  // Square goes back a line.
  Script({{1, kPadSquare}}, 1);
  Step(proc.get());
  EXPECT_EQ(proc->GetLine(), 0);
}

TEST_F(DebugProcs, SimpleProcessAndIdsTwoAndThree) {
  std::unique_ptr<CMProc> simple(CKSimpleProc::Factory());
  EXPECT_EQ(Step(simple.get()), 0u);
  VtgContext* ctx = uitest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  simple->DrawDebug(ctx);
  VtgContext__EndFrame(ctx);
  // Ids 2 and 3 make no process: the manager runs without one.
  for (int32_t id : {2, 3}) {
    Mng()->ChangeProcess(id);
    EXPECT_EQ(Mng()->GetCurrentProc(), nullptr);
  }
  Mng()->ChangeProcess(kProcSimple);
  EXPECT_NE(dynamic_cast<CKSimpleProcImp*>(Mng()->GetCurrentProc()), nullptr);
  Mng()->ChangeProcess(kProcViewerMenu);
  EXPECT_NE(dynamic_cast<CKViewerMenuProcImp*>(Mng()->GetCurrentProc()), nullptr);
  Mng()->ChangeProcess(kProcMessageTest);
  EXPECT_NE(dynamic_cast<CKMessageTestProcImp*>(Mng()->GetCurrentProc()), nullptr);
  Mng()->DeleteProcess();
}

}  // namespace
}  // namespace titletest
