// Font data header and lookup, the glyph cache's cells and registration
// order against a reference model, and glyph bits in the glyph picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "tests/ui/UiFixture.h"
#include "ui/CMPictureFont.h"

namespace {

// A font over fixture data whose glyph writes land in a buffer of our own.
class TestFont : public CMPictureFont {
 public:
  explicit TestFont(const std::vector<uint8_t>& data) : data_(data) {
    SetFontData(data_.data(), static_cast<uint32_t>(data_.size()));
  }
  void RenderGlyph(uint32_t cell, uint16_t code) override { rendered.push_back({cell, code}); }
  std::vector<std::pair<uint32_t, uint16_t>> rendered;

 private:
  std::vector<uint8_t> data_;
};

TEST(FontData, HeaderAndLookup) {
  TestFont f(uitest::MakeFont(16));
  ASSERT_TRUE(f.HasData());
  EXPECT_EQ(f.GetGlyphCount(), 95u + 1 + 10);
  EXPECT_EQ(f.GetDefaultWidth(), 12u);  // the full-width zero
  EXPECT_EQ(f.FindGlyph(32), 0u);
  EXPECT_EQ(f.FindGlyph('A'), uint32_t('A' - 32));
  EXPECT_EQ(f.FindGlyph(0xFF19), f.GetGlyphCount() - 1);
  for (uint16_t absent : {uint16_t(0), uint16_t(31), uint16_t(127), uint16_t(0xFFFF)}) EXPECT_EQ(f.FindGlyph(absent), 0u);
  EXPECT_EQ(f.GetCharWidth(0x3000), 14u);
  EXPECT_EQ(f.GetCharWidth(0x1234), 8u);  // glyph 0, the space
  EXPECT_EQ(f.GetGlyphBits('B') - f.GetGlyphBits('A'), 128);
}

// Laid out by hand from the format: three glyphs of 2 x 2 pixels.
TEST(FontData, DataLaidOutByHand) {
  const std::vector<uint8_t> data = {
      0x03, 0x00,              // 0: glyph count 3
      0x02, 0x00,              // 2: bytes per glyph 2 (2 x 2 / 2)
      0x01, 0x00,              // 4: one word of auxiliary table
      0x02,                    // 6: cell width 2
      0x02,                    // 7: cell height 2
      0xEF, 0xBE, 0xAD, 0xDE,  // 8: auxiliary table, not read
      0x01, 0x03, 0x20, 0x00,  // 12: glyph 0: left 1, advance 3, code U+0020
      0x00, 0x02, 0x41, 0x00,  // 16: glyph 1: left 0, advance 2, code U+0041
      0x00, 0x05, 0x10, 0xFF,  // 20: glyph 2: left 0, advance 5, code U+FF10 (the digit width)
      0x21, 0x43,              // 24: glyph 0's rows
      0x65, 0x87,              // 26: glyph 1's rows
      0xA9, 0xCB,              // 28: glyph 2's rows
  };
  TestFont f(data);
  ASSERT_TRUE(f.HasData());
  EXPECT_EQ(f.GetGlyphCount(), 3u);
  EXPECT_EQ(f.GetDefaultWidth(), 5u);
  EXPECT_EQ(f.FindGlyph('A'), 1u);
  EXPECT_EQ(f.FindGlyph('B'), 0u);
  EXPECT_EQ(f.GetCharWidth('A'), 2u);
  EXPECT_EQ(f.GetCharWidth('B'), 3u);  // drawn as glyph 0
  EXPECT_EQ(f.GetGlyphIndexEntry(' ')->left, 1u);
  ASSERT_NE(f.GetGlyphBits('A'), nullptr);
  EXPECT_EQ(f.GetGlyphBits('A')[0], 0x65);
  EXPECT_EQ(f.GetGlyphBits(0xFF10)[1], 0xCB);
}

TEST(FontData, UnusableDataGivesAnEmptyFont) {
  auto good = uitest::MakeFont(12);
  std::vector<std::vector<uint8_t>> bad = {{}, std::vector<uint8_t>(good.begin(), good.begin() + 7),
                                           std::vector<uint8_t>(good.begin(), good.end() - 1)};
  auto zeroCell = good;
  zeroCell[6] = 0;
  bad.push_back(zeroCell);
  for (const auto& data : bad) {
    testing::internal::CaptureStdout();
    TestFont f(data);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(f.HasData());
    EXPECT_EQ(f.GetCharWidth('A'), 0u);
    EXPECT_EQ(f.GetGlyphBits('A'), nullptr);
    CMGlyphQuadUv q;
    f.GetGlyphQuad(&q, f.RegisterChar('A'));
    EXPECT_EQ(q.uv2.x, q.uv1.x);
    f.UnregisterChar('A');
  }
}

TEST(GlyphCache, CellsAreReusedOldestFreedFirst) {
  TestFont f(uitest::MakeFont(16));
  EXPECT_EQ(f.RegisterChar('A'), 0u);
  EXPECT_EQ(f.RegisterChar('B'), 1u);
  EXPECT_EQ(f.RegisterChar('C'), 2u);
  EXPECT_EQ(f.RegisterChar('B'), 1u);  // a second reference
  f.UnregisterChar('B');
  EXPECT_EQ(f.GetCellRefs(1), 1u);
  f.UnregisterChar('B');
  EXPECT_EQ(f.RegisterChar('D'), 3u);
  EXPECT_EQ(f.rendered.size(), 4u);  // B's second registration wrote nothing
  // Cell 1 comes back only after cells 4..255.
  for (uint16_t c = 0; c < 252; ++c) EXPECT_EQ(f.RegisterChar(0x4000 + c), 4u + c);
  EXPECT_EQ(f.RegisterChar(0x5000), 1u);
  EXPECT_EQ(f.GetRegisteredCount(), 256u);
  // A 257th character is shown as cell 0 and not counted.
  f.rendered.clear();
  EXPECT_EQ(f.RegisterChar(0x6000), 0u);
  EXPECT_EQ(f.GetRegisteredCount(), 256u);
  EXPECT_TRUE(f.rendered.empty());
  f.UnregisterChar(0x6000);
  EXPECT_EQ(f.GetRegisteredCount(), 256u);
}

TEST(GlyphCache, RandomOperationsMatchAReferenceModel) {
  TestFont f(uitest::MakeFont(16));
  std::mt19937 rng(1234);
  std::map<uint16_t, uint32_t> refs;        // code -> references
  std::map<uint16_t, uint32_t> cellOf;      // code -> cell
  std::vector<uint32_t> freeCells;
  for (uint32_t i = 0; i < 256; ++i) freeCells.push_back(i);
  for (int op = 0; op < 10000; ++op) {
    const auto code = static_cast<uint16_t>(0x100 + rng() % 400);
    if (rng() % 2) {
      const uint32_t cell = f.RegisterChar(code);
      if (refs.count(code)) {
        ++refs[code];
        ASSERT_EQ(cell, cellOf[code]);
      } else if (refs.size() == 256) {
        ASSERT_EQ(cell, 0u);
      } else {
        ASSERT_EQ(cell, freeCells.front());
        freeCells.erase(freeCells.begin());
        refs[code] = 1;
        cellOf[code] = cell;
      }
    } else {
      f.UnregisterChar(code);
      if (refs.count(code) && --refs[code] == 0) {
        freeCells.push_back(cellOf[code]);
        refs.erase(code);
        cellOf.erase(code);
      }
    }
    ASSERT_EQ(f.GetRegisteredCount(), refs.size());
  }
  uint32_t i = 0;
  for (const auto& [code, count] : refs) {
    ASSERT_EQ(f.GetEntryCode(i), code) << "entry " << i;
    ASSERT_EQ(f.GetEntryCell(i), cellOf[code]);
    EXPECT_EQ(f.GetCellRefs(cellOf[code]), count);
    ++i;
  }
  for (uint32_t cell : freeCells) EXPECT_EQ(f.GetEntryCell(i++), cell);
}

// Rows of cells are as long as the picture holds cells across: with cells
// wider than tall the row of a cell is not the column count's quotient.
TEST(GlyphCache, CellRowsFollowTheCellsAcross) {
  writers::FontImage image;
  image.cellWidth = 16;
  image.cellHeight = 8;
  for (uint16_t c = 0x100; c < 0x100 + 40; ++c) {
    writers::FontGlyph g;
    g.code = c;
    g.advance = 16;
    g.pixels.assign(16 * 8, c & 15);
    image.glyphs.push_back(g);
  }
  struct PictureFont : TestFont {
    using TestFont::TestFont;
    void RenderGlyph(uint32_t cell, uint16_t code) override { WriteGlyph(picture.data(), cell, code); }
    std::vector<uint8_t> picture = std::vector<uint8_t>(256 * 128, 0xEE);
  } f(writers::BuildFontFile(image));
  for (uint16_t c = 0x100; c < 0x100 + 40; ++c) f.RegisterChar(c);
  CMGlyphQuadUv q;
  f.GetGlyphQuad(&q, 17);  // 16 cells across: cell 17 is the second of row 1
  EXPECT_EQ(q.uv1.x, 16.0f);
  EXPECT_EQ(q.uv1.y, 8.0f);
  EXPECT_EQ(f.picture[8 * 128 + 8], uint8_t(0x11 * ((0x100 + 17) & 15)));
  EXPECT_EQ(f.picture[0], 0x00);  // cell 0 keeps its own glyph
}

// The real font writes into its glyph picture: each row of glyph bits lands
// at pixels + (y + row) * 128 + x / 2.
class GlyphPicture : public uitest::WithManager {};

TEST_F(GlyphPicture, BitmapsLandAtTheirCellBytes) {
  for (int kind : {1, 2}) {
    CMPictureFont* font = GetWindowMng()->GetFont(kind);
    const uint32_t cell = font->GetCellWidth();
    ASSERT_EQ(cell, kind == 1 ? 16u : 10u);
    uint8_t* pixels = font->GetPixels(0);
    ASSERT_NE(pixels, nullptr);
    const uint16_t codes[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
                              'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1'};
    font->Flush();
    for (uint16_t c : codes) font->RegisterChar(c);
    EXPECT_EQ(font->IsUploaded(), 1);
    const uint32_t perRow = 256 / cell;
    for (uint32_t n = 0; n < std::size(codes); ++n) {
      const uint8_t* bits = font->GetGlyphBits(codes[n]);
      const uint32_t x = (n % perRow) * cell, y = (n / perRow) * cell;
      for (uint32_t row = 0; row < cell; ++row)
        ASSERT_EQ(0, std::memcmp(pixels + (y + row) * 128 + x / 2, bits + row * cell / 2, cell / 2))
            << "kind " << kind << " glyph " << n << " row " << row;
      CMGlyphQuadUv q;
      font->GetGlyphQuad(&q, n);
      EXPECT_EQ(q.uv1.x, float(x + 1));  // the glyph's left offset
      EXPECT_EQ(q.uv1.y, float(y));
      EXPECT_EQ(q.uv2.x - q.uv1.x, float(font->GetCharWidth(codes[n])));
      EXPECT_EQ(q.uv2.y, float(y + cell));
    }
    for (uint16_t c : codes) font->UnregisterChar(c);
  }
}

TEST(GlyphPictureTwelve, TwelvePixelCellsRowByRow) {
  uitest::TheWorld();
  // A 12 x 12 font writes 21 cells to a row of the picture.
  struct Font12 : CMPictureFontVOSK {
    Font12() : CMPictureFontVOSK(2) {}
  };
  auto data = uitest::MakeFont(12);
  Font12 f;
  f.SetFontData(data.data(), static_cast<uint32_t>(data.size()));
  ASSERT_TRUE(f.CreateBlank4Bit(256, 256));
  for (uint16_t c = 33; c < 33 + 23; ++c) f.RegisterChar(c);
  // Cell 22 sits in the second row, second column.
  const uint8_t* bits = f.GetGlyphBits(33 + 22);
  for (uint32_t row = 0; row < 12; ++row)
    ASSERT_EQ(0, std::memcmp(f.GetPixels(0) + (12 + row) * 128 + 12 / 2, bits + row * 6, 6)) << row;
  for (uint16_t c = 33; c < 33 + 23; ++c) f.UnregisterChar(c);
}

}  // namespace
