// The fader's levels and states step by step.
#include <gtest/gtest.h>

#include "ui/CMFader.h"

namespace {

struct Probe {
  uint32_t state;
  int32_t level;
};

// The fader is taken by reference, so a second call carries on from the level where the first
// stopped.
Probe After(CMFaderImp& f, int updates) {
  for (int i = 0; i < updates; ++i) f.Update();
  return {f.GetState(), f.GetLevel()};
}

// Covering and uncovering with black, each sixteen steps from its first
// level to its last.
TEST(Fader, CoversAndUncoversInSixteenSteps) {
  // A step is 16 levels. Covering stands at 15 x 16 = 240 after fifteen, and the sixteenth would
  // give 256 but is held at 255. Uncovering starts from 254, stands at 254 - 240 = 14, and ends at
  // 0 instead of -2.
  struct Case {
    const char* name;
    void (CMFaderImp::*start)();
    int32_t firstLevel;
    Probe afterFifteen, afterSixteen;
    float alpha;  // the colour's at the end
  } cases[] = {
      {"cover", &CMFaderImp::FadeOutToBlack, 0, {3, 240}, {1, 255}, 1.0f},
      {"uncover", &CMFaderImp::FadeInFromBlack, 254, {4, 14}, {0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMFaderImp f;
    (f.*c.start)();
    EXPECT_EQ(f.GetLevel(), c.firstLevel);
    Probe p = After(f, 15);
    EXPECT_EQ(p.state, c.afterFifteen.state);
    EXPECT_EQ(p.level, c.afterFifteen.level);
    p = After(f, 1);
    EXPECT_EQ(p.state, c.afterSixteen.state);
    EXPECT_EQ(p.level, c.afterSixteen.level);
    EXPECT_FLOAT_EQ(f.GetColor().a, c.alpha);
    EXPECT_FLOAT_EQ(f.GetColor().r, 0.0f);
  }
}

TEST(Fader, HoldWhiteHoldsUntilAnotherMode) {
  CMFaderImp f;
  f.HoldWhite();
  Probe p = After(f, 30);
  EXPECT_EQ(p.state, 2u);
  EXPECT_EQ(p.level, 254);
  EXPECT_FLOAT_EQ(f.GetColor().r, 1.0f);
  EXPECT_FLOAT_EQ(f.GetColor().a, 254.0f / 255.0f);
  f.SetMode(3);  // covering continues from 254
  p = After(f, 1);
  EXPECT_EQ(p.state, 1u);
  EXPECT_EQ(p.level, 255);
  f.Reset();
  EXPECT_EQ(f.GetState(), 0u);
}

// Three steps give 48. The ten paused updates change neither level nor state, and the first update
// after the pause adds 16 again for 64.
TEST(Fader, PauseFreezesTheLevel) {
  CMFaderImp f;
  f.FadeOutToWhite();
  After(f, 3);
  f.SetPause(1);
  Probe p = After(f, 10);
  EXPECT_EQ(p.state, 3u);
  EXPECT_EQ(p.level, 48);
  f.SetPause(0);
  EXPECT_EQ(After(f, 1).level, 64);
}

TEST(Fader, MaximumAndOtherModes) {
  CMFaderImp f;
  // With the maximum at 128 the cover is complete after 128 / 16 = 8 updates, and uncovering by
  // mode 4 takes the same eight back to 0.
  f.SetMaximum(128);
  f.FadeOutToBlack();
  EXPECT_EQ(After(f, 8).state, 1u);
  EXPECT_EQ(f.GetLevel(), 128);
  f.SetMode(4);
  EXPECT_EQ(After(f, 8).state, 0u);
  f.SetMode(9);  // any other value is taken as the state
  EXPECT_EQ(f.GetState(), 9u);
  CMFader* made = CMFader::Factory();
  EXPECT_EQ(made->GetState(), 0u);
  delete made;
}

}  // namespace
