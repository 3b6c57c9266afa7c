// A rendered HUD after the slide-in, through the sample disc's pictures and
// the sprite draw, executed by our graphics engine and probed at the window
// frames, the HP bar's right end and the element icon; and the question box
// with its answers in the sample disc's font over its fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "HudFixture.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMSpriteDraw.h"
#include "graphics/CMTexRegistry.h"
#include "menu/CMHudChoicePage.h"
#include "menu/CMMenuPage.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowMng.h"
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

// The HUD's sprites, then its widgets over them, as the field draws them,
// over a white screen.
void RenderHudWithText(const CMPictureList* pictures) {
  VtgContext* ctx = menutest::TheWorld().ctx;
  if (CMTextureMng* textures = CMTextureMng::Get()) textures->PublishTable();  // the glyph cache's too
  VtgContext__BeginFrame(ctx);
  VtgPacket* sprites = VtgPacket__Create(ctx, 3.0f);
  const std::vector<const CMSprite2D*> list = RecordingParticleMng::Current()->Sprites();
  DrawSpriteLayer(sprites, list.data(), static_cast<int32_t>(list.size()), 0, menutest::SampleSlotOf, pictures);
  VtgPacket* widgets = VtgPacket__Create(ctx, 4.0f);
  GetWindowMng()->BeginDraw(widgets);
  if (CMWindow* root = hud::GetState().root) root->Draw(widgets);
  GetWindowMng()->EndDraw(widgets);
  VtgContext__EndFrame(ctx);
  RunFrameIntoVram(ctx, 0xFFFFFFFF);
}

int32_t Luminance(uint32_t abgr) {
  return (299 * int32_t(abgr & 0xFF) + 587 * int32_t((abgr >> 8) & 0xFF) + 114 * int32_t((abgr >> 16) & 0xFF)) / 1000;
}

// The sample pictures' colours as the frame buffer holds them (ABGR).
constexpr uint32_t kFrameGold = 0x48B0D8;   // "waku"'s #d8b048
constexpr uint32_t kBarEnd = 0xFFB48C;      // "gage02"'s #8cb4ff
constexpr uint32_t kElementTwo = 0x30C0E0;  // "gage01"'s #e0c030

class HudRender : public menutest::HudTest {
 protected:
  void SetUp() override {
    // The sample disc's glyph cache and fonts, so that the texts draw as in
    // the game.
    for (const char* name : {"Font16x16Chi.gim", "voskfontUsa.dat", "voskfont10x10Usa.dat"})
      std::filesystem::copy_file(std::string(VOSK_SAMPLE_FILES "/dvdtest/") + name,
                                 menutest::TheWorld().usrdir + "/dvdtest/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
    CMTextResource::Destroy();
    CMTextResource::Create();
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
  // (312, 2): their outer edges in the frame colour, the dark backing inside
  // (textured pieces land a pixel right of and below their place).
  EXPECT_EQ(Pixel(4, 21), kFrameGold);
  EXPECT_EQ(Pixel(314, 21), kFrameGold);
  EXPECT_EQ(Pixel(3 + 17 + 50, 5), kFrameGold) << "the stretched middle's top band";
  EXPECT_NE(Pixel(3 + 17 + 50, 21), kFrameGold);
  EXPECT_EQ(Pixel(240, 20), 0u) << "nothing between the windows";
  // The HP bar's right end after a middle of 70 + 55 pixels.
  EXPECT_EQ(Pixel(93 + 125 + 7, 251), kBarEnd);
  EXPECT_NE(Pixel(93 + 125 + 20, 251), kBarEnd);
  // The element icon of element 2 at (27, 218).
  EXPECT_EQ(Pixel(28 + 12, 219 + 12), kElementTwo);
}

// The spirit wedges at (39, 230) with element level 2 and spirit 150: each
// drawn alone, its first point at (39.5, 230.5) and the others at their
// offsets in "gage04" (the triangle's corners 80 up, and 69 aside and 40
// down, from its centre). Wedge 0 is lit and full, wedge 1 lit and half
// filled (its third point halfway along its second edge, straight below the
// first), wedge 2 the full locked triangle. The picture shows each within
// 36 pixels of the centre.
TEST_F(HudRender, TheSpiritWedgesCoverTheirTriangles) {
  status->weapon = 0;  // a form that lets the gauge charge
  status->level = 1, status->maxHp = 100, status->hp = 100;
  status->element = 2, status->elementLevel[2] = 2, status->gauge = 150;
  Shown();
  std::vector<const CMSprite2D*> wedges;
  for (const CMSprite2D* s : RecordingParticleMng::Current()->Sprites())
    if ((s->flags & kSpriteTriangle) && s->x == 39.0f && (s->flags & kSpriteVisible)) wedges.push_back(s);
  ASSERT_EQ(wedges.size(), 3u);
  const std::vector<std::tuple<int, int, bool>> probes[3] = {
      {{62, 217, true}, {70, 240, true}, {30, 240, false}, {95, 240, false}},
      {{55, 250, true}, {45, 262, true}, {30, 255, false}, {100, 250, false}},
      {{16, 217, true}, {30, 200, true}, {45, 217, false}, {10, 190, false}},
  };
  for (size_t k = 0; k < 3; ++k) {
    const CMSprite2D* one[] = {wedges[k]};
    VtgContext* ctx = menutest::TheWorld().ctx;
    VtgContext__BeginFrame(ctx);
    DrawSpriteLayer(VtgPacket__Create(ctx, 3.0f), one, 1, 0, menutest::SampleSlotOf, pictures_);
    VtgContext__EndFrame(ctx);
    RunFrameIntoVram(ctx);
    for (const auto& [x, y, lit] : probes[k]) EXPECT_EQ(Pixel(x, y) != 0, lit) << "wedge " << k << " at " << x << "," << y;
  }
}

TEST_F(HudRender, TheQuestionBoxsAnswersStandOutFromItsFill) {
  Build();
  auto* page = dynamic_cast<CMHudChoicePage*>(CMMenuPage::Find(42));
  ASSERT_NE(page, nullptr);
  menutest::Scene().playMode = 4;
  page->Want(true);
  for (int i = 0; i < 10; ++i) CMHudChoicePage::UpdateChoice(page);
  ASSERT_EQ(page->shown, 1);
  RenderHudWithText(pictures_);

  // The box, 264 x 48 at (108, 192): its frame's left edge, then its two
  // answer lines at (116, 200) and (116, 216) over the see-through dark fill
  // from (118, 200).
  EXPECT_EQ(Pixel(110, 214), kFrameGold) << "the left edge";
  const uint32_t fill = Pixel(120, 230);
  int32_t clear = 0, same = 0;
  for (int y = 200; y < 232; ++y)
    for (int x = 118; x < 362; ++x) {
      const uint32_t c = Pixel(x, y);
      same += c == fill;
      clear += std::abs(Luminance(c) - Luminance(fill)) >= 80;
    }
  EXPECT_EQ(fill, 0x808080u) << "black at half alpha over the white screen";
  EXPECT_GT(same, 244 * 32 / 2) << "the fill covers most of the box";
  // The answers are the test messages "9.0" and "9.1".
  EXPECT_GT(clear, 60) << "the answers differ clearly from the fill " << std::hex << fill;
}

}  // namespace

#endif
