// Debug text and the full-screen render helpers drawn through whole frames:
// built during the frame, run by the display manager after the flip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/CMDebugText.h"
#include "graphics/CMDisplayMng.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMRenderHelper.h"
#include "platform/GuestMemory.h"
#include "platform/Time.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeUtil.h"
#include "tests/common/FreeDisplay.h"
#include "tests/vtg/VtgTestFrame.h"
#include "vtg/VtgRenderQueue.h"

namespace {

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = testutil::StartFreeDisplay();
  }
  void TearDown() override { DestroyDisplayMng(); }

  // Records one frame through the callback, closes its list, and takes the display manager through
  // the end of that frame and the start of the next. By the time it returns the list has been run,
  // so tests may read VRAM straight away.
  template <class Draw>
  void RunFrame(Draw draw) {
    VtgContext__BeginFrame(ctx_);
    draw(ctx_);
    VtgContext__EndFrame(ctx_);
    GetDisplayMng()->EndFrame();
    GetDisplayMng()->BeginFrame(ctx_);
  }
  static ge::Image Drawn() {
    ge::Image img;
    EXPECT_TRUE(ge::ReadFrame(GeuDrawBufferOffset(), kFrameBufferWidth, 3, 480, 272, false, img));
    return img;
  }
  // Gives a pointer to 32-bit pixels. Rows are 512 pixels apart although only 480 are shown, so
  // callers step by 512.
  static uint32_t* Buffer(uint32_t offset) { return reinterpret_cast<uint32_t*>(guest::VramBase() + offset); }

  VtgContext* ctx_ = nullptr;
};

TEST_F(Screen, DebugTextGlyphsLandInTheirCells) {
  RunFrame([](VtgContext* ctx) {
    CMDebugText* text = CMDebugText::Create();
    text->Begin(VtgPacket__Create(ctx, 0.0f));
    text->DrawString("AB");
    delete text;
  });
  ge::Image img = Drawn();
  int inside[2] = {}, outside = 0;
  for (uint32_t y = 0; y < 272; ++y) {
    for (uint32_t x = 0; x < 480; ++x) {
      const uint8_t* p = &img.rgba[(y * 480 + x) * 4];
      if (!(p[0] | p[1] | p[2])) continue;
      // The text origin is (16, 16) and a cell is 8 x 8 pixels, so A covers x from 16 to 23 and B
      // from 24 to 31. The comparison used as an index picks the letter.
      if (x >= 16 && x <= 31 && y >= 16 && y <= 23)
        ++inside[x >= 24];
      else
        ++outside;
    }
  }
  EXPECT_GT(inside[0], 10) << "A";
  EXPECT_GT(inside[1], 10) << "B";
  EXPECT_EQ(outside, 0);
}

// Records where each character would be drawn.
class Recorder : public CMDebugTextImp {
 public:
  // Only the drawing is replaced; cursor movement still comes from the base class. Since nothing
  // is drawn, a null packet is enough for Begin.
  void DrawChar(int ch) override { drawn.push_back({ch, cursorX_, cursorY_}); }
  struct At {
    int ch;
    int32_t x, y;
    bool operator==(const At&) const = default;
  };
  std::vector<At> drawn;
};

TEST(DebugText, LineFeedReturnsToTheOriginEighteenLinesDown) {
  Recorder r;
  r.Begin(nullptr);
  r.DrawString("AB\nCD");
  // The second line starts at y = 16 + 18 = 34, with x back at the origin.
  std::vector<Recorder::At> want = {{'A', 16, 16}, {'B', 24, 16}, {'C', 16, 34}, {'D', 24, 34}};
  EXPECT_EQ(r.drawn, want);
  r.PrintAt(0, 0, "E");
  EXPECT_EQ(r.drawn.back(), (Recorder::At{'E', 16, 16})) << "PrintAt starts from the origin";
}

TEST(DebugText, TabMovesToTheNextStop) {
  struct Case {
    int32_t from, to;
  };
  // Stops lie 64 pixels apart, counted from the origin 16: 16, 80, 144. A cursor already on a stop
  // moves on to the next. The start at 0 is left of the origin, so the division must round down;
  // rounding toward zero would give 80 instead of 16.
  for (Case c : {Case{16, 80}, Case{100, 144}, Case{80, 144}, Case{0, 16}}) {
    Recorder r;
    // PrintAt adds the origin, so it is subtracted here to put the cursor exactly at the wanted
    // start.
    r.PrintAt(c.from - 16, 0, "\t");
    EXPECT_EQ(r.GetCursorX(), c.to) << c.from;
  }
}

