// The effect viewer starts the effects built on the parts from its panel.
#include <gtest/gtest.h>

#include "tests/effects/EffectFixture.h"
#include "tests/effects/ViewerCases.h"

namespace {

using ViewerStarts = etest2::Effects;

TEST_F(ViewerStarts, EachTestStartsItsKind) {
  Start();
  etest2::ExpectEachViewerTestStarts(
      mng, {{"ShockWave", 123}, {"ZBoost", 124}, {"Landing", 125}, {"FlyBall", 126}, {"FootHover", 134}});
}

}  // namespace
