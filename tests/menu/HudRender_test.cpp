// A rendered HUD after the slide-in, through the sample disc's pictures and
// the sprite draw, executed by our graphics engine and probed at the window
// frames, the HP bar's right end and the element icon.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "HudFixture.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMSpriteDraw.h"
#include "tests/common/VramFrame.h"
#include "tests/menu/SamplePictures.h"
#include "vtg/VtgRenderQueue.h"

#ifdef VOSK_SAMPLE_FILES

namespace {


// The field's HUD layer: the sprites of layer 0 into a cleared 8888 frame
// buffer at VRAM 0 (stride 512).
void RenderHudLayer(const CMPictureList* pictures) {
  VtgContext* ctx = menutest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  VtgPacket* sprites = VtgPacket__Create(ctx, 3.0f);
  const std::vector<const CMSprite2D*> list = RecordingParticleMng::Current()->Sprites();
  DrawSpriteLayer(sprites, list.data(), static_cast<int32_t>(list.size()), 0, menutest::SampleSlotOf, pictures);
  VtgContext__EndFrame(ctx);
  RunFrameIntoVram(ctx);
}

uint32_t Pixel(int x, int y) { return VramPixel(x, y) & 0xFFFFFF; }

// The sample pictures' colours as the frame buffer holds them (ABGR).
constexpr uint32_t kFrameGold = 0x48B0D8;   // "waku"'s #d8b048
constexpr uint32_t kBarEnd = 0xFFB48C;      // "gage02"'s #8cb4ff
constexpr uint32_t kElementTwo = 0x30C0E0;  // "gage01"'s #e0c030

class HudRender : public menutest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    menutest::LoadSampleResidentPictures(&package_, &pictures_);
  }
  void TearDown() override {
    hud::Destroy();
    delete pictures_;
    delete package_;
    HudTest::TearDown();
  }
  CMPackage* package_ = nullptr;
  CMPictureList* pictures_ = nullptr;
};

TEST_F(HudRender, AfterTheSlideInTheWindowsBarAndElementIconAreDrawn) {
  ASSERT_GE(CMPictureList::FindSlotOrNone(pictures_, "gage02"), 0);
  Quick(0, 10, 1), Quick(1, 11, 2);
  Chain(0, 0);
  status->weapon = 0;
  status->level = 1, status->maxHp = 100, status->hp = 100;
  status->element = 2, status->elementLevel[2] = 2, status->gauge = 150;
  Shown();
  RenderHudLayer(pictures_);

  // The quick-item window's left end at (2, 2) and the chain window's at
  // (312, 2): their outer edges in the frame colour, the dark backing inside.
  EXPECT_EQ(Pixel(3, 20), kFrameGold);
  EXPECT_EQ(Pixel(313, 20), kFrameGold);
  EXPECT_EQ(Pixel(2 + 17 + 50, 4), kFrameGold) << "the stretched middle's top band";
  EXPECT_NE(Pixel(2 + 17 + 50, 20), kFrameGold);
  EXPECT_EQ(Pixel(240, 20), 0u) << "nothing between the windows";
  // The HP bar's right end after a middle of 70 + 55 pixels.
  EXPECT_EQ(Pixel(92 + 125 + 7, 250), kBarEnd);
  EXPECT_NE(Pixel(92 + 125 + 20, 250), kBarEnd);
  // The element icon of element 2 at (27, 218).
  EXPECT_EQ(Pixel(27 + 12, 218 + 12), kElementTwo);
}

}  // namespace

#endif
