// Map 46's gimmick over the real barrier: it places the strands on its gate
// stones, darkens a strand when its stone falls, and dissolves and fades the
// barrier once all five are down.
#include <gtest/gtest.h>

#include "GateStones.h"
#include "NodeModel.h"
#include "effects/seals/CTEffectKekkaiImp.h"
#include "field/CTBg.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "tests/effects/EffectFixture.h"

namespace {

class BarrierGimmick : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    CreateSaveBlock();
    Start();
  }
  void TearDown() override {
    FreeSaveBlock();
    Effects::TearDown();
  }
};

TEST_F(BarrierGimmick, StonesDriveTheStrandsAndTheirFallDissolvesTheBarrier) {
  SetDefeatFlag(464, false);
  SetEventFlag(374);
  // The five gate stones 100 units out along x.
  NodeModel nodes({"door_tf3", "mon_01", "mon_02", "mon_03", "mon_04", "mon_05"}, 0,
                  {{0, 0, 0}, {100, -10, 0}, {100, -10, 0}, {100, -10, 0}, {100, -10, 0}, {100, -10, 0}});
  field::CTBg* bg = nodes.MakeBg();
  GateStones gate(bg);
  bg->handlerSwitch = 1;
  bg->handlerMap = 46;
  bg->Update();
  auto* barrier = dynamic_cast<CTEffectKekkaiImp*>(static_cast<CTEffectKekkai*>(bg->barrierEffect));
  ASSERT_NE(barrier, nullptr);
  ASSERT_EQ(mng->CountEffects(), 1u);
  // Centred 23 up, each strand to its stone pulled 5 in and 20 up.
  for (int i = 0; i < 5; ++i) {
    const auto& s = barrier->GetStrand(i);
    EXPECT_FLOAT_EQ(s.points[0].y, -48.0f) << i;
    EXPECT_FLOAT_EQ(s.points[15].x, 95.0f) << i;
    EXPECT_FLOAT_EQ(s.points[15].y, -30.0f) << i;
  }
  for (int i = 0; i < 8; ++i) bg->Update(), mng->Update();
  // Stone 0 lights and darkens strand 4.
  gate.stones[0].status->hp = 0;
  for (int i = 0; i < 2; ++i) bg->Update(), mng->Update();
  EXPECT_EQ(barrier->GetStrand(4).visible, 0);
  EXPECT_EQ(barrier->GetStrand(0).visible, 1);
  for (int i = 1; i < 5; ++i) gate.stones[i].status->hp = 0;
  for (int i = 0; i < 3; ++i) bg->Update(), mng->Update();
  SetEventFlag(380);
  bg->Update();
  EXPECT_TRUE(barrier->IsDissolving());
  EXPECT_EQ(barrier->GetBall(), nullptr);
  for (int i = 0; i < 40; ++i) mng->Update();
  EXPECT_EQ(mng->CountEffects(), 1u);  // it stays until stopped
  mng->ClearAll();
  delete bg;
}

}  // namespace
