// Dithering on 16-bit targets, logic operations in place of blending, and the
// bounding-box test whose failure makes the next BJUMP skip what it guards.
#include <gtest/gtest.h>

#include "GePixelCamera.h"

namespace {

using namespace getest;

uint16_t Pixel16(int x, int y, uint32_t fb = 0, uint32_t stride = 512) {
  uint16_t h;
  std::memcpy(&h, guest::VramBase() + fb + (static_cast<size_t>(y) * stride + x) * 2, 2);
  return h;
}

class GeDitherLogicBoxTest : public GeStageTest {
 protected:
  // Rows of four signed 4-bit offsets, column 0 in the low nibble.
  static void Matrix(ListWriter& w, const int8_t m[16]) {
    for (int row = 0; row < 4; ++row) {
      uint32_t word = 0;
      for (int col = 0; col < 4; ++col) word |= (static_cast<uint32_t>(m[row * 4 + col]) & 15) << (4 * col);
      w.Cmd(static_cast<uint8_t>(kDither0 + row), word);
    }
  }
  // Fills (0, 0) to (x1, y1) with c through the matrix m, dithering on or
  // off, and runs the list.
  void DitheredFill(ListWriter& w, const int8_t m[16], bool on, int x1, int y1, uint32_t c) {
    Matrix(w, m);
    w.Cmd(kDitherOn, on);
    Rect(w, 0, 0, x1, y1, c);
    Run(w);
  }
};

// Offsets of 0 and 7 on either side of a 5-bit step: red 0x40 (0b01000'000)
// stays at 8 with offset 0 and -1, and reaches 9 with +7 or more past 0x47.
TEST_F(GeDitherLogicBoxTest, A565TargetAddsTheMatrixOffsetOfEachPixel) {
  const int8_t m[16] = {0, 7, -8, 1, 2, 3, 4, 5, -1, -2, -3, -4, 6, 6, 6, 6};
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "dither on" : "dither off");
    mem.Reset();
    engine.Reset();
    ListWriter w = Begin(0);
    DitheredFill(w, m, on, 8, 8, 0xFF3C3C3C);  // 60 in each channel
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const int c = 60 + (on ? m[(y & 3) * 4 + (x & 3)] : 0);
        const uint16_t want = static_cast<uint16_t>(c >> 3 | (c >> 2) << 5 | (c >> 3) << 11);
        ASSERT_EQ(Pixel16(x, y), want) << x << "," << y;
      }
  }
  // The offset is held inside 0..255 before the bits are cut.
  mem.Reset();
  ListWriter w = Begin(0);
  const int8_t up[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  DitheredFill(w, up, true, 2, 2, 0xFFFFFFFF);
  EXPECT_EQ(Pixel16(1, 1), 0xFFFF);
}

TEST_F(GeDitherLogicBoxTest, An8888TargetIsNotDithered) {
  ListWriter w = Begin(3);
  const int8_t m[16] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  DitheredFill(w, m, true, 4, 4, 0xFF3C3C3C);
  EXPECT_EQ(Pixel(2, 2), 0xFF3C3C3Cu);
}

TEST_F(GeDitherLogicBoxTest, EachLogicOperationCombinesSourceAndDestination) {
  const uint32_t d = 0x00F0CC0Fu, s = 0x00FF55AAu;
  const uint32_t want[16] = {0,  s & d, s & ~d, s, ~s & d, d, s ^ d, s | d, ~(s | d), ~(s ^ d), ~d, s | ~d,
                             ~s, ~s | d, ~(s & d), 0xFFFFFFu};
  for (uint32_t op = 0; op < 16; ++op) {
    SCOPED_TRACE(op);
    for (uint8_t psm : {uint8_t(3), uint8_t(2)}) {
      mem.Reset();
      engine.Reset();
      ListWriter w = Begin(psm);
      Rect(w, 0, 0, 4, 4, 0xFF000000u | d);
      w.Cmd(kLogicOpOn, 1), w.Cmd(kLogicOp, op);
      // Blending on as well: the logic operation takes its place.
      w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 2 | 3 << 4);
      Rect(w, 0, 0, 4, 4, 0x40000000u | s);
      Run(w);
      const uint32_t rgb = want[op] & 0xFFFFFF;
      if (psm == 3) {
        EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, rgb);
        EXPECT_EQ(Pixel(1, 1) >> 24, 0x40u) << "the alpha (stencil) is the fragment's";
      } else {
        // 4-4-4-4: the top four bits of each channel.
        const uint16_t h = Pixel16(1, 1);
        const uint16_t bits = static_cast<uint16_t>((rgb & 0xF0) >> 4 | (rgb & 0xF000) >> 8 | (rgb & 0xF00000) >> 12);
        EXPECT_EQ(h & 0x0FFF, bits);
      }
    }
  }
}

