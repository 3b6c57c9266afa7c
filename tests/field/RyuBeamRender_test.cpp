// The dragon's commander's sword beam from the sample disc, made and turned
// through the enemies' world as the dragon does it and drawn by the engine:
// bright along its line from the sword point while it fires, told to end at
// timer 61 and gone by 81.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BareField.h"
#include "field/CTMoonDisc.h"
#include "field/EnemyWorldImp.h"
#include "field/ObjList.h"
#include "math/MathUtil.h"
#include "platform/ge/GeImage.h"
#include "vtg/VtgModel.h"
#include "tests/common/SamplePack.h"
#include "tests/vtg/VtgDrawFixture.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

class RyuBeamRender : public BareField {
 protected:
  void SetUp() override {
    BareField::SetUp();
    ASSERT_TRUE(pack_.package);
    auto* beam = static_cast<VtgModelFile*>(pack_.Find("denseibeam.vtr"));
    ASSERT_NE(beam, nullptr);
    VtgModelFile__BindTextures(beam, nullptr, 0);
    chain_ = field_->packageChain;
    field_->packageChain = pack_.package.get();
  }
  void TearDown() override {
    if (field_) field_->packageChain = chain_;
    BareField::TearDown();
  }
  // The eye off to the side of the beam, far enough to see all of it.
  ge::Image Render(field::CTMoonDisc* disc, drawtest::Frame& frame) {
    const VtgVector eye{700, -20, -190, 1}, dir{-1, 0, 0, 0}, up{0, 1, 0, 0};
    VtgMath__MtxLookDir(&frame.view, &eye, &dir, &up);
    frame.camera = VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, &frame.view);
    VtgPacket* packet = frame.NewPacket();
    if (disc) disc->DrawOpaque(packet);
    return frame.Render();
  }
  // Pixels along the beam's line from the sword point clearly brighter than
  // the background (the beam is still fading in while it fires).
  static int BrightAlong(const ge::Image& img, const drawtest::Frame& frame, const VtgVector& from,
                         const VtgVector& to) {
    int n = 0;
    for (int i = 1; i <= 20; ++i) {
      const float t = float(i) / 21.0f;
      const VtgVector p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t, 1};
      float x, y;
      if (!frame.WorldToPixel(p, &x, &y) || x < 0 || y < 0 || x >= 480 || y >= 272) continue;
      const size_t at = (size_t(y) * 480 + size_t(x)) * 4;
      n += img.rgba[at] + img.rgba[at + 1] + img.rgba[at + 2] > 0x20 + 0x20 + 0x30 + 90;
    }
    return n;
  }

  const testutil::SamplePack pack_{VOSK_SAMPLE_FILES, "char/ryu.lzs"};
  CMPackage* chain_ = nullptr;
  getest::Guest mem_;
};

TEST_F(RyuBeamRender, BrightAlongItsLineWhileFiringAndGoneByTimerEightyOne) {
  CMEnemyWorld* world = field::GetEnemyWorldImp();
  VtgVector sword{0, -20, 0, 1};
  const VtgVector aim{0, -20, -300, 1};
  VtgMatrix turn;
  const VtgVector d{aim.x - sword.x, aim.y - sword.y, aim.z - sword.z, 0};
  MakeMatrixFromDirection(&turn, &d);
  void* beam = world->MakeSwordBeam("denseibeam.vtr", turn, &sword, 0.0005f);
  ASSERT_NE(beam, nullptr);
  ObjList* list = field_->GetObjectList();
  auto* disc = dynamic_cast<field::CTMoonDisc*>(list->End()->prev.get()->value.get());
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->kind, 16);
  // The dragon's firing runs from timer 47: turned every frame, ended at 61.
  int timer = 47;
  for (; timer < 61; ++timer) {
    world->TurnSwordBeam(beam, turn);
    ASSERT_EQ(disc->Update(), 0);
  }
  {
    drawtest::Frame frame{mem_};
    const ge::Image firing = Render(disc, frame);
    if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) ge::WritePng(std::string(dir) + "/ryu-beam.png", firing, nullptr);
    EXPECT_GE(BrightAlong(firing, frame, sword, {0, -20, -250, 1}), 12) << "the beam is drawn from the sword point";
    EXPECT_EQ(BrightAlong(firing, frame, {0, -60, 0, 1}, {0, -60, -250, 1}), 0) << "and nowhere beside it";
  }
  world->EndSwordBeam(beam);
  sword = {0, 500, 0, 1};  // the point is no longer read
  int gone = 0;
  for (; timer < 120 && !gone; ++timer)
    if (disc->Update()) gone = timer;
  EXPECT_GT(gone, 0);
  EXPECT_LE(gone, 81) << "the field drops the beam by the end of the firing";
  EXPECT_FLOAT_EQ(disc->position.z, 0.0f);
  EXPECT_FLOAT_EQ(disc->position.y, -20.0f);
}

}  // namespace

#endif
