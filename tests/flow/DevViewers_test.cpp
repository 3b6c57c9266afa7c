// The four development benches built and destroyed at each of their steps:
// nothing they make outlives them on the game heap.
#include <gtest/gtest.h>

#include <functional>

#include "core/CMHeapMng.h"
#include "core/CMPadMng.h"
#include "flow/CKEffectViewerProc.h"
#include "flow/CKFaceViewerProc.h"
#include "flow/COMainProc.h"
#include "flow/COSaveProc.h"
#include "tests/flow/TitleFixture.h"

namespace titletest {
namespace {

class Character final : public CKFaceCharacter {
 public:
  void Update() override {}
  void SetEyeFrame(int32_t) override {}
  void SetFaceFrame(int32_t) override {}
  void SetMouthFrame(int32_t) override {}
  VtgVector GetPosition() override { return {0, 0, 0, 1}; }
};

using DevViewers = TitleWorld;

TEST_F(DevViewers, EachBenchLeavesTheHeapAsItFoundIt) {
  GetFaceViewerLinks().loadNpc = [](uint32_t) -> CKFaceCharacter* { return new Character; };
  struct Case {
    const char* name;
    int steps;
    std::function<void(int)> run;
  } cases[] = {
      {"9", 3,
       [](int n) {
         COMainProcImp p;
         for (int i = 0; i < n; ++i) {
           p.Step(kPadConfirm, kPadConfirm, 0, 0);
           Step(&p);
         }
       }},
      {"10", 3,
       [](int n) {
         CKEffectViewerProcImp p;
         for (int i = 0; i < n; ++i) {
           p.Step(kPadSquare, kPadSquare, 0, 0);
           p.PanelKeys(kPadConfirm, kPadConfirm);
           Step(&p);
         }
       }},
      {"15", 2,
       [](int n) {
         COSaveProcImp p;
         for (int i = 0; i < n; ++i) Step(&p);
       }},
      {"23", 4,
       [](int n) {
         CKFaceViewerProcImp p;
         for (int i = 0; i < n; ++i) {
           p.Step(kPadConfirm, 0);  // the last reloads the character
           Step(&p);
         }
       }},
  };
  for (const Case& c : cases)
    for (int n = 0; n <= c.steps; ++n) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(n));
      c.run(n);  // the first run makes what stays for the program's life
      const uint32_t before = GetHeapMng()->GetUsedCount();
      c.run(n);
      EXPECT_EQ(GetHeapMng()->GetUsedCount(), before);
    }
  GetFaceViewerLinks() = {};
}

}  // namespace
}  // namespace titletest
