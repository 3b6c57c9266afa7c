// The sample disc's dragon drawn through the graphics engine: standing idle
// it is drawn whole, and its tail sweep moves the tail's silhouette while the
// head end of the picture stays as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SampleBossRender.h"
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

class RyuRender : public enemies_test::SampleBossRender<CTBossRyu> {
 protected:
  RyuRender() : SampleBossRender("char/ryu.lzs") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Make("ryu_00.vtr", "ryu", 36, {0, 0, 0, 0}));
    field.player.at = {0, 0, -300, 0};
    boss->state = CTBossRyu::kIdle;  // past its set-up and descent
    boss->motion->Play(23, 1.0f);
    boss->Update();
  }

  // The eye above and beside the dragon, looking down at its back.
  ge::Image Render() { return SampleBossRender::Render({60, -60, 0, 1}, {-1, 0.8f, 0, 0}); }
  // Pixels that changed in the columns x0 <= x < x1.
  static int Changed(const ge::Image& a, const ge::Image& b, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 272; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t i = (size_t(y) * 480 + size_t(x)) * 4;
        n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
      }
    return n;
  }
};

TEST_F(RyuRender, TheTailSweepMovesTheTailAndLeavesTheHead) {
  const ge::Image rest = Render();
  ASSERT_GT(Drawn(rest), 1500) << "the dragon is drawn";
  boss->motion->PlayFrom(17, 1.0f, 0.85f);
  boss->motion->SetLoop(0);
  boss->motion->Update();
  ASSERT_GE(boss->m_nRootBone, 0);
  VtgVector& root = boss->motion->poses[boss->m_nRootBone].translation;
  root.x = root.y = 0;  // the root held as every frame of the dragon holds it
  boss->motion->ApplyPose();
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
