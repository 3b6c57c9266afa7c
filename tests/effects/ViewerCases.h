// The effect viewer's tests started one by one from its panel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CMPadMng.h"
#include "effects/CMEffectMngImp.h"
#include "flow/CKEffectViewerProc.h"

namespace etest2 {

struct ViewerCase {
  const char* test;  // the name on the panel
  int32_t kind;      // the one effect it makes
};

// Each test, picked on the panel, leaves one effect of its kind with the manager.
inline void ExpectEachViewerTestStarts(CMEffectMngImp* mng, const std::vector<ViewerCase>& cases) {
  CKEffectViewerProcImp v;
  v.Step(kPadTriangle, kPadTriangle, 0, 0);  // the panel
  for (const ViewerCase& c : cases) {
    while (std::strcmp(CKEffectViewerProcImp::kTestNames[v.GetSelected()], c.test) != 0) v.PanelKeys(kPadRight, 0);
    v.PanelKeys(kPadConfirm, kPadConfirm);
    ASSERT_EQ(mng->CountEffects(), 1u) << c.test;
    EXPECT_EQ(mng->EffectAt(0)->GetKind(), c.kind) << c.test;
  }
}

}  // namespace etest2
