// A boss of the built sample disc at a tenth of its size, its target the
// field double's player, drawn through the graphics engine from an eye
// along a direction.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "EnemyView.h"
#include "KindFieldDouble.h"
#include "platform/ge/GeImage.h"
#include "tests/common/SamplePack.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace enemies_test {

template <class Boss>
class SampleBossRender : public ::testing::Test {
 protected:
  explicit SampleBossRender(const char* packName) : pack{VOSK_SAMPLE_FILES, packName} {}

  // The boss over the pack's model, standing at `at`.
  void Make(const char* modelName, const char* motionPrefix, uint32_t motionCount, const VtgVector& at) {
    ASSERT_TRUE(pack.package);
    model = static_cast<VtgModelFile*>(pack.Find(modelName));
    ASSERT_NE(model, nullptr);
    boss = std::make_unique<Boss>(model, pack.package.get(), nullptr, motionPrefix, motionCount);
    boss->position = at;
    boss->SetScale(0.1f, 0.1f, 0.1f);
    boss->m_cSense.m_pTarget = &field.player;
  }
  ge::Image Render(const VtgVector& eye, const VtgVector& dir) {
    drawtest::Frame frame{mem};
    LookFrom(frame, eye, dir);
    boss->DrawOpaque(frame.packet);
    return frame.Render();
  }
  static int Drawn(const ge::Image& a) { return int(drawtest::DrawnPixels(a)); }

  KindField field;
  const testutil::SamplePack pack;
  VtgModelFile* model = nullptr;
  std::unique_ptr<Boss> boss;
  getest::Guest mem;
};

}  // namespace enemies_test

#endif
