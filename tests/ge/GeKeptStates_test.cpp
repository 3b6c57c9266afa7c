// The engine keeps what a draw worked out from its states (the stage states,
// the shading with its decoded texture) for the next draws, and builds it
// again only where a register or the memory it was made from has changed:
// a word set and set back between draws, a palette loaded again with the
// same colours and a texture flush change nothing, but a word changed
// outside a list, a palette with other colours and texels changed between
// lists must all reach the next draw, on every span path.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GeSpanPathParams.h"
#include "GeTestKit.h"
#include "platform/ge/GeSpan.h"

namespace {

using namespace getest;

constexpr uint32_t kTexThrough = 0x800102;  // 16-bit texel coordinates and positions

class GeKeptStatesTest : public ::testing::TestWithParam<SpanPath> {
 protected:
  void SetUp() override {
    SetSpanPath(GetParam());
    texels_ = mem.Alloc(16 * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) texels_[y * 16 + x] = static_cast<uint8_t>((x * 3 + y * 5) & 15);
    for (auto*& p : palettes_) p = mem.Alloc<uint32_t>(256 * 4);
    Colours(palettes_[0], 0x00204080u);
    Colours(palettes_[1], 0x00C01020u);
  }
  void TearDown() override { SetSpanPath(SpanPath::kAuto); }

  // Sixteen colours apart from each other and from black.
  static void Colours(uint32_t* palette, uint32_t tint) {
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (tint + (i & 15) * 0x00070B05u);
  }

  // The state of a figure's textured material, sent whole before each draw
  // (the palette from palettes_[palette]), and a 24 x 24 textured square in
  // cell k (32 pixels to a cell, 14 cells to a row).
  void Material(ListWriter& w, int palette) {
    Targets(w);
    const uint32_t ta = guest::ToGuest(texels_), ca = guest::ToGuest(palettes_[palette]);
    w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 5), w.Cmd(kTbp0, ta), w.Cmd(kTbw0, (ta >> 8 & 0x0F0000) | 16);
    w.Cmd(kTsize0, 4 | 4 << 8), w.Cmd(kTexFlush);
    w.Cmd(kClutMode, 0xFF03), w.Cmd(kCbp, ca), w.Cmd(kCbph, ca >> 8 & 0x0F0000), w.Cmd(kClutLoad, 32);
    w.Cmd(kTexFunc, 0x100), w.Cmd(kTexWrap, 0), w.Cmd(kTexFilter, 0x101), w.Cmd(kTextureOn, 1);
    w.Cmd(kMatAmbient, 0xFFFFFF), w.Cmd(kMatAlpha, 0xFF), w.Cmd(kBlendOn, 0), w.Cmd(kDepthTestOn, 0);
    w.Cmd(kPixelMaskRgb, 0), w.Cmd(kPixelMaskA, 0);
  }
  void Square(ListWriter& w, int k) {
    const auto x = static_cast<int16_t>(4 + 32 * (k % 14)), y = static_cast<int16_t>(4 + 32 * (k / 14));
    const auto r = static_cast<int16_t>(x + 24), b = static_cast<int16_t>(y + 24);
    const TexVertex v[6] = {{0, 0, x, y, 0},  {16, 0, r, y, 0},  {0, 16, x, b, 0},
                            {16, 0, r, y, 0}, {16, 16, r, b, 0}, {0, 16, x, b, 0}};
    w.Draw(kTriangles, kTexThrough, 6, mem.Copy(v, 6));
  }
  uint32_t List(const std::vector<std::pair<int, int>>& draws, std::vector<uint32_t> between = {}) {
    ListWriter w(mem.Alloc<uint32_t>(4096));
    for (size_t i = 0; i < draws.size(); ++i) {
      Material(w, draws[i].second);
      if (i + 1 == draws.size())
        for (uint32_t word : between) w.Word(word);
      Square(w, draws[i].first);
    }
    w.End();
    return w.Start();
  }

  static std::vector<uint32_t> Cell(int k) {
    std::vector<uint32_t> c;
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 28; ++x) c.push_back(Pixel(2 + 32 * (k % 14) + x, 2 + 32 * (k / 14) + y));
    return c;
  }
  // Cell k as an engine of its own, every state built afresh, draws it now.
  std::vector<uint32_t> Fresh(int k, int palette) {
    Engine e;
    EXPECT_EQ(e.Run(List({{k, palette}})).end, RunEnd::kEnd);
    return Cell(k);
  }

  Guest mem;
  uint8_t* texels_ = nullptr;
  uint32_t* palettes_[2] = {};
};

