// The effect viewer: slow motion and pause, the orbit steps and their
// limits, the panel's selection with its repeat counter, starting a test.
#include "flow/CKEffectViewerProc.h"

#include <gtest/gtest.h>

#include "core/CMPadMng.h"
#include "tests/flow/TitleFixture.h"

namespace titletest {
namespace {

using EffectViewer = TitleWorld;

// Twenty-two steps with SELECT held move the effect on four times: when the slow counter reads 10
// and 11, and again at 10 and 11 a round later. Pausing must stop both this slow pace and the
// normal one.
TEST_F(EffectViewer, SelectHeldAdvancesOnlyOnTenAndElevenAndPauseWins) {
  CKEffectViewerProcImp v;
  std::vector<int32_t> advancedOn;
  for (int i = 0; i < 22; ++i) {
    const int32_t before = v.GetAdvances();
    v.Step(i == 0 ? kPadSelect : 0, kPadSelect, 0, 0);
    // The counter is read through the class, not through v, and after the step, so each recorded
    // number is the counter's value on the step that advanced.
    if (v.GetAdvances() != before) advancedOn.push_back(CKEffectViewerProcImp::GetSlowCounter());
  }
  EXPECT_EQ(advancedOn, (std::vector<int32_t>{10, 11, 10, 11}));
  v.Step(kPadStart, kPadSelect | kPadStart, 0, 0);
  EXPECT_EQ(v.GetPause(), 1);
  const int32_t paused = v.GetAdvances();
  // The first 15 steps hold SELECT and the last 15 hold nothing, so both speeds are tried under
  // the pause.
  for (int i = 0; i < 30; ++i) v.Step(0, i < 15 ? kPadSelect : 0, 0, 0);
  EXPECT_EQ(v.GetAdvances(), paused);
  v.Step(kPadStart, kPadStart, 0, 0);
  v.Step(0, 0, 0, 0);
  // The step whose START lifts the pause already advances, and the empty step after it makes two.
  EXPECT_EQ(v.GetAdvances(), paused + 2);
}

TEST_F(EffectViewer, OrbitStepsWrapAndStop) {
  CKEffectViewerProcImp v;
  CMOrbitCamera& c = v.GetCameraForTest();
  // One step short of half a turn: the next step adds 0.0628319, reaches 3.14159265 and comes out
  // at the other end, -3.14159265.
  c.yaw = 3.14159265f - 0.0628319f;
  v.Step(0, 0, -100, 0);
  EXPECT_NEAR(c.yaw, -3.14159265f, 1e-5f);
  c.yaw = 0.0f;
  v.Step(0, kPadCancel, 100, 0);  // cancel: six times
  EXPECT_NEAR(c.yaw, -6 * 0.0628319f, 1e-6f);
  // The stop of 1.5608 lies just under a quarter turn, 1.5708; a step from 1.55 would pass it, so
  // the pitch lands on the stop itself.
  c.pitch = 1.55f;
  v.Step(0, 0, 0, -100);
  EXPECT_FLOAT_EQ(c.pitch, 1.5608f);
  c.pitch = -1.55f;
  v.Step(0, 0, 0, 100);
  EXPECT_FLOAT_EQ(c.pitch, -1.5608f);
  v.Step(0, kPadR | kPadCancel, 0, 0);
  EXPECT_FLOAT_EQ(c.distance, 103.0f);
  // LEFT pans while the panel is hidden, not while it is shown.
  const float x = c.target.x, z = c.target.z;
  v.Step(0, kPadLeft, 0, 0);
  EXPECT_TRUE(c.target.x != x || c.target.z != z);
  v.Step(kPadTriangle, kPadTriangle, 0, 0);
  ASSERT_EQ(v.GetPanel(), 1);
  const float x2 = c.target.x, z2 = c.target.z;
  v.Step(0, kPadLeft, 0, 0);
  EXPECT_FLOAT_EQ(c.target.x, x2);
  EXPECT_FLOAT_EQ(c.target.z, z2);
}

TEST_F(EffectViewer, PanelSelectsWithRepeatThresholdsAndConfirmKeepsTheIndex) {
  CKEffectViewerProcImp v;
  v.PanelKeys(kPadRight, kPadRight);  // panel hidden: no selection
  EXPECT_EQ(v.GetSelected(), 0);
  v.Step(kPadTriangle, kPadTriangle, 0, 0);
  // Holding adds 2 to the repeat counter per call. Right goes from 18 to 20 without moving, but
  // from 20 to 22 it moves and falls back by ten to 12. Left still waits at 22 and moves at 23,
  // falling back to 13. A fresh press moves at once, and releasing everything clears the counter.
  struct Case {
    int32_t start, repeat;
    uint16_t pressed, held;
    int32_t selected, repeatAfter;
  } cases[] = {
      {0, 0, kPadLeft, kPadLeft, 52, 2},
      {52, 0, kPadRight, kPadRight, 0, 2},
      {5, 18, 0, kPadRight, 5, 20},
      {5, 20, 0, kPadRight, 6, 12},
      {5, 20, 0, kPadLeft, 5, 22},
      {5, 21, 0, kPadLeft, 4, 13},
      {5, 30, 0, 0, 5, 0},
  };
  for (const Case& c : cases) {
    while (v.GetSelected() != c.start) v.PanelKeys(kPadRight, 0);
    // Set after the walk to the start index, because those calls hold no key and would clear the
    // counter again.
    v.SetRepeat(c.repeat);
    v.PanelKeys(c.pressed, c.held);
    EXPECT_EQ(v.GetSelected(), c.selected) << c.start << " " << c.repeat;
    EXPECT_EQ(v.GetRepeat(), c.repeatAfter) << c.start << " " << c.repeat;
  }
  // The last row left the selection at 5, and the one rebuild counted shows that moving the
  // selection starts no test by itself.
  v.PanelKeys(kPadConfirm, kPadConfirm);
  EXPECT_EQ(v.GetRebuilds(), 1);
  EXPECT_EQ(v.GetSelected(), 5);
  EXPECT_STREQ(v.GetRunning(), "MagicWaterL2");
  EXPECT_STREQ(CKEffectViewerProcImp::kTestNames[52], "TestMavi");
}

}  // namespace
}  // namespace titletest
