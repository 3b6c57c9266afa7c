// The sample disc's dragon drawn through the graphics engine: standing idle
// it is drawn whole, and its tail sweep moves the tail's silhouette while the
// head end of the picture stays as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KindFieldDouble.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossRyu.h"
#include "graphics/CTMotionPlayer.h"
#include "platform/ge/GeImage.h"
#include "tests/common/SamplePack.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace enemies_test {
namespace {

using enemies::CTBossRyu;

class RyuRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pack.package);
    model = static_cast<VtgModelFile*>(pack.Find("ryu_00.vtr"));
    ASSERT_NE(model, nullptr);
    ryu = std::make_unique<CTBossRyu>(model, pack.package.get(), nullptr, "ryu", 36);
    ryu->position = {0, 0, 0, 0};
    ryu->SetScale(0.1f, 0.1f, 0.1f);
    ryu->m_cSense.m_pTarget = &field.player;
    field.player.at = {0, 0, -300, 0};
    ryu->state = CTBossRyu::kIdle;  // past its set-up and descent
    ryu->motion->Play(23, 1.0f);
    ryu->Update();
  }

  // The eye above and beside the dragon, looking down at its back.
  ge::Image Render() {
    drawtest::Frame frame{mem};
    const VtgVector eye{60, -60, 0, 1}, dir{-1, 0.8f, 0, 0}, up{0, 1, 0, 0};
    VtgMatrix view;
    VtgMath__MtxLookDir(&view, &eye, &dir, &up);
    VtgPacket__SetCamera(frame.packet, VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, &view));
    ryu->DrawOpaque(frame.packet);
    return frame.Render();
  }
  // Drawn pixels; pixels that changed in the columns x0 <= x < x1.
  static int Drawn(const ge::Image& a) { return int(drawtest::DrawnPixels(a)); }
  static int Changed(const ge::Image& a, const ge::Image& b, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 272; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t i = (size_t(y) * 480 + size_t(x)) * 4;
        n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
      }
    return n;
  }

  KindField field;
  const testutil::SamplePack pack{VOSK_SAMPLE_FILES, "char/ryu.lzs"};
  VtgModelFile* model = nullptr;
  std::unique_ptr<CTBossRyu> ryu;
  getest::Guest mem;
};

TEST_F(RyuRender, TheTailSweepMovesTheTailAndLeavesTheHead) {
  const ge::Image rest = Render();
  ASSERT_GT(Drawn(rest), 1500) << "the dragon is drawn";
  ryu->motion->PlayFrom(17, 1.0f, 0.85f);
  ryu->motion->SetLoop(0);
  ryu->motion->Update();
  ASSERT_GE(ryu->m_nRootBone, 0);
  VtgVector& root = ryu->motion->poses[ryu->m_nRootBone].translation;
  root.x = root.y = 0;  // the root held as every frame of the dragon holds it
  ryu->motion->ApplyPose();
  const ge::Image sweep = Render();
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) {
    ge::WritePng(std::string(dir) + "/ryu-rest.png", rest, nullptr);
    ge::WritePng(std::string(dir) + "/ryu-sweep.png", sweep, nullptr);
  }
  // The head faces -z, which this eye sees on the one side of the picture.
  const int left = Changed(rest, sweep, 0, 240), right = Changed(rest, sweep, 240, 480);
  EXPECT_GT(left + right, 200) << "the tail swings";
  EXPECT_TRUE(left < 20 || right < 20) << "one end keeps still: " << left << " " << right;
}

}  // namespace
}  // namespace enemies_test

#endif
