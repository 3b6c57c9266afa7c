// The fader's levels and states step by step.
#include <gtest/gtest.h>

#include "ui/CMFader.h"

namespace {

struct Probe {
  uint32_t state;
  int32_t level;
};

Probe After(CMFaderImp& f, int updates) {
  for (int i = 0; i < updates; ++i) f.Update();
  return {f.GetState(), f.GetLevel()};
}

TEST(Fader, CoversInSixteenSteps) {
  CMFaderImp f;
  f.FadeOutToBlack();
  Probe p = After(f, 15);
  EXPECT_EQ(p.state, 3u);
  EXPECT_EQ(p.level, 240);
  p = After(f, 1);
  EXPECT_EQ(p.state, 1u);
  EXPECT_EQ(p.level, 255);
  EXPECT_FLOAT_EQ(f.GetColor().a, 1.0f);
  EXPECT_FLOAT_EQ(f.GetColor().r, 0.0f);
}

TEST(Fader, UncoversInSixteenSteps) {
  CMFaderImp f;
  f.FadeInFromBlack();
  EXPECT_EQ(f.GetLevel(), 254);
  Probe p = After(f, 15);
  EXPECT_EQ(p.state, 4u);
  EXPECT_EQ(p.level, 14);
  p = After(f, 1);
  EXPECT_EQ(p.state, 0u);
  EXPECT_EQ(p.level, 0);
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