TEST_P(GeKeptStatesTest, APaletteOrTexelsChangedBetweenDrawsReachTheNextDraw) {
  Engine e;
  // One list, the second palette at its own address: the words of the
  // texture are the same, only the palette's colours differ.
  ASSERT_EQ(e.Run(List({{0, 0}, {1, 1}, {2, 0}, {3, 0}})).end, RunEnd::kEnd);
  // The same palette's memory with other colours, loaded by the same words
  // in the next list; then the texels themselves.
  ASSERT_EQ(e.Run(List({{4, 0}})).end, RunEnd::kEnd);
  ASSERT_EQ(e.Run(List({{5, 0}})).end, RunEnd::kEnd);
  Colours(palettes_[0], 0x00108010u);
  ASSERT_EQ(e.Run(List({{6, 0}})).end, RunEnd::kEnd);
  ASSERT_EQ(e.Run(List({{7, 0}})).end, RunEnd::kEnd);
  for (int i = 0; i < 256; ++i) texels_[i] = static_cast<uint8_t>(15 - texels_[i]);
  ASSERT_EQ(e.Run(List({{8, 0}})).end, RunEnd::kEnd);
  ASSERT_EQ(e.Run(List({{9, 0}})).end, RunEnd::kEnd);
  const std::vector<uint32_t> got[10] = {Cell(0), Cell(1), Cell(2), Cell(3), Cell(4),
                                         Cell(5), Cell(6), Cell(7), Cell(8), Cell(9)};

  // What each draw shows when it is all its engine draws.
  EXPECT_EQ(got[9], Fresh(10, 0));
  for (int k : {6, 7}) EXPECT_NE(got[k], got[9]) << "cell " << k;
  for (int k : {8, 9}) EXPECT_EQ(got[k], got[9]) << "cell " << k;
  for (int i = 0; i < 256; ++i) texels_[i] = static_cast<uint8_t>(15 - texels_[i]);
  EXPECT_EQ(got[7], Fresh(11, 0));
  EXPECT_EQ(got[6], got[7]);
  EXPECT_EQ(got[1], Fresh(12, 1));
  Colours(palettes_[0], 0x00204080u);
  const std::vector<uint32_t> first = Fresh(13, 0);
  EXPECT_NE(first, got[1]);
  EXPECT_NE(first, got[6]);
  for (int k : {0, 2, 3, 4, 5}) EXPECT_EQ(got[k], first) << "cell " << k;
}

// A pixel word changed outside the fast path (by the graphics library between
// lists, or in a traced list) and set back by a list.
TEST_P(GeKeptStatesTest, AWordSetBackAfterAChangeOutsideTheFastPathIsDrawn) {
  for (bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "traced list" : "between lists");
    mem.Reset();
    SetUp();
    Engine e;
    ASSERT_EQ(e.Run(List({{0, 0}})).end, RunEnd::kEnd);
    // Every colour write masked: the draw leaves its cell black.
    const std::vector<uint32_t> masked = {static_cast<uint32_t>(kPixelMaskRgb) << 24 | 0xFFFFFF,
                                          static_cast<uint32_t>(kPixelMaskA) << 24 | 0xFF};
    std::vector<TraceEntry> trace;
    if (traced) {
      e.SetTrace(&trace);
      ASSERT_EQ(e.Run(List({{1, 0}}, masked)).end, RunEnd::kEnd);
      e.SetTrace(nullptr);
    } else {
      for (uint32_t word : masked) e.Apply(word);
      ListWriter w(mem.Alloc<uint32_t>(256));
      Square(w, 1);
      w.End();
      ASSERT_EQ(e.Run(w.Start()).end, RunEnd::kEnd);
    }
    ASSERT_EQ(e.Run(List({{2, 0}})).end, RunEnd::kEnd);
    EXPECT_EQ(Cell(1), std::vector<uint32_t>(28 * 28, 0u));
    EXPECT_EQ(Cell(2), Cell(0));
    EXPECT_NE(Cell(0), std::vector<uint32_t>(28 * 28, 0u));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, GeKeptStatesTest, EverySpanPath(), SpanPathName);

}  // namespace
