// Frame probes: a script effect's particles on screen around where it was
// made, and gone once it is stopped and they have lived out their lives; the
// distortion bending the captured frame while its ramp is up.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScriptImp.h"
#include "graphics/CMGimMemMngPsp.h"
#include "tests/particles/CapturedBoard.h"
#include "tests/particles/ParticleFixture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tools/writers/EffectScriptWriter.h"

namespace {

class EffectPicture : public ptest::FrameCameraEye<ptest::Particles> {
 protected:
  void SetUp() override {
    FrameCameraEye::SetUp();
  }
  void TearDown() override {
    DestroyEffectMngImp();
    CMEffectScript::Set(nullptr);
    Particles::TearDown();
  }
};

constexpr uint32_t kGrey = 0xFF606060;

TEST_F(EffectPicture, AScriptEffectShowsAroundItsPointUntilStoppedAndSpent) {
  getest::Guest mem;
  // Texture set 0 is the first effect picture (id 89): a white one.
  CMParticleMngImp* particles = MakeWithPicture("white", 16, 16, nullptr, 89);
  writers::EffectScriptEntry puff;
  puff.kind = 300;
  puff.record.header.flags = 0x8 | 0x20;  // billboards, additive
  puff.record.header.rate = 3.0f;
  puff.record.header.scale = 6.0f;
  puff.record.header.radius = 4.0f;
  puff.record.header.particleLifetime = 20;  // 10 frames
  const std::vector<uint8_t> image = writers::WriteEffectScript({puff});
  CMEffectScriptImp db(image.data(), image.size());
  CMEffectScript::Set(&db);
  auto* mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
  const VtgVector at{20, 10, 100, 1};
  CTEffect* e = mng->CreateEffect(300, &at, nullptr);
  ASSERT_NE(e, nullptr);
  for (int i = 0; i < 6; ++i) mng->Update(), particles->Update();

  auto probe = [&](float* cx, float* cy) {
    drawtest::Frame frame{mem};
    particles->Draw3D(frame.packet, 0);
    frame.Render(kGrey);
    EXPECT_TRUE(frame.WorldToPixel(at, cx, cy));
    return std::pair{drawtest::ProbeRegion(int(*cx) - 6, int(*cy) - 6, int(*cx) + 6, int(*cy) + 6),
                     drawtest::ProbeRegion(0, 0, 480, 272)};
  };
  float cx = 0, cy = 0;
  auto [spot, all] = probe(&cx, &cy);
  EXPECT_GT(spot.max[0], 0x60 + 40);  // brighter where the effect was made
  // Nothing far from it: the other side of the screen stays grey.
  const drawtest::RegionProbe away = drawtest::ProbeRegion(0, 0, 100, 100);
  EXPECT_EQ(away.max[0], 0x60);

  mng->StopEffect(e);
  for (int i = 0; i < 20; ++i) mng->Update(), particles->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
  auto [spot2, all2] = probe(&cx, &cy);
  EXPECT_EQ(all2.max[0], 0x60);
  (void)all, (void)spot2;
}

// The ramp is 240 pixels wide at frame 15 and gone by frame 104: the board
// bends inside the lens only, then not at all.
TEST_F(EffectPicture, TheDistortionBendsTheCapturedBoardAtFrame15AndNotAt104) {
  ASSERT_GT(CMGimMemMngPsp::GetScratchLines(), 0);
  getest::Guest mem;
  Make();
  auto* mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
  mng->SetDistortion(1);
  auto changed = [&](float near, float far) {
    drawtest::Frame frame{mem};
    mng->Draw(frame.ctx);
    ptest::RenderOverCapturedBoard(frame);
    std::pair<int, int> counts{0, 0};
    for (int y = 0; y < 272; ++y)
      for (int x = 0; x < 480; ++x) {
        if ((getest::Pixel(x, y) & 0xFFFFFF) == (ptest::Checker(x, y) & 0xFFFFFF)) continue;
        const float d = std::hypot(float(x - 240), float(y - 136));
        counts.first += d < near;
        counts.second += d > far;
      }
    return counts;
  };
  for (int frame = 0; frame < 15; ++frame) mng->Draw(nullptr);
  const auto [inside, outside] = changed(60.0f, 175.0f);
  EXPECT_EQ(mng->GetDistortionLevel(), 240);
  EXPECT_GT(inside, 2000) << "the lens's middle";
  EXPECT_EQ(outside, 0) << "beyond its corners";
  for (int frame = 16; frame < 104; ++frame) mng->Draw(nullptr);
  const auto [late, lateOutside] = changed(300.0f, 300.0f);
  EXPECT_EQ(mng->GetDistortionLevel(), 0);
  EXPECT_EQ(late, 0);
  (void)lateOutside;
}

}  // namespace
