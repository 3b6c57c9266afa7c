// An indexed draw keeps its indices' range and vertex order for the next
// draw of the same indices: a draw after one from the same address must draw
// what an engine that never saw the first draws, whether the indices are the
// same, rewritten in place, fewer, read as another size, or the vertices lie
// elsewhere or are of another type, on every span path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "GeSpanPathParams.h"
#include "GeTestKit.h"
#include "platform/ge/GeSpan.h"

namespace {

using namespace getest;

constexpr uint32_t k16 = 0x119C, k8 = 0x99C;  // float positions, 8888 colours; 16- or 8-bit indices

class GeKeptIndicesTest : public ::testing::TestWithParam<SpanPath> {
 protected:
  void SetUp() override { SetSpanPath(GetParam()); }
  void TearDown() override { SetSpanPath(SpanPath::kAuto); }

  // A grid of 9 x 6 vertices in front of the camera, blended colours.
  FloatColorVertex* Grid(uint32_t seed) {
    std::mt19937 rng(seed);
    // Room for them with texture coordinates.
    auto* v = mem.Alloc<FloatColorVertex>(54 * (sizeof(FloatColorVertex) + 8));
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 9; ++i)
        v[j * 9 + i] = {static_cast<uint32_t>(rng()) | 0x40000000u, -40.0f + 10.0f * i + static_cast<float>(rng() % 4),
                        -25.0f + 10.0f * j, 70.0f + static_cast<float>(rng() % 10)};
    return v;
  }
  // Two triangles a cell over the grid's 8 x 5 cells, cells in a shuffled
  // order, split along one diagonal or the other.
  std::vector<uint16_t> Cells(uint32_t seed, bool other = false) {
    std::vector<int> cells(40);
    for (int c = 0; c < 40; ++c) cells[c] = c;
    std::shuffle(cells.begin(), cells.end(), std::mt19937(seed));
    std::vector<uint16_t> idx;
    for (int cell : cells) {
      const auto a = static_cast<uint16_t>(cell / 8 * 9 + cell % 8);
      const uint16_t b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + 9),
                     d = static_cast<uint16_t>(a + 10);
      const uint16_t one[6] = {a, b, c, b, d, c}, two[6] = {a, b, d, a, d, c};
      idx.insert(idx.end(), other ? two : one, (other ? two : one) + 6);
    }
    return idx;
  }
  uint32_t List(uint32_t vtype, uint32_t count, const void* v, const void* idx) {
    ListWriter w(mem.Alloc<uint32_t>(4096));
    Targets(w);
    StandardCamera(w);
    w.Cmd(kCullOn, 0), w.Cmd(kDepthTestOn, 0), w.Cmd(kTextureOn, 0), w.Cmd(kLightingOn, 0);
    w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 0x32);
    w.Draw(kTriangles, vtype, count, v, idx);
    w.End();
    return w.Start();
  }
  std::vector<uint8_t> Frame() const {
    const uint8_t* fb = guest::VramBase();
    return std::vector<uint8_t>(fb, fb + 512 * 272 * 4);
  }

  Guest mem;
};

TEST_P(GeKeptIndicesTest, ADrawAfterOneOfTheSameIndicesDrawsAsIfItWereTheFirst) {
  struct Case {
    const char* name;
    // Changes the memory of the first draw and writes the second's list.
    std::function<uint32_t(FloatColorVertex* v, uint8_t* idx, size_t bytes)> second;
  };
  const Case cases[] = {
      {"the same indices again", [&](FloatColorVertex* v, uint8_t* idx, size_t) { return List(k16, 240, v, idx); }},
      {"the indices rewritten in place",
       [&](FloatColorVertex* v, uint8_t* idx, size_t bytes) {
         const std::vector<uint16_t> other = Cells(99, true);
         std::memcpy(idx, other.data(), bytes);
         return List(k16, 240, v, idx);
       }},
      {"one index of the last triangle rewritten",
       [&](FloatColorVertex* v, uint8_t* idx, size_t bytes) {
         idx[bytes - 2] = 53;
         return List(k16, 240, v, idx);
       }},
      {"fewer of them", [&](FloatColorVertex* v, uint8_t* idx, size_t) { return List(k16, 120, v, idx); }},
      {"read as 8-bit indices", [&](FloatColorVertex* v, uint8_t* idx, size_t) { return List(k8, 240, v, idx); }},
      {"the vertices elsewhere",
       [&](FloatColorVertex*, uint8_t* idx, size_t) { return List(k16, 240, Grid(5), idx); }},
      {"the same vertices rewritten where they lie with texture coordinates",
       [&](FloatColorVertex* v, uint8_t* idx, size_t) {
         struct Longer {
           float u, v;
           FloatColorVertex at;
         };
         std::vector<Longer> longer;
         for (int i = 0; i < 54; ++i) longer.push_back({0.5f, 0.5f, v[i]});
         std::memcpy(v, longer.data(), longer.size() * sizeof(Longer));
         return List(k16 | 3, 240, v, idx);  // float texture coordinates, the texture off
       }},
      {"the vertices moved where they lie",
       [&](FloatColorVertex* v, uint8_t* idx, size_t) {
         for (int i = 0; i < 54; ++i) v[i].x += 3.0f, v[i].color ^= 0x00FF00FFu;
         return List(k16, 240, v, idx);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mem.Reset();
    FloatColorVertex* v = Grid(1);
    const std::vector<uint16_t> first = Cells(1);
    const size_t bytes = first.size() * 2;
    auto* idx = mem.Copy(first.data(), first.size());
    Engine kept;
    ASSERT_EQ(kept.Run(List(k16, 240, v, idx)).end, RunEnd::kEnd);
    const std::vector<uint8_t> before = Frame();
    const uint32_t list = c.second(v, reinterpret_cast<uint8_t*>(idx), bytes);
    ASSERT_EQ(kept.Run(list).end, RunEnd::kEnd);
    const std::vector<uint8_t> after = Frame();
    EXPECT_NE(after, before);
    std::memcpy(guest::VramBase(), before.data(), before.size());
    Engine fresh;
    ASSERT_EQ(fresh.Run(list).end, RunEnd::kEnd);
    EXPECT_TRUE(Frame() == after);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, GeKeptIndicesTest, EverySpanPath(), SpanPathName);

}  // namespace
