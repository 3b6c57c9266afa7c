// A draw's triangles are culled in batches before any is drawn: one draw of
// many triangles, facing either way in no order, some across the edge of
// view and some behind the eye, blended so that their order shows, must
// draw what the same triangles draw one strip each, also when the work
// budget runs out partway, with its vertices in order or through indices,
// keeping either winding, on every span path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GeSpanPathParams.h"
#include "GeTestKit.h"
#include "platform/ge/GeSpan.h"

namespace {

using namespace getest;

constexpr uint32_t kPlain = 0x19C, kIndexed = 0x119C;  // float positions, 8888 colours; 16-bit indices

class GeTriangleBatchesTest : public ::testing::TestWithParam<SpanPath> {
 protected:
  void SetUp() override { SetSpanPath(GetParam()); }
  void TearDown() override { SetSpanPath(SpanPath::kAuto); }

  // 157 triangles (two batches and a part): two reach far out of view, and
  // eight have a corner behind the eye, which turns their projected winding.
  std::vector<FloatColorVertex> Triangles() {
    std::mt19937 rng(7);
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<FloatColorVertex> v;
    for (int t = 0; t < 157; ++t) {
      const float cx = real(-40, 40), cy = real(-25, 25), z = real(60, 90);
      for (int k = 0; k < 3; ++k) {
        FloatColorVertex p{static_cast<uint32_t>(rng()) | 0x40000000u, cx + real(-9, 9), cy + real(-9, 9), z};
        if ((t == 40 || t == 100) && k == 1) p.x = 4000.0f;
        if (t % 20 == 5 && k == 2) p.z = -30.0f;
        v.push_back(p);
      }
    }
    return v;
  }

  void State(ListWriter& w, bool cull) {
    Targets(w);
    StandardCamera(w);
    w.Cmd(kCullOn, cull ? 1 : 0), w.Cmd(kFrontFace, front), w.Cmd(kDepthTestOn, 0), w.Cmd(kTextureOn, 0);
    w.Cmd(kLightingOn, 0), w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 0x32);
  }

  // The triangles in one draw (indexed: each vertex once, in a shuffled
  // order), or one strip each; the frame, the work budget's errors and the
  // pixels visited.
  std::vector<uint8_t> Frame(bool one, bool indexed, bool cull, uint64_t pixels, uint32_t* spent = nullptr,
                             uint64_t* visited = nullptr) {
    mem.Reset();
    const std::vector<FloatColorVertex> tris = Triangles();
    ListWriter w(mem.Alloc<uint32_t>(16384));
    State(w, cull);
    const auto count = static_cast<uint32_t>(tris.size());
    if (one && indexed) {
      std::vector<uint16_t> where(count);
      for (uint16_t i = 0; i < count; ++i) where[i] = i;
      std::shuffle(where.begin(), where.end(), std::mt19937(3));
      std::vector<FloatColorVertex> shuffled(count);
      for (uint32_t i = 0; i < count; ++i) shuffled[where[i]] = tris[i];
      w.Draw(kTriangles, kIndexed, count, mem.Copy(shuffled.data(), count), mem.Copy(where.data(), count));
    } else if (one) {
      w.Draw(kTriangles, kPlain, count, mem.Copy(tris.data(), count));
    } else {
      // Each as a strip of its own: assembled and culled one by one.
      for (uint32_t t = 0; t < count; t += 3) w.Draw(kTriangleStrip, kPlain, 3, mem.Copy(tris.data() + t, 3));
    }
    w.End();
    Engine e;
    e.SetLog([](const std::string&) {});
    e.SetWorkBudget(1u << 22, pixels);
    e.Run(w.Start());
    if (spent) *spent = e.ErrorCount(GeError::kWorkExceeded);
    if (visited) *visited = e.stats().visited;
    const uint8_t* fb = guest::VramBase();
    return std::vector<uint8_t>(fb, fb + 512 * 272 * 4);
  }

  Guest mem;
  uint32_t front = 1;  // the winding kept
};

TEST_P(GeTriangleBatchesTest, OneDrawOfManyTrianglesDrawsWhatTheyDrawEachAsAStrip) {
  for (uint32_t face : {1u, 0u}) {
    SCOPED_TRACE(face ? "keeping counter-clockwise" : "keeping clockwise");
    front = face;
    uint64_t visited = 0;
    const std::vector<uint8_t> all = Frame(false, false, true, 1u << 24, nullptr, &visited);
    EXPECT_NE(all, Frame(false, false, false, 1u << 24)) << "some triangles face away";
    EXPECT_NE(all, std::vector<uint8_t>(all.size(), 0));
    const uint64_t half = visited / 2;
    uint32_t spentOne = 0, spentEach = 0;
    const std::vector<uint8_t> part = Frame(false, false, true, half, &spentEach);
    ASSERT_EQ(spentEach, 1u);
    EXPECT_NE(part, all);
    for (bool indexed : {false, true}) {
      SCOPED_TRACE(indexed ? "through indices" : "in order");
      EXPECT_EQ(Frame(true, indexed, true, 1u << 24), all);
      EXPECT_EQ(Frame(true, indexed, true, half, &spentOne), part);
      EXPECT_EQ(spentOne, 1u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, GeTriangleBatchesTest, EverySpanPath(), SpanPathName);

}  // namespace
