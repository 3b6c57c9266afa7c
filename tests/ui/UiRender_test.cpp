// A rendered picture: a framed window with two lines of text in a 16 x 16 font
// that vosktool builds from a Debian font, drawn by our graphics engine and
// probed at the glyphs' pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/ui/UiFixture.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(Render, FramedWindowWithTwoLinesOfText) {
  if (!std::filesystem::exists(kFont)) GTEST_SKIP() << kFont << " is not installed (fonts-dejavu-core)";
  uitest::World& world = uitest::TheWorld();
  const std::string out = world.root + "/rendered16.dat";
  ASSERT_EQ(std::system((std::string(VOSKTOOL_PATH) + " font build " + kFont + " " + out + " --size 16").c_str()), 0);
  std::vector<uint8_t> data;
  std::string err;
  ASSERT_TRUE(writers::ReadWholeFile(out, &data, &err)) << err;
  writers::FontImage font;
  ASSERT_TRUE(writers::ReadFontFile(data.data(), data.size(), &font, &err)) << err;
  world.Write("dvdtest/voskfontUsa.dat", data);
  CMTextResource::Create();
  CMWindowMng::Create(CMWindowMng::kPlain);

  // A grey frame: a rectangle with a black one inside it, the text on top.
  auto* frame = new CMWindowRect;
  frame->SetPosition(40, 30);
  frame->SetWidth(200);
  frame->SetHeight(60);
  frame->SetColorPacked(0xFF808080);
  auto* inside = new CMWindowRect;
  inside->SetPosition(2, 2);
  inside->SetWidth(196);
  inside->SetHeight(56);
  inside->SetColorPacked(0xFF000000);
  auto* text = new CMWindowText;
  text->SetFont(1);
  text->SetInheritColor(false);  // white, not the frame's grey
  text->SetPosition(8, 8);
  text->SetText(reinterpret_cast<const uint16_t*>(u"Hello\nWorld"));
  frame->AddChild(text);    // first added: drawn last, on top
  frame->AddChild(inside);
  uitest::RenderFrame([&](VtgPacket* p) { frame->Draw(p); });

  EXPECT_EQ(uitest::Pixel(41, 31) & 0xFFFFFF, 0x808080u);   // frame edge
  EXPECT_EQ(uitest::Pixel(45, 85) & 0xFFFFFF, 0x000000u);   // inside, no text
  // Each glyph pixel shows its 4-bit level as white at alpha level x 17.
  auto glyph = [&](uint16_t code) -> const writers::FontGlyph& {
    for (const auto& g : font.glyphs)
      if (g.code == code) return g;
    return font.glyphs[0];
  };
  const float x0 = 40 + 8 + 1, line1 = 30 + 8 + 1, line2 = line1 + 18;
  uint32_t checked = 0, lit = 0;
  auto probe = [&](const char16_t* s, float y) {
    float x = x0;
    for (; *s; ++s) {
      const auto& g = glyph(*s);
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < g.advance; ++c) {
          const uint32_t want = g.pixels[r * 16 + c] * 17u;
          const uint32_t got = uitest::Pixel(int(x) + c, int(y) + r) & 0xFF;
          ASSERT_NEAR(got, want, 1) << "glyph " << char(*s) << " row " << r << " column " << c;
          ++checked;
          lit += want > 0;
        }
      x += g.advance;
    }
  };
  probe(u"Hello", line1);
  probe(u"World", line2);
  EXPECT_GT(lit, 100u);
  EXPECT_GT(checked, 1000u);

  delete frame;
  CMWindowMng::Destroy();
  world.Write("dvdtest/voskfontUsa.dat", uitest::MakeFont(16, 300));
  CMTextResource::Create();
}

}  // namespace