TEST(DebugText, PrintfCutsLongOutputAt511Characters) {
  Recorder r;
  std::string long600(600, 'x');
  r.Printf("%s", long600.c_str());
  EXPECT_EQ(r.drawn.size(), 511u);
  // A short text after the cut one shows that the overflow left nothing behind.
  r.Printf("%d-%s", 7, "ok");
  EXPECT_EQ(r.drawn.back().ch, 'k');
}

TEST_F(Screen, LensOfWidth160HasFullStrengthAtTheCentreAndNothingBeyond) {
  // Read before the frame is run, because the flip changes the index and the vertices are kept per
  // draw buffer.
  int index = GetDisplayPacing().drawBufferIndex;
  RunFrame([](VtgContext* ctx) { DrawScreenEffect(VtgPacket__Create(ctx, 0.0f), 200, 0, 240, 136, 160, 160); });
  const CMLensVertex* v = GetLensVertices(index);
  const uint8_t* A = GetLensShades();
  // The 16 x 16 grid has its centre between cells 7 and 8, so four cells share the smallest
  // distance, and all must have the full shade. Their alpha is then the strength 200 itself.
  for (int n : {7 * 16 + 7, 7 * 16 + 8, 8 * 16 + 7, 8 * 16 + 8}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(A[n], 255);
    EXPECT_EQ(v[n].colour, 200u << 24 | 0xFFFFFF);
    float k = 70.0f;  // the full pull
    // The texture position is pulled 70 percent of the way to the lens centre and scaled from 480
    // pixels to 256. A vertex at x = 235 samples x = 0.3 x 235 + 0.7 x 240 = 238.5, which is u =
    // 127.2.
    EXPECT_FLOAT_EQ(v[n].u, (v[n].x * (100.0f - k) + 240.0f * k) * 256.0f * 0.01f / 480.0f);
    EXPECT_FLOAT_EQ(v[n].v, (v[n].y * (100.0f - k) + 136.0f * k) * 256.0f * 0.01f / 272.0f);
  }
  int far = 0;
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      // Cells are 10 pixels wide and measured at their middle. The limit of 73.6 is 0.92 of the
      // radius 80; the corner cell, at about 106, is well outside.
      float dx = (i + 0.5f) * 10.0f - 80.0f, dy = (j + 0.5f) * 10.0f - 80.0f;
      if (std::sqrt(dx * dx + dy * dy) < 73.6f) continue;
      ++far;
      EXPECT_EQ(A[16 * j + i], 0);
      EXPECT_EQ(GetLensVertices(0)[16 * j + i].colour, 0x00FFFFFFu);
      EXPECT_EQ(GetLensVertices(1)[16 * j + i].colour, 0x00FFFFFFu);
    }
  }
  // Guards against the loop passing without having checked a single cell.
  EXPECT_GT(far, 0);
}

TEST_F(Screen, LensModesTintTowardTheCentreAndUnknownModesKeepColours) {
  int index = GetDisplayPacing().drawBufferIndex;  // the next frame draws with the same one again
  RunFrame([](VtgContext* ctx) { DrawScreenEffect(VtgPacket__Create(ctx, 0.0f), 255, 2, 240, 136, 160, 160); });
  // An empty frame brings the draw buffer back to the first index, so the third frame works on the
  // same vertex set as the first.
  RunFrame([](VtgContext*) {});
  EXPECT_EQ(GetLensVertices(index)[7 * 16 + 7].colour, 0xFF000000u) << "mode 2 at full strength: opaque black";
  // A copy is needed because the next effect works on the same array. Its strength 9 differs from
  // 255, so a rewritten colour would show.
  std::vector<CMLensVertex> before(GetLensVertices(index), GetLensVertices(index) + 256);
  RunFrame([](VtgContext* ctx) { DrawScreenEffect(VtgPacket__Create(ctx, 0.0f), 9, 3, 240, 136, 160, 160); });
  for (int n = 0; n < 256; ++n) EXPECT_EQ(GetLensVertices(index)[n].colour, before[n].colour) << n;
}

