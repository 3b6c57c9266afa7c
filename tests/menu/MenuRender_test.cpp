// Rendered frames of the menu: the status group with the help open, and the
// first status page alone, over a cleared screen, through the real widgets,
// the sample disc's frame pictures and the sprite draw, executed by our
// graphics engine and probed at the help frame's corners and the first
// line's glyphs, at the status page's gauge and proficiency cell, and at
// the item screen's first icon and cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "MenuFixture.h"
#include "MenuStatusStandIn.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMSpriteDraw.h"
#include "menu/CMMenuHelpPage.h"
#include "menu/CMMenuStatus.h"
#include "menu/CMStatusPages.h"
#include "menu/MenuWinFrame.h"
#include "tests/common/VramFrame.h"
#include "tests/menu/SamplePictures.h"
#include "vtg/VtgRenderQueue.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

using menutest::MenuTest;

// The menu's draw order for one layer: the sprites of the layer (2 for the
// help, 1 for the pages), then the widgets of the root, into a cleared 8888
// frame buffer at VRAM 0 (stride 512).
void RenderLayer(const CMPictureList* pictures, int32_t spriteLayer, int32_t root) {
  VtgContext* ctx = menutest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  VtgPacket* sprites = VtgPacket__Create(ctx, 3.0f);
  const std::vector<const CMSprite2D*> list = RecordingParticleMng::Current()->Sprites();
  DrawSpriteLayer(sprites, list.data(), static_cast<int32_t>(list.size()), spriteLayer, menutest::SampleSlotOf,
                  pictures);
  CMMenuMng::Draw(VtgPacket__Create(ctx, 4.0f), root);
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
  // Opens a group over the given status, draws layer 1 once `page` has
  // slid in, and closes the menu again.
  void DrawGroup(menutest::MenuStatusStandIn* status, int32_t group, int frames, int32_t page) {
    BindMenuStatus(status);
    CMMenuMng::RequestGroup(group);
    Frames(frames);
    ASSERT_EQ(CMMenuPage::Find(page)->target, 1);
    RenderLayer(pictures_, 1, 0);
    CMMenuMng::Close();
    BindMenuStatus(nullptr);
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
  RenderLayer(pictures_, 2, 1);

  // The frame at the help page's place (10, 68), 464 x 160, its pieces
  // drawn a pixel right of and below their places: its top-left, top-right
  // and bottom-left corners in the edge colour, the fill between them dark.
  EXPECT_EQ(Pixel(11, 69), kEdge);
  EXPECT_EQ(Pixel(13, 69), kEdge);
  EXPECT_EQ(Pixel(474, 69), kEdge);
  EXPECT_EQ(Pixel(11, 228), kEdge);
  EXPECT_EQ(Pixel(11, 150), kEdge);  // the left edge between the corners
  EXPECT_EQ(Pixel(10, 69), 0u);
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

TEST_F(MenuRender, StatusPageDrawsItsGaugeAndProficiencyCells) {
  menutest::MenuStatusStandIn status;
  status.base[0] = 200;
  status.proficiency[0] = 250;
  ASSERT_NO_FATAL_FAILURE(DrawGroup(&status, 1, 10, 1));

  // Narrow-glyph layout: the panel at (7, 70), gauges from x 143. Value 0's
  // base part fills all 64 pixels, to x 206. The gauges are untextured fills:
  // their green is drawn at half.
  constexpr uint32_t kGreen = 0x007F00;
  EXPECT_EQ(Pixel(180, 105), kGreen);
  EXPECT_EQ(Pixel(206, 105), kGreen);
  EXPECT_NE(Pixel(207, 105), kGreen);
  // Row 0 (element 0) at y 172: the third cell half full from x 187.
  EXPECT_EQ(Pixel(196, 173), kGreen);
  EXPECT_NE(Pixel(197, 173), kGreen);
  EXPECT_NE(Pixel(197, 173), 0u);  // the cell's grey background
}

TEST_F(MenuRender, ItemScreenDrawsItsFirstIconAndTheCursor) {
  menutest::MenuStatusStandIn status;
  status.Put(0, 1, 2);
  status.Put(1, 2, 1);
  ASSERT_NO_FATAL_FAILURE(DrawGroup(&status, 4, 12, 7));

  // The grid at (280, 60): entry 0's icon, "ItemU01", at (282, 70), its fill
  // the consumables' green (ABGR) right of its number, drawn over the
  // cursor box at (283, 63).
  constexpr uint32_t kConsumable = 0x3C7A2C;
  EXPECT_EQ(Pixel(282 + 26, 70 + 6), kConsumable);
  EXPECT_EQ(Pixel(315 + 26, 70 + 6), kConsumable);  // entry 1's
  // The cursor box (an untextured fill, drawn at half its colour) shows
  // above and below its icon, lighter than the grid's dark cells; entry 1's
  // cell is dark at the same place.
  const uint32_t above = Pixel(295, 66), below = Pixel(295, 106), beside = Pixel(328, 106);
  EXPECT_GT(above & 0xFF, 0x50u);
  EXPECT_GT(below & 0xFF, 0x50u);
  EXPECT_LT(beside & 0xFF, 0x40u);
}

// A style-2 tab laid out at (100, 50), 200 x 40: its right fill is the
// slanted one, 12 x 41 at (283, 50), filling the triangle of its top-left,
// bottom-right and bottom-left corners, at half its colour.
TEST_F(MenuRender, TheStyleTwoTabsSlantedFillCoversItsTriangle) {
  MenuWinFrame tab;
  CreateMenuWinTab(&tab, 2, 80.0f);
  LayoutMenuWinTab(&tab, 100, 50, 200, 40);
  ShowMenuWinTab(&tab, true, 0, 1);
  const CMSprite2D* slant[] = {tab.pieces[6]};
  VtgContext* ctx = menutest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  EXPECT_EQ(DrawSpriteLayer(VtgPacket__Create(ctx, 3.0f), slant, 1, 1, menutest::SampleSlotOf, pictures_), 1);
  VtgContext__EndFrame(ctx);
  RunFrameIntoVram(ctx);
  ReleaseMenuWinTab(&tab);

  for (const auto& [x, y] : {std::pair{285, 85}, std::pair{284, 60}, std::pair{293, 89}})
    EXPECT_NEAR(int32_t(Pixel(x, y) & 0xFF), 64, 2) << x << "," << y;  // white at half, half seen
  for (const auto& [x, y] : {std::pair{293, 55}, std::pair{290, 60}, std::pair{281, 85}, std::pair{285, 93}})
    EXPECT_EQ(Pixel(x, y), 0u) << x << "," << y;
}

}  // namespace

#endif
