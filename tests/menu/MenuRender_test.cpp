// A rendered frame of the menu: the status group (its pages still
// placeholders) with the help open over a cleared screen, through the real
// widgets, the sample disc's frame pictures and the sprite draw, executed by
// our graphics engine and probed at the help frame's corners and the first
// line's glyphs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "MenuFixture.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMSpriteDraw.h"
#include "menu/CMMenuHelpPage.h"
#include "tests/common/VramFrame.h"
#include "tests/menu/SamplePictures.h"
#include "vtg/VtgRenderQueue.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

using menutest::MenuTest;


// The menu's draw order for its help layer: the sprites of layer 2, then the
// widgets of root 1, into a cleared 8888 frame buffer at VRAM 0 (stride 512).
void RenderHelpLayer(const CMPictureList* pictures) {
  VtgContext* ctx = menutest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  VtgPacket* sprites = VtgPacket__Create(ctx, 3.0f);
  const std::vector<const CMSprite2D*> list = RecordingParticleMng::Current()->Sprites();
  DrawSpriteLayer(sprites, list.data(), static_cast<int32_t>(list.size()), 2, menutest::SampleSlotOf, pictures);
  CMMenuMng::Draw(VtgPacket__Create(ctx, 4.0f), 1);
  VtgContext__EndFrame(ctx);
  RunFrameIntoVram(ctx);
}

uint32_t Pixel(int x, int y) { return VramPixel(x, y) & 0xFFFFFF; }

// "pmenuwin4"'s edge colour #f8f0c0 as the frame buffer holds it (ABGR).
constexpr uint32_t kEdge = 0xC0F0F8;

class MenuRender : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    menutest::LoadSampleResidentPictures(&package_, &pictures_);
  }
  void TearDown() override {
    ResetMenuState();
    delete pictures_;
    delete package_;
    MenuTest::TearDown();
  }
  CMPackage* package_ = nullptr;
  CMPictureList* pictures_ = nullptr;
};

TEST_F(MenuRender, HelpOverTheStatusGroupShowsItsFrameAndFirstLine) {
  ASSERT_GE(CMPictureList::FindSlotOrNone(pictures_, "pmenuwin4"), 0);
  CMMenuMng::RequestGroup(1);
  Frames(3);
  Press(kPadSelect);
  Frames(10);
  ASSERT_TRUE(CMMenuMng::IsHelpOpen());
  RenderHelpLayer(pictures_);

  // The frame at the help page's place (10, 68), 464 x 160: its top-left,
  // top-right and bottom-left corners in the edge colour, the fill between
  // them dark.
  EXPECT_EQ(Pixel(10, 68), kEdge);
  EXPECT_EQ(Pixel(12, 68), kEdge);
  EXPECT_EQ(Pixel(473, 68), kEdge);
  EXPECT_EQ(Pixel(10, 227), kEdge);
  EXPECT_EQ(Pixel(10, 150), kEdge);  // the left edge between the corners
  EXPECT_EQ(Pixel(9, 68), 0u);
  EXPECT_EQ(Pixel(240, 160), 0u);

  // The first line's glyphs at (18, 73): lit pixels in its first glyph cell,
  // none in the same cell of the line's row beyond the text.
  int lit = 0, beyond = 0;
  for (int y = 73; y < 73 + 10; ++y)
    for (int x = 18; x < 28; ++x) {
      lit += Pixel(x, y) != 0 ? 1 : 0;
      beyond += Pixel(x + 300, y) != 0 ? 1 : 0;
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(beyond, 0);
}

}  // namespace

#endif