TEST_F(Screen, WithoutAScratchAreaThePassesAddNothing) {
  CMGimMemMngPsp::SetVramMode(3);
  VtgContext__BeginFrame(ctx_);
  VtgPacket* packet = VtgPacket__Create(ctx_, 0.0f);
  // Taken after the packet is created, so that only the passes are measured. An unchanged write
  // pointer means no commands, and an unchanged top means no vertices.
  guest::GuestAddr write = ctx_->writePointer, top = ctx_->allocTop;
  float tint[4] = {1, 1, 1, 1};
  DrawScratchCapture(packet, 128, 0, 255);
  DrawScratchFilter(packet, tint);
  DrawScreenEffect(packet, 255, 0, 240, 136, 160, 160);
  EXPECT_EQ(ctx_->writePointer, write);
  EXPECT_EQ(ctx_->allocTop, top);
  VtgContext__EndFrame(ctx_);
}

// Four 120-pixel strips, the lower half of each another colour; 5-6-5 exact.
uint32_t StripColour(uint32_t strip, bool lower, uint32_t frame) {
  // Red and blue are multiples of 8 and green is a multiple of 4, so 5-6-5 loses nothing. The
  // frame number changes the colours, so a capture left over from the first frame cannot pass in
  // the second.
  uint32_t r = 8 * (strip * 5 + frame * 3 + 1), g = 4 * (strip * 9 + (lower ? 20 : 2)), b = lower ? 200 : 40 + frame * 16;
  return 0xFF000000 | b << 16 | g << 8 | r;
}
// Red is in the lowest byte of the input and goes to the lowest five bits of the result.
uint16_t To565(uint32_t c) { return static_cast<uint16_t>((c & 0xFF) >> 3 | ((c >> 8 & 0xFF) >> 2) << 5 | ((c >> 16 & 0xFF) >> 3) << 11); }

TEST_F(Screen, CaptureCopiesTheBufferOnScreenAtAQuarterWidthWhicheverBufferItIs) {
  // Two frames, so that each of the two display buffers is on screen once.
  for (uint32_t frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    // The list runs after this frame's flip: the buffer then on screen is
    // the one the frame is drawn with now.
    uint32_t shown = static_cast<uint32_t>(GetDisplayPacing().drawBufferIndex) * kDisplayBufferSize;
    uint32_t* px = Buffer(shown);
    for (uint32_t y = 0; y < 272; ++y)
      for (uint32_t x = 0; x < 480; ++x) px[y * 512 + x] = StripColour(x / 120, y >= 136, frame);
    RunFrame([](VtgContext* ctx) { DrawScratchCapture(VtgPacket__Create(ctx, 0.0f), 0, 0, 0); });
    // Confirms that the painted buffer is the one shown after the flip; otherwise the comparison
    // below would say nothing about the capture.
    ASSERT_EQ(GeuDisplayBufferOffset(), shown);
    const auto* scratch = reinterpret_cast<const uint16_t*>(guest::VramBase() + kScratchVramOffset);
    for (uint32_t strip = 0; strip < 4; ++strip) {
      // The picture is squeezed from 480 x 272 to 256 x 256, so a strip of 120 pixels becomes 64
      // and the colour change at row 136 moves to 128. The samples stay well away from these
      // edges, where filtering could mix two colours.
      for (uint32_t y : {20u, 236u}) {
        uint32_t x = strip * 64 + 32;
        EXPECT_EQ(scratch[y * 256 + x], To565(StripColour(strip, y >= 128, frame))) << strip << " " << y;
      }
    }
  }
}

TEST_F(Screen, AlphaFillWritesOnlyDestinationAlpha) {
  // The clear gives the bytes 0x3F, 0x7F and 0xFF, as 0.25 x 255 = 63.75 is cut to 63. Its alpha
  // is 0, so the 0xFF expected in each pixel's alpha cannot come from this colour.
  float colour[4] = {0.25f, 0.5f, 1.0f, 0.0f};
  SetClearColour(colour);
  RunFrame([](VtgContext* ctx) { DrawAlphaFill(VtgPacket__Create(ctx, 0.0f), 0); });
  const uint32_t* px = Buffer(GeuDrawBufferOffset());
  int wrong = 0;
  for (uint32_t y = 0; y < 272; ++y)
    for (uint32_t x = 0; x < 480; ++x) wrong += px[y * 512 + x] != (0xFF000000u | 0xFF7F3F);
  EXPECT_EQ(wrong, 0) << std::hex << px[0];
}

}  // namespace
