// The caution notices: 180 steps shown, 16 of fade from level 0, exit code 1
// on step 197; START on any step ends them with the same code.
#include "flow/COCautionProc.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/CMPadMng.h"
#include "platform/Input.h"
#include "ui/CMWindowMng.h"

namespace {

class CautionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input::ResetController();
    CreatePadMng();
  }
  void TearDown() override {
    DestroyPadMng();
    input::ResetController();
  }
  // Steps as the process manager does (pad first), until the exit code; the
  // step number it came on, or 0 after `limit` steps.
  static int StepsToExit(CMProc* proc, int startAt, int limit = 400) {
    std::vector<input::ControllerSample> samples(limit);
    if (startAt > 0) samples[startAt - 1].buttons = input::kButtonStart;
    input::SetScript(samples.data(), samples.size());
    for (int step = 1; step <= limit; ++step) {
      GetPadMng()->Update();
      uint32_t code = proc->Exec();
      proc->Draw(nullptr);
      if (code) {
        EXPECT_EQ(code, 1u);
        return step;
      }
    }
    return 0;
  }
};

TEST_F(CautionTest, EndsOnStep197WithoutStart) {
  for (auto factory : {COCaution0Proc::Factory, COCaution1Proc::Factory}) {
    std::unique_ptr<CMProc> proc(factory());
    ASSERT_NE(GetWindowMng(), nullptr);
    EXPECT_EQ(StepsToExit(proc.get(), 0), 197);
  }
  EXPECT_EQ(GetWindowMng(), nullptr) << "the notice destroys its window manager";
}

TEST_F(CautionTest, StartEndsItOnTheStepItIsPressed) {
  for (int at : {1, 100, 185}) {
    std::unique_ptr<CMProc> proc(COCaution1Proc::Factory());
    EXPECT_EQ(StepsToExit(proc.get(), at), at);
  }
}

}  // namespace
