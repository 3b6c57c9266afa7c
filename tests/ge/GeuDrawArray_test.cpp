// Draws longer than a draw command's 16-bit count: split so that every
// primitive is drawn once, strips keep their shared vertices, and what
// cannot be split is refused with one line instead of drawn in part.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GeTestKit.h"
#include "platform/ge/GeUtil.h"

namespace {

using namespace getest;

constexpr uint32_t kRed = 0xFF0000FF;

class GeuDrawArrayTest : public ::testing::Test {
 protected:
  // Draws `count` through-mode vertices: all off screen but for the last
  // three, which cover pixel (100, 100) in red. Returns the engine's
  // counters after minus before.
  RasterStats Draw(int prim, int count, bool indexed) {
    // Indexed draws reuse 60,000 vertices (16-bit indices), then the red three.
    int verts = indexed ? std::min(count, 60003) : count;
    auto* v = mem.Alloc<ColorVertex>(sizeof(ColorVertex) * static_cast<size_t>(verts));
    for (int i = 0; i < verts; ++i) {
      // A zig-zag: any three in a row make a triangle, left of the screen.
      v[i] = {0xFF00FF00, static_cast<int16_t>(-3000 + (i >> 1) % 2000), static_cast<int16_t>(i & 1), 0, 0};
    }
    v[verts - 3] = {kRed, 90, 90, 0, 0}, v[verts - 2] = {kRed, 110, 90, 0, 0}, v[verts - 1] = {kRed, 100, 110, 0, 0};
    uint16_t* idx = nullptr;
    if (indexed) {
      idx = mem.Alloc<uint16_t>(2 * static_cast<size_t>(count));
      for (int i = 0; i < count; ++i)
        idx[i] = static_cast<uint16_t>(i < count - 3 ? i % (verts - 3) : verts - (count - i));
    }
    uint32_t vtype = 0x80011C | (indexed ? 2u << 11 : 0);
    auto* list = mem.Alloc<uint32_t>(4096);
    GeuInit();
    GeuStart(kGeuDirect, list);
    GeuDrawBuffer(kGeuPsm8888, 0, 512);
    GeuDepthBuffer(0x110000, 512);
    GeuScissor(0, 0, 480, 272);
    RasterStats before = GeuGetEngine().stats();
    GeuDrawArray(prim, vtype, count, idx, v);
    GeuFinish();
    RasterStats after = GeuGetEngine().stats();
    return {after.triangles - before.triangles, 0, after.lines - before.lines, 0, 0};
  }
  Guest mem;
};

TEST_F(GeuDrawArrayTest, LongDrawsAreSplitWithoutLosingOrRepeatingPrimitives) {
  struct Case {
    const char* name;
    int prim, count;
    bool indexed;
    uint64_t triangles, lines;
  } cases[] = {
      {"triangle list", 3, 70002, false, 23334, 0},
      {"triangle list just past a draw", 3, 65538, false, 21846, 0},
      {"triangle strip", 4, 70001, false, 69999, 0},
      {"triangle strip, two splits", 4, 140000, false, 139998, 0},
      {"indexed triangle strip", 4, 70001, true, 69999, 0},
      {"indexed triangle list", 3, 65541, true, 21847, 0},
      {"line strip", 2, 70000, false, 0, 69999},
  };
  for (const Case& c : cases) {
    mem.Reset();
    RasterStats got = Draw(c.prim, c.count, c.indexed);
    EXPECT_EQ(got.triangles, c.triangles) << c.name;
    EXPECT_EQ(got.lines, c.lines) << c.name;
    if (c.triangles) {
      EXPECT_EQ(Pixel(100, 100), kRed) << c.name;
    }
  }
}

TEST_F(GeuDrawArrayTest, ALongFanIsRefusedWithOneLine) {
  testing::internal::CaptureStderr();
  RasterStats got = Draw(5, 70000, false);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got.triangles, 0u);
  EXPECT_NE(Pixel(100, 100), kRed);
  EXPECT_NE(err.find("70000 vertices"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The index array in another 16 MB window than the vertices (here VRAM past
// the buffers against RAM) is read in its own window.
TEST_F(GeuDrawArrayTest, IndicesInAnotherWindowThanTheVerticesAreReadThere) {
  // Indices read as zeros would draw the first three, off screen.
  const ColorVertex v[6] = {{kRed, -900, 0, 0, 0}, {kRed, -890, 0, 0, 0}, {kRed, -900, 9, 0, 0},
                            {kRed, 90, 90, 0, 0},  {kRed, 110, 90, 0, 0}, {kRed, 100, 110, 0, 0}};
  const ColorVertex* verts = mem.Copy(v, 6);
  auto* list = mem.Alloc<uint32_t>(4096);
  GeuInit();
  auto* idx = reinterpret_cast<uint16_t*>(guest::VramBase() + 0x1C0000);
  idx[0] = 3, idx[1] = 4, idx[2] = 5;
  GeuStart(kGeuDirect, list);
  GeuDrawBuffer(kGeuPsm8888, 0, 512);
  GeuDepthBuffer(0x110000, 512);
  GeuScissor(0, 0, 480, 272);
  GeuDrawArray(3, 0x80011C | 2u << 11, 3, idx, verts);
  GeuFinish();
  EXPECT_EQ(Pixel(100, 100), kRed);
}

}  // namespace