// A box of eight corners: wholly in view, beside it, behind the eye, and
// reaching into it from outside. A failed test jumps over the guarded draw.
TEST_F(GeDitherLogicBoxTest, AFailedBoxTestMakesTheBjumpSkipTheGuardedDraw) {
  const struct Case {
    const char* name;
    float cx, cy, cz, half;
    bool drawn;
  } cases[] = {
      {"in view", 0, 0, 100, 10, true},
      {"left of the view", -400, 0, 100, 10, false},
      {"below the view", 0, 300, 100, 10, false},
      {"behind the eye", 0, 0, -100, 10, false},
      {"crossing the left edge", -45, 0, 100, 10, true},
      {"around the eye", 0, 0, 0, 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mem.Reset();
    engine.Reset();
    ListWriter w = Begin();
    StandardCamera(w);
    auto* box = mem.Alloc<FloatColorVertex>(8 * sizeof(FloatColorVertex));
    for (int i = 0; i < 8; ++i)
      box[i] = {0xFFFFFFFF, c.cx + (i & 1 ? c.half : -c.half), c.cy + (i & 2 ? c.half : -c.half),
                c.cz + (i & 4 ? c.half : -c.half)};
    w.Cmd(kVtype, 0x19C);
    w.Base(guest::ToGuest(box));
    w.Cmd(kVaddr, guest::ToGuest(box));
    w.Cmd(kBbox, 8);
    uint32_t* bjump = reinterpret_cast<uint32_t*>(guest::FromGuestRaw(w.Here(), 4));
    w.Cmd(kNop);  // becomes the BJUMP once the end is known
    Rect(w, 10, 10, 20, 20, 0xFF00FF00);
    *bjump = static_cast<uint32_t>(kBjump) << 24 | (w.Here() & 0xFFFFFF);
    Rect(w, 30, 10, 40, 20, 0xFF0000FF);  // after the guarded part: always drawn
    Run(w);
    EXPECT_EQ(engine.boxOutside(), !c.drawn);
    EXPECT_EQ(Pixel(15, 15), c.drawn ? 0xFF00FF00u : 0u);
    EXPECT_EQ(Pixel(35, 15), 0xFF0000FFu);
  }
}

TEST_F(GeDitherLogicBoxTest, ABoxTestStepsPastItsVerticesAndABadRangeEndsTheList) {
  ListWriter w = Begin();
  StandardCamera(w);
  auto* box = mem.Alloc<FloatColorVertex>(2 * sizeof(FloatColorVertex));
  box[0] = {0xFFFFFFFF, -400, 0, 100};
  box[1] = {0xFFFFFFFF, -380, 0, 100};
  w.Cmd(kVtype, 0x19C);
  w.Base(guest::ToGuest(box));
  w.Cmd(kVaddr, guest::ToGuest(box));
  w.Cmd(kBbox, 1);
  w.Cmd(kBbox, 1);
  Run(w);
  EXPECT_TRUE(engine.boxOutside());
  EXPECT_EQ(engine.regs().vaddr, guest::ToGuest(box + 2));

  // Through-mode vertices pass; so does an empty box.
  mem.Reset();
  ListWriter t = Begin();
  auto* v = mem.Alloc<ColorVertex>(sizeof(ColorVertex));
  v[0] = {0, -3000, -3000, 0, 0};
  t.Cmd(kVtype, 0x80011C), t.Base(guest::ToGuest(v)), t.Cmd(kVaddr, guest::ToGuest(v)), t.Cmd(kBbox, 1);
  Run(t);
  EXPECT_FALSE(engine.boxOutside());

  mem.Reset();
  ListWriter bad = Begin();
  bad.Cmd(kVtype, 0x19C);
  bad.Cmd(kBase, 0), bad.Cmd(kVaddr, 0x10);  // no memory there
  bad.Cmd(kBbox, 8);
  bad.End();
  std::vector<std::string> log;
  engine.SetLog([&](const std::string& m) { log.push_back(m); });
  EXPECT_EQ(engine.Run(bad.Start()).end, RunEnd::kError);
  EXPECT_EQ(engine.ErrorCount(GeError::kBadVertexRange), 1u);
  EXPECT_FALSE(engine.boxOutside());
}

}  // namespace
