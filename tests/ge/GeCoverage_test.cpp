// Which pixels a triangle covers: those whose centres every edge admits, an
// edge's own centres only on a top or left edge. Narrow triangles find their
// rows from 32-bit lane masks (four, eight or sixteen lanes a vector, as the
// span path has them, the wider ones four rows a step), the others from each
// edge's bound down the rows; all must give this, at the size limits of the
// narrow way too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "GeTestKit.h"
#include "platform/ge/GeRaster.h"
#include "platform/ge/GeSpan.h"

namespace {

using namespace getest;

constexpr int kStride = 512, kRows = 320;

// Admitted by edge a -> b of a counter-clockwise triangle (the way y grows
// down), by the top-left rule.
bool Admits(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t px, int64_t py) {
  int64_t dx = xb - xa, dy = yb - ya;
  bool topLeft = dy < 0 || (dy == 0 && dx > 0);
  return dx * (py - ya) - dy * (px - xa) - (topLeft ? 0 : 1) >= 0;
}

bool Covers(const FixedXY* p, int x, int y) {
  int64_t X[3] = {p[0].x, p[1].x, p[2].x}, Y[3] = {p[0].y, p[1].y, p[2].y};
  int64_t px = int64_t{x} * 16 + 8, py = int64_t{y} * 16 + 8;
  if (px < std::min({X[0], X[1], X[2]}) || px > std::max({X[0], X[1], X[2]}) || py < std::min({Y[0], Y[1], Y[2]}) ||
      py > std::max({Y[0], Y[1], Y[2]}))
    return false;
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return false;
  if (area < 0) std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
  return Admits(X[1], Y[1], X[2], Y[2], px, py) && Admits(X[2], Y[2], X[0], Y[0], px, py) &&
         Admits(X[0], Y[0], X[1], Y[1], px, py);
}

struct Scissor {
  int x0 = 0, y0 = 0, x1 = kStride - 1, y1 = kRows - 1;
};

class GeCoverageTest : public ::testing::Test {
 protected:
  GeCoverageTest() {
    ps.fb = guest::VramBase();
    ps.fbStride = kStride;
    ps.zb = guest::VramBase() + kStride * kRows * 4;
    ps.zbStride = kStride;
    ps.through = true;
  }
  void TearDown() override { SetSpanPath(SpanPath::kAuto); }
  // The span paths this processor has.
  static std::vector<SpanPath> Paths() {
    std::vector<SpanPath> paths = {SpanPath::kScalar, SpanPath::kBaseline};
    for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
      SetSpanPath(wide);
      if (ActiveSpanPath() == wide) paths.push_back(wide);
    }
    return paths;
  }
  uint32_t Pixel(int x, int y) const {
    uint32_t c;
    std::memcpy(&c, ps.fb + (static_cast<size_t>(y) * kStride + static_cast<size_t>(x)) * 4, 4);
    return c;
  }
  // Draws p in white on black and lists the pixels that differ from Covers().
  std::string Mismatches(const FixedXY* p, Scissor s = {}) {
    std::memset(ps.fb, 0, kStride * kRows * 4);
    ps.x0 = s.x0, ps.y0 = s.y0, ps.x1 = s.x1, ps.y1 = s.y1;
    ScreenVertex v[3];
    for (int i = 0; i < 3; ++i) {
      v[i] = {};
      v[i].x = static_cast<float>(p[i].x) / 16.0f, v[i].y = static_cast<float>(p[i].y) / 16.0f;
      v[i].invW = 1.0f, v[i].r = v[i].g = v[i].b = v[i].a = 255.0f;
    }
    RasterStats stats;
    RasterContext rc{&ps, &ss, &stats};
    DrawTriangle(rc, v[0], v[1], v[2], nullptr, p);
    std::string out;
    uint64_t expected = 0;
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kStride; ++x) {
        bool want = x >= s.x0 && x <= s.x1 && y >= s.y0 && y <= s.y1 && Covers(p, x, y);
        expected += want;
        bool got = Pixel(x, y) == 0xFFFFFFFFu;
        if (want != got && out.size() < 200)
          out += "(" + std::to_string(x) + "," + std::to_string(y) + (want ? " missed) " : " extra) ");
      }
    if (stats.pixels != expected) out += "pixels " + std::to_string(stats.pixels) + " of " + std::to_string(expected);
    return out;
  }
  Guest mem;
  PixelState ps;
  SampleState ss;
};

struct Case {
  const char* name;
  FixedXY p[3];
  Scissor scissor;
};

