// The sample disc's tob drawn through the graphics engine: two fish of the
// two sub-kinds set up in turn both show the colours of the one set up last,
// since their bodies share the "tob_01" texture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"
#include "enemies/kinds/CTEnemyTob.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMEnemyWorld.h"
#include "platform/ge/GeImage.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/FreshTextures.h"
#include "tests/common/SamplePack.h"
#include "tests/enemies/RenderWorld.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgPicture.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

using enemies::CTEnemyTob;

using World = enemies_test::RenderWorld;
using enemies_test::Tint;
using enemies_test::TintOf;

class TobRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(figure.package);
    ASSERT_TRUE(pictures.package);
    model = static_cast<VtgModelFile*>(figure.Find("tob_00.vtr"));
    ASSERT_NE(model, nullptr);
    world.chain = figure.package.get();
    BindEnemyWorld(&world);
    enemies::ResetEnemyState();
  }
  void TearDown() override { BindEnemyWorld(nullptr); }

  std::unique_ptr<CTEnemyTob> Make(float x, uint8_t subKind) {
    auto e = std::make_unique<CTEnemyTob>(model, figure.package.get(), nullptr, "tob", 15);
    e->m_nSubKind = subKind;
    e->position = {x, 0, 0, 0};
    e->rotation.y = 1.5707963f;  // side on
    e->SetScale(0.4f, 0.4f, 0.4f);
    e->Update();
    e->m_bCulled = 0;
    return e;
  }

  // One frame with the tob pictures loaded and the fish set up in the order given.
  ge::Image Render(const std::vector<CTEnemyTob*>& order, const std::vector<CTEnemyTob*>& drawn) {
    return enemies_test::RenderWithPictures(
        mem, {pictures.package.get()}, {model}, {0, -2, 40, 1}, {0, 0, -1, 0},
        [&] {
          enemies::GetCommonColourCache().tob = 0;  // a field's start
          for (CTEnemyTob* e : order) e->StateInit();
        },
        [&](VtgPacket* packet) {
          for (CTEnemyTob* e : drawn) e->DrawOpaque(packet);
        });
  }

  const testutil::SamplePack figure{VOSK_SAMPLE_FILES, "char/tob.lzs"};
  const testutil::SamplePack pictures{VOSK_SAMPLE_FILES, "char/tob_tex.lzs"};
  VtgModelFile* model = nullptr;
  World world;
  getest::Guest mem;
};

TEST_F(TobRender, BothBodiesShowTheColoursOfTheFishSetUpLast) {
  auto zero = Make(-8.0f, 0);
  auto one = Make(8.0f, 1);
  // Sub-kind 1 last: its table (orange) on both bodies.
  const ge::Image orange = Render({zero.get(), one.get()}, {zero.get(), one.get()});
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) ge::WritePng(std::string(dir) + "/tob.png", orange, nullptr);
  for (const Tint& t : {TintOf(orange, 0, 240), TintOf(orange, 240, 480)}) {
    ASSERT_GT(t.drawn, 50u) << "a fish is drawn";
    EXPECT_GT(t.red, 2 * t.blue);
  }
  // Sub-kind 0 after it puts its own table (blue) back.
  const ge::Image blue = Render({one.get(), zero.get()}, {zero.get(), one.get()});
  for (const Tint& t : {TintOf(blue, 0, 240), TintOf(blue, 240, 480)}) {
    ASSERT_GT(t.drawn, 50u);
    EXPECT_GT(t.blue, t.red);
  }
}

}  // namespace
#endif
