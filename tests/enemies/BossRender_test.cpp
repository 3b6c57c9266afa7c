// The sample disc's ring beast drawn through the graphics engine: a flipper
// whose own player plays its flinch is drawn in that pose, the body's pose
// left as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GnbFixture.h"
#include "SampleBossRender.h"
#include "graphics/CTMotionPlayer.h"
#include "platform/ge/GeImage.h"
#include "tests/common/SamplePack.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace enemies_test {
namespace {

using enemies::CTBossGnb;

class GnbRender : public enemies_test::SampleBossRender<CTBossGnb> {
 protected:
  GnbRender() : SampleBossRender("char/gnb.lzs") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Make("gnb_00.vtr", "gnb", 40, {150, 0, 0, 0}));
    field.player.at = {150, 0, -400, 0};  // straight ahead and far: the neck stays still
    boss->Update();
    boss->Update();
  }

  // The eye 110 in front of the beast, a little above, looking back at it.
  ge::Image Render() { return SampleBossRender::Render({150, -25, 110, 1}, {0, 0.2f, -1, 0}); }

  // Pixels that differ between the two pictures.
  static int Changed(const ge::Image& a, const ge::Image& b) { return int(drawtest::DifferingPixels(a, b)); }
};

TEST_F(GnbRender, FlinchingFlipperIsDrawnInItsOwnPose) {
  const ge::Image rest = Render();
  ASSERT_GT(Drawn(rest), 500) << "the beast is drawn";
  std::vector<VtgPose> body(boss->motion->poses, boss->motion->poses + boss->motion->boneMap[0]);

  // Flipper mt plays its flinch at full weight, held there by its freeze.
  CTMotionPlayer& p = boss->m_aFlipperPlayer[0];
  p.PlayFrom(31, 1.0f, 0.95f);
  p.SetLoop(0);
  p.Update();
  boss->m_aFlipperState[0] = CTBossGnb::kFlipperFlinch;
  boss->m_aFlipperWeight[0] = 1.0f;
  boss->m_aFreeze[0] = 100;
  boss->motion->Update();
  boss->OverrideBones();
  boss->motion->ApplyPose();
  const ge::Image flinch = Render();
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) {
    ge::WritePng(std::string(dir) + "/gnb-rest.png", rest, nullptr);
    ge::WritePng(std::string(dir) + "/gnb-flinch.png", flinch, nullptr);
  }
  EXPECT_GT(Changed(rest, flinch), 40) << "the flipper's silhouette moves";
  // Only the flipper's four tracks took the other pose.
  for (uint32_t t = 0; t < body.size(); ++t) {
    bool own = false;
    for (int8_t f : boss->m_aFlipperTrack[0]) own |= f == int8_t(t);
    const VtgQuat& q = boss->motion->poses[t].rotation;
    if (own) continue;
    EXPECT_NEAR(q.x, body[t].rotation.x, 1e-5f) << t;
    EXPECT_NEAR(q.z, body[t].rotation.z, 1e-5f) << t;
  }
  // Back at weight 0 the body's own pose is drawn again.
  boss->m_aFlipperState[0] = CTBossGnb::kIntact;
  boss->motion->Update();
  boss->OverrideBones();
  boss->motion->ApplyPose();
  EXPECT_EQ(Changed(rest, Render()), 0);
}

}  // namespace
}  // namespace enemies_test

#endif