TEST_F(GeCoverageTest, TrianglesCoverThePixelCentresTheirEdgesAdmit) {
  const Case cases[] = {
      {"one pixel", {{160, 160}, {176, 160}, {160, 176}}, {}},
      {"top and left edges through pixel centres", {{136, 136}, {200, 136}, {136, 200}}, {}},
      {"bottom and right edges through pixel centres", {{200, 136}, {200, 200}, {136, 200}}, {}},
      // Each edge of a triangle is set up in its own lane: the rule holds
      // whichever vertex comes first.
      {"top and left edges, second vertex first", {{200, 136}, {136, 200}, {136, 136}}, {}},
      {"top and left edges, third vertex first", {{136, 200}, {136, 136}, {200, 136}}, {}},
      {"bottom and right edges, second vertex first", {{200, 200}, {136, 200}, {200, 136}}, {}},
      {"bottom and right edges, third vertex first", {{136, 200}, {200, 136}, {200, 200}}, {}},
      {"top and left edges through centres, 12 columns", {{136, 136}, {328, 136}, {136, 328}}, {}},
      {"bottom and right edges through centres, 12 columns", {{328, 136}, {328, 328}, {136, 328}}, {}},
      {"clockwise", {{1603, 811}, {1650, 900}, {1700, 805}}, {}},
      // Boxes of 4, 5, 8, 9, 16 and 17 columns.
      {"4 columns", {{1600, 800}, {1633, 815}, {1610, 890}}, {}},
      {"5 columns", {{1600, 800}, {1649, 815}, {1610, 890}}, {}},
      {"8 columns", {{1601, 800}, {1697, 830}, {1620, 900}}, {}},
      {"9 columns", {{1601, 800}, {1713, 830}, {1620, 900}}, {}},
      {"16 columns", {{1600, 800}, {1825, 870}, {1700, 1000}}, {}},
      {"17 columns", {{1600, 800}, {1841, 870}, {1700, 1000}}, {}},
      {"32 columns", {{1600, 800}, {2105, 870}, {1700, 1000}}, {}},
      {"33 columns", {{1600, 800}, {2121, 870}, {1700, 1000}}, {}},
      // Centres only within the vertices' bounds are looked at: boxes of 4, 5,
      // 8, 9, 16 and 17 such columns, from a centre to a centre.
      {"centres of 4 columns", {{1608, 800}, {1656, 815}, {1620, 890}}, {}},
      {"centres of 5 columns", {{1608, 800}, {1672, 815}, {1620, 890}}, {}},
      {"centres of 8 columns", {{1608, 800}, {1720, 830}, {1620, 900}}, {}},
      {"centres of 9 columns", {{1608, 800}, {1736, 830}, {1620, 900}}, {}},
      {"centres of 16 columns", {{1608, 800}, {1848, 870}, {1700, 1000}}, {}},
      {"centres of 17 columns", {{1608, 800}, {1864, 870}, {1700, 1000}}, {}},
      {"centres of 32 columns", {{1608, 800}, {2104, 830}, {1620, 900}}, {}},
      {"centres of 33 columns", {{1608, 800}, {2120, 830}, {1620, 900}}, {}},
      // Rows are found four at a time: a box of centres cut by the target's
      // last row after 1, 2, 3, 5 or 7 rows, 3, 12 or 24 columns wide.
      {"3 columns cut after 1 row", {{1600, 800}, {1650, 830}, {1610, 1000}}, {0, 0, kStride - 1, 50}},
      {"3 columns cut after 2 rows", {{1600, 800}, {1650, 830}, {1610, 1000}}, {0, 0, kStride - 1, 51}},
      {"12 columns cut after 3 rows", {{1600, 800}, {1790, 830}, {1650, 1000}}, {0, 0, kStride - 1, 52}},
      {"12 columns cut after 5 rows", {{1600, 800}, {1790, 830}, {1650, 1000}}, {0, 0, kStride - 1, 54}},
      {"24 columns cut after 7 rows", {{1600, 800}, {1985, 830}, {1650, 1000}}, {0, 0, kStride - 1, 56}},
      // Runs on either side of a step's end (8, 9, 16 and 17 rows), and
      // steps cut by the target's last row after 9 and 16 rows.
      {"runs on 8 rows", {{1608, 808}, {1800, 808}, {1608, 936}}, {}},
      {"runs on 9 rows", {{1608, 808}, {1800, 808}, {1608, 952}}, {}},
      {"runs on 16 rows", {{1608, 808}, {1800, 808}, {1608, 1064}}, {}},
      {"runs on 17 rows", {{1608, 808}, {1800, 808}, {1608, 1080}}, {}},
      {"13 columns cut after 9 rows", {{1608, 808}, {1800, 808}, {1608, 1080}}, {0, 0, kStride - 1, 58}},
      {"13 columns cut after 16 rows", {{1608, 808}, {1800, 808}, {1608, 1080}}, {0, 0, kStride - 1, 65}},
      // Every other row empty.
      {"a sliver whose rows are empty by turns", {{1600, 800}, {1610, 800}, {1733, 1056}}, {}},
      // Edges through a centre on every row, on the left and on the right,
      // and a nearly flat edge whose bound is far beyond the box.
      {"a left edge through a centre on every row", {{1608, 808}, {1864, 936}, {1608, 936}}, {}},
      {"a right edge through a centre on every row", {{1608, 808}, {1864, 936}, {1864, 808}}, {}},
      {"a nearly flat edge across 32 columns", {{1600, 800}, {2112, 801}, {1700, 900}}, {}},
      // Rows past the last of a step are masked only where the target cuts
      // the triangle: its last row of centres (row 61, the twelfth) on the
      // target's last row, and one below it.
      {"3 columns ending on the target's last row", {{1600, 800}, {1600, 990}, {1650, 990}}, {0, 0, kStride - 1, 61}},
      {"3 columns cut one row short", {{1600, 800}, {1600, 990}, {1650, 990}}, {0, 0, kStride - 1, 60}},
      {"24 columns cut one row short", {{1600, 800}, {1600, 990}, {1985, 990}}, {0, 0, kStride - 1, 60}},
      // A box of centres cut on the right or the left, under and over one
      // vector of sixteen lanes.
      {"12 columns cut on the right", {{1600, 800}, {1790, 830}, {1650, 1000}}, {0, 0, 105, kRows - 1}},
      {"24 columns cut on the right to 20", {{1600, 800}, {1985, 830}, {1650, 1000}}, {0, 0, 119, kRows - 1}},
      {"24 columns cut on the left", {{1600, 800}, {1985, 830}, {1650, 1000}}, {110, 0, kStride - 1, kRows - 1}},
      {"rows from a centre to a centre", {{1608, 808}, {1700, 808}, {1650, 904}}, {}},
      {"a sliver between two columns of centres", {{1601, 800}, {1606, 900}, {1603, 1000}}, {}},
      {"a sliver between two rows of centres", {{1600, 1609}, {1800, 1614}, {1700, 1611}}, {}},
      // The narrow way's edge values grow with the span: at its limit and past it.
      {"a sliver down 255 rows", {{1603, 32}, {1616, 4117}, {1609, 4112}}, {}},
      {"16 columns and 4095 high", {{1600, 20}, {1825, 4115}, {1610, 4000}}, {}},
      {"16 columns and 4096 high", {{1600, 20}, {1825, 4116}, {1610, 4000}}, {}},
      // Lane products as 16-bit pairs: the steepest edge by the farthest lane.
      {"32 columns and 4095 high", {{1600, 20}, {2105, 4115}, {1610, 4000}}, {}},
      {"32 columns and 4095 high, steep on the right", {{1600, 20}, {2105, 30}, {2100, 4115}}, {}},
      {"4095 wide seen through 8 columns", {{3, 1000}, {4098, 1400}, {900, 3000}}, {200, 0, 207, kRows - 1}},
      {"4096 wide seen through 8 columns", {{3, 1000}, {4099, 1400}, {900, 3000}}, {200, 0, 207, kRows - 1}},
      // The vertices' bounds, lows and highs, from each vertex in turn.
      {"first vertex leftmost and lowest", {{1600, 1000}, {1700, 800}, {1800, 900}}, {}},
      {"second vertex leftmost and lowest", {{1800, 900}, {1600, 1000}, {1700, 800}}, {}},
      {"third vertex leftmost and lowest", {{1700, 800}, {1800, 900}, {1600, 1000}}, {}},
      {"first vertex rightmost and highest", {{1800, 800}, {1600, 900}, {1700, 1000}}, {}},
      // A narrow box of a huge triangle: its edges do not fit 32 bits.
      {"huge through a narrow scissor", {{-200000, -150000}, {250000, 2000}, {-3000, 190000}}, {300, 40, 311, 300}},
      {"left of and above the target", {{-60, -45}, {70, -20}, {-10, 90}}, {}},
  };
  for (SpanPath path : Paths()) {
    SetSpanPath(path);
    for (const Case& c : cases) EXPECT_EQ(Mismatches(c.p, c.scissor), "") << c.name << ", path " << int(path);
  }
}

// Small triangles at random sub-pixel positions and sizes, narrow and not.
TEST_F(GeCoverageTest, RandomSmallTrianglesCoverWhatTheirEdgesAdmit) {
  for (SpanPath path : Paths()) {
    SetSpanPath(path);
    uint32_t seed = 12345;
    auto next = [&](int n) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int i = 0; i < 300; ++i) {
      int size = 16 + next(i % 3 == 0 ? 600 : 200);
      int cx = 16 * 20 + next(16 * 440), cy = 16 * 20 + next(16 * 260);
      FixedXY p[3];
      for (FixedXY& q : p) q = {cx + next(size) - size / 2, cy + next(size) - size / 2};
      ASSERT_EQ(Mismatches(p), "") << "path " << int(path) << ", triangle " << i << ": (" << p[0].x << ","
                                   << p[0].y << ") (" << p[1].x << "," << p[1].y << ") (" << p[2].x << "," << p[2].y
                                   << ")";
    }
  }
}

}  // namespace
