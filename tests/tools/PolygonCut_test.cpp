// Polygons cut into triangles: every triangle winds the polygon's way and
// together they cover its area once, for convex, concave, clockwise, tilted
// and crossing outlines, and a spent budget still ends with a whole fan.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/import/Polygon.h"

namespace {

using importer::P3;

// Twice the signed area of a triangle or polygon seen along +z.
double Area2(const std::vector<P3>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const P3 &u = p[i], &v = p[(i + 1) % p.size()];
    a += double(u[0]) * v[1] - double(v[0]) * u[1];
  }
  return a;
}

// The outline in the x-y plane, optionally laid in the x-z plane instead.
std::vector<P3> Outline(const std::vector<std::pair<float, float>>& xy, bool tilted = false) {
  std::vector<P3> p;
  for (const auto& [x, y] : xy) p.push_back(tilted ? P3{x, 0, -y} : P3{x, y, 0});
  return p;
}

std::vector<std::pair<float, float>> Comb(int teeth) {
  std::vector<std::pair<float, float>> c = {{0, 0}, {float(2 * teeth), 0}};
  for (int t = teeth - 1; t >= 0; t--) c.insert(c.end(), {{2.0f * t + 2, 3}, {2.0f * t + 1, 3}, {2.0f * t + 1, 1}});
  c.back() = {0, 3};
  return c;
}

std::vector<std::pair<float, float>> Star(int points) {
  std::vector<std::pair<float, float>> s;
  for (int i = 0; i < 2 * points; i++) {
    const double a = 3.141592653589793 * i / points, r = i % 2 ? 0.4 : 1.0;
    s.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  return s;
}

TEST(PolygonCut, TrianglesWindThePolygonsWayAndCoverItOnce) {
  const std::vector<std::pair<float, float>> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  std::vector<std::pair<float, float>> lBackwards(l.rbegin(), l.rend());
  const struct {
    const char* what;
    std::vector<P3> corners;
  } cases[] = {
      {"an L", Outline(l)},
      {"an L wound clockwise", Outline(lBackwards)},
      {"an L in the x-z plane", Outline(l, true)},
      {"a comb of five teeth", Outline(Comb(5))},
      {"a star of seven points", Outline(Star(7))},
      {"a square with a corner halfway along each side",
       Outline({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}})},
      {"a square around a square hole, joined by a bridge",
       Outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t budget = 1 << 20;
    const std::vector<uint32_t> t = importer::CutPolygon(c.corners, &budget);
    ASSERT_EQ(t.size(), 3 * (c.corners.size() - 2));
    // Flatten a tilted outline back to x-y to measure it.
    std::vector<P3> flat = c.corners;
    for (P3& p : flat)
      if (p[2] != 0) p = {p[0], -p[2], 0};
    const double whole = Area2(flat);
    double sum = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
      ASSERT_LT(std::max({t[i], t[i + 1], t[i + 2]}), c.corners.size());
      const double a = Area2({flat[t[i]], flat[t[i + 1]], flat[t[i + 2]]});
      EXPECT_GE(a * (whole > 0 ? 1 : -1), -1e-9) << "triangle " << i / 3 << " winds against the polygon";
      sum += a;
    }
    EXPECT_NEAR(sum, whole, 1e-6);
  }
}

TEST(PolygonCut, OutlinesThatCannotBeCutStillEndAsFans) {
  const struct {
    const char* what;
    std::vector<P3> corners;
    uint64_t budget;
  } cases[] = {
      {"a bow tie that crosses itself", Outline({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {-1, 1}}), 1 << 20},
      {"every corner on one line", Outline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), 1 << 20},
      {"a star cut with no budget left", Outline(Star(9)), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t budget = c.budget;
    const std::vector<uint32_t> t = importer::CutPolygon(c.corners, &budget);
    ASSERT_EQ(t.size(), 3 * (c.corners.size() - 2));
    for (uint32_t i : t) EXPECT_LT(i, c.corners.size());
  }
}

}  // namespace
