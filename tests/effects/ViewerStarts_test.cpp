// The effect viewer starts the effects built on the parts from its panel.
#include <gtest/gtest.h>

#include <cstring>

#include "core/CMPadMng.h"
#include "flow/CKEffectViewerProc.h"
#include "tests/effects/EffectFixture.h"

namespace {

using ViewerStarts = etest2::Effects;

TEST_F(ViewerStarts, EachTestStartsItsKind) {
  Start();
  const struct {
    const char* test;
    int32_t kind;
  } cases[] = {{"ShockWave", 123}, {"ZBoost", 124}, {"Landing", 125}, {"FlyBall", 126}, {"FootHover", 134}};
  CKEffectViewerProcImp v;
  v.Step(kPadTriangle, kPadTriangle, 0, 0);  // the panel
  for (const auto& c : cases) {
    while (std::strcmp(CKEffectViewerProcImp::kTestNames[v.GetSelected()], c.test) != 0) v.PanelKeys(kPadRight, 0);
    v.PanelKeys(kPadConfirm, kPadConfirm);
    ASSERT_EQ(mng->CountEffects(), 1u) << c.test;
    EXPECT_EQ(mng->EffectAt(0)->GetKind(), c.kind) << c.test;
  }
}

}  // namespace
