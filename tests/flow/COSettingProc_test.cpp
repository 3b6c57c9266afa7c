// The two-choice setting screen: LEFT/RIGHT only on row 0, confirm and cancel
// only on row 1 (both store the choice), rows wrapping, the entry highlight.
#include "flow/COSettingProc.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/CMGlobalFlag.h"
#include "flow/CMProcMngImp.h"
#include "tests/flow/TitleFixture.h"
#include "ui/CMWindowText.h"

namespace titletest {
namespace {

class Setting : public TitleWorld {};

// The lit choice is the one whose colour has no blue, so the colour alone tells which side is
// highlighted.
bool Highlighted(CMWindowText* w) { return w->GetRep()->GetColor().b == 0.0f; }

TEST_F(Setting, PadTracesSetTheFlagOnlyFromTheSecondRow) {
  // Choice 1 is left and 0 is right. In the row with UP first, UP wraps from row 0 to row 1, LEFT
  // is ignored there, and confirm stores the untouched 0.
  struct Case {
    const char* name;
    uint32_t flagBefore;
    std::vector<std::pair<int, uint16_t>> presses;
    uint8_t choice;
    int32_t row;
    uint32_t flagAfter;
    bool leaves;  // asked for process 2
  } cases[] = {
      {"left on row 0", 0, {{1, kPadLeft}}, 1, 0, 0, false},
      {"left then right", 0, {{1, kPadLeft}, {2, kPadRight}}, 0, 0, 0, false},
      {"left wins over right", 0, {{1, kPadLeft | kPadRight}}, 1, 0, 0, false},
      {"confirm on row 0 does nothing", 0, {{1, kPadLeft}, {2, kPadConfirm}}, 1, 0, 0, false},
      {"left, down, confirm", 0, {{1, kPadLeft}, {2, kPadDown}, {3, kPadConfirm}}, 1, 1, 1, true},
      {"cancel stores too", 0, {{1, kPadLeft}, {2, kPadDown}, {3, kPadCancel}}, 1, 1, 1, true},
      {"left on row 1 does nothing", 0, {{1, kPadUp}, {2, kPadLeft}, {3, kPadConfirm}}, 0, 1, 0, true},
      {"up wraps to row 1, down back to 0", 0, {{1, kPadUp}, {2, kPadDown}}, 0, 0, 0, false},
      {"set flag kept without touching", 1, {{1, kPadDown}, {2, kPadConfirm}}, 1, 1, 1, true},
      {"set flag cleared by right", 1, {{1, kPadRight}, {2, kPadDown}, {3, kPadConfirm}}, 0, 1, 0, true},
  };
  auto* mng = static_cast<CMProcMngImp*>(GetProcMng());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGlobalFlag()->SetFlag(c.flagBefore);
    // Cleared for each case, so a request for process 2 left by the previous one cannot pass for a
    // new one.
    mng->SetPendingProcess(0);
    // Built after the flag is set, because the screen takes its starting choice and highlight from
    // the flag.
    std::unique_ptr<COSettingProcImp> proc(static_cast<COSettingProcImp*>(COSettingProc::Factory()));
    EXPECT_EQ(Highlighted(proc->GetWindow(COSettingProcImp::kLeft)), c.flagBefore == 1);
    EXPECT_EQ(Highlighted(proc->GetWindow(COSettingProcImp::kRight)), c.flagBefore == 0);
    Script(c.presses, 6);
    // Each step returns 0 even when the screen leaves; leaving shows as a request to the process
    // manager. The steps after the last press also show that the result holds.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Step(proc.get()), 0u);
    EXPECT_EQ(proc->GetChoice(), c.choice);
    EXPECT_EQ(proc->GetRow(), c.row);
    // The cursor stands at 30 for row 0 and 50 for row 1.
    EXPECT_EQ(proc->GetWindow(COSettingProcImp::kCursor)->GetY(), 30.0f + 20.0f * c.row);
    EXPECT_EQ(Highlighted(proc->GetWindow(COSettingProcImp::kLeft)), c.choice == 1);
    EXPECT_EQ(GetGlobalFlag()->GetFlag(), c.flagAfter);
    EXPECT_EQ(mng->GetPendingId(), c.leaves ? 2 : 0);
  }
  // The flag is global, so it is put back for the tests that follow.
  GetGlobalFlag()->SetFlag(0);
  EXPECT_EQ(GetWindowMng(), nullptr) << "the screen destroys its window manager";
}

}  // namespace
}  // namespace titletest
