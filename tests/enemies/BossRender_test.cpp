// The sample disc's ring beast drawn through the graphics engine: a flipper
// whose own player plays its flinch is drawn in that pose, the body's pose
// left as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GnbFixture.h"
#include "graphics/CTMotionPlayer.h"
#include "platform/ge/GeImage.h"
#include "tests/common/SamplePack.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace enemies_test {
namespace {

using enemies::CTBossGnb;

class GnbRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pack.package);
    model = static_cast<VtgModelFile*>(pack.Find("gnb_00.vtr"));
    ASSERT_NE(model, nullptr);
    gnb = std::make_unique<CTBossGnb>(model, pack.package.get(), nullptr, "gnb", 40);
    gnb->position = {150, 0, 0, 0};
    gnb->SetScale(0.1f, 0.1f, 0.1f);
    gnb->m_cSense.m_pTarget = &field.player;
    field.player.at = {150, 0, -400, 0};  // straight ahead and far: the neck stays still
    gnb->Update();
    gnb->Update();
  }

  // The eye 110 in front of the beast, a little above, looking back at it.
  ge::Image Render() {
    drawtest::Frame frame{mem};
    const VtgVector eye{150, -25, 110, 1}, dir{0, 0.2f, -1, 0}, up{0, 1, 0, 0};
    VtgMatrix view;
    VtgMath__MtxLookDir(&view, &eye, &dir, &up);
    VtgPacket__SetCamera(frame.packet, VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, &view));
    gnb->DrawOpaque(frame.packet);
    return frame.Render();
  }

  // Pixels that differ between the two pictures.
  static int Changed(const ge::Image& a, const ge::Image& b) { return int(drawtest::DifferingPixels(a, b)); }
  static int Drawn(const ge::Image& a) { return int(drawtest::DrawnPixels(a)); }

  KindField field;
  const testutil::SamplePack pack{VOSK_SAMPLE_FILES, "char/gnb.lzs"};
  VtgModelFile* model = nullptr;
  std::unique_ptr<CTBossGnb> gnb;
  getest::Guest mem;
};

TEST_F(GnbRender, FlinchingFlipperIsDrawnInItsOwnPose) {
  const ge::Image rest = Render();
  ASSERT_GT(Drawn(rest), 500) << "the beast is drawn";
  std::vector<VtgPose> body(gnb->motion->poses, gnb->motion->poses + gnb->motion->boneMap[0]);

  // Flipper mt plays its flinch at full weight, held there by its freeze.
  CTMotionPlayer& p = gnb->m_aFlipperPlayer[0];
  p.PlayFrom(31, 1.0f, 0.95f);
  p.SetLoop(0);
  p.Update();
  gnb->m_aFlipperState[0] = CTBossGnb::kFlipperFlinch;
  gnb->m_aFlipperWeight[0] = 1.0f;
  gnb->m_aFreeze[0] = 100;
  gnb->motion->Update();
  gnb->OverrideBones();
  gnb->motion->ApplyPose();
  const ge::Image flinch = Render();
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) {
    ge::WritePng(std::string(dir) + "/gnb-rest.png", rest, nullptr);
    ge::WritePng(std::string(dir) + "/gnb-flinch.png", flinch, nullptr);
  }
  EXPECT_GT(Changed(rest, flinch), 40) << "the flipper's silhouette moves";
  // Only the flipper's four tracks took the other pose.
  for (uint32_t t = 0; t < body.size(); ++t) {
    bool own = false;
    for (int8_t f : gnb->m_aFlipperTrack[0]) own |= f == int8_t(t);
    const VtgQuat& q = gnb->motion->poses[t].rotation;
    if (own) continue;
    EXPECT_NEAR(q.x, body[t].rotation.x, 1e-5f) << t;
    EXPECT_NEAR(q.z, body[t].rotation.z, 1e-5f) << t;
  }
  // Back at weight 0 the body's own pose is drawn again.
  gnb->m_aFlipperState[0] = CTBossGnb::kIntact;
  gnb->motion->Update();
  gnb->OverrideBones();
  gnb->motion->ApplyPose();
  EXPECT_EQ(Changed(rest, Render()), 0);
}

}  // namespace
}  // namespace enemies_test

#endif
