// The screen grabs' grids: weights, alpha bytes, clamping and the two
// alternating vertex arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ParticleFixture.h"
#include "graphics/CMGimMemMngPsp.h"
#include "particles/ScreenGrab.h"

namespace {

// Checks the vertex grids that carry a screen grab: the glow's, with rows of 24, and the warp's,
// 12 by 12. The grid tests build into a zeroed buffer and read weights, alpha bytes and vertices
// back; the build's last argument picks the vertex array it fills. The draw tests judge the two
// draw calls by how far the command cursor moves and by the world's count of grabs.
std::unique_ptr<ScreenGrabBuffer> Fresh() {
  auto b = std::make_unique<ScreenGrabBuffer>();
  std::memset(static_cast<void*>(b.get()), 0, sizeof *b);
  // The build computes weights only while this flag is set and then clears it, so a second build
  // on the same buffer keeps them.
  b->flags = ScreenGrabBuffer::kRebuildWeights;
  return b;
}

TEST(ScreenGrab, TheGlowGridWeighsByDistanceAndHidesItsRim) {
  auto b = Fresh();
  BuildScreenGrabGrid(b.get(), false, {240, 136, 7}, {1.0f, 0.5f, 0.25f, 0.5f}, 48, 48, 136, 0);
  EXPECT_EQ(b->flags, uint32_t(ScreenGrabBuffer::kIndexBuilt)) << "weights built, not asked again";
  for (int i = 0; i < 24; ++i) EXPECT_EQ(b->index[2 * i + 1], b->index[2 * i] + 24);
  // Vertex (12, 12) lies (0.9, 1) from the centre: s = 44.16 - 2 |d|.
  const float s = 48 * 0.92f - 2.0f * std::sqrt(0.9f * 0.9f + 1.0f);
  const int centre = 12 * 24 + 12;
  // |d| is about 1.345, so s is about 41.47 and the weight about 37.3.
  EXPECT_NEAR(b->weight[centre], s * 0.9f, 1e-3f);
  EXPECT_EQ(b->alpha[centre], 255) << "six and a half times the warp's, at most 255";
  const ScreenGrabVertex& v = b->vertices[0][centre];
  EXPECT_FLOAT_EQ(v.x, 240.0f);
  EXPECT_FLOAT_EQ(v.y, 136.0f);
  EXPECT_FLOAT_EQ(v.z, 7.0f);
  // The first component lands in the lowest byte and alpha in the top one; 0.5 * 255 = 127.5 is
  // cut to 127.
  EXPECT_EQ(v.colour, (uint32_t(0.5f * 255) << 24) | 63u << 16 | 127u << 8 | 255u);
  // Pulled toward the centre in proportion to the weight: here the centre itself.
  EXPECT_NEAR(v.u, 240.0f * 256.0f / 480.0f, 1e-3f);
  const ScreenGrabVertex& rim = b->vertices[0][0];
  EXPECT_EQ(b->alpha[0], 0);
  EXPECT_EQ(rim.colour, 0x00FFFFFFu) << "transparent where the alpha byte is 0";
  EXPECT_FLOAT_EQ(rim.x, 216.0f);
}

TEST(ScreenGrab, TheWarpGridClampsToTheScreenAndRandomisesItsWeights) {
  auto b = Fresh();
  // Centred at (4, 268) with a half size of 60, the grid spills over the left and bottom edges.
  BuildScreenGrabGrid(b.get(), true, {4, 268, 0}, {1, 1, 1, 1}, 120, 120, 136, 0);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) {
      const int i = r * 12 + c;
      // Distances are taken to the middle of a 10-pixel cell. Cell (6, 6) is (5, 5) off, so s =
      // 110.4 - 14.14 = 96.26, its alpha byte is 245 and its weight lies between 57.8 and 115.5.
      const float dx = float(c) * 10 - 60 + 5, dy = float(r) * 10 - 60 + 5;
      const float s = std::clamp(120 * 0.92f - 2.0f * std::sqrt(dx * dx + dy * dy), 0.0f, 100.0f);
      EXPECT_GE(b->weight[i], s * 0.6f - 1e-3f) << i;
      EXPECT_LE(b->weight[i], s * 1.2f + 1e-3f) << i;
      EXPECT_EQ(b->alpha[i], uint8_t(std::clamp(int(s * 2.55f), 0, 255))) << i;
      const ScreenGrabVertex& v = b->vertices[0][i];
      EXPECT_GE(v.x, 0.0f);
      EXPECT_LE(v.x, 480.0f);
      EXPECT_GE(v.y, 0.0f);
      EXPECT_LE(v.y, 272.0f);
      if (b->alpha[i]) {
        EXPECT_EQ(v.colour >> 24, 255u) << "the colour's own alpha";
      }
    }
  // Unclamped, these would be 4 - 60 = -56 and 268 - 60 + 110 = 318.
  EXPECT_FLOAT_EQ(b->vertices[0][0].x, 0.0f);
  EXPECT_FLOAT_EQ(b->vertices[0][11 * 12].y, 272.0f);
}

TEST(ScreenGrab, TheTwoParitiesFillTheirOwnArraysAndKeepTheWeights) {
  auto b = Fresh();
  BuildScreenGrabGrid(b.get(), true, {240, 136, 0}, {1, 1, 1, 1}, 60, 60, 136, 0);
  // Row 5, column 6 is near the centre, where the weight is not 0. Warp weights are random, so an
  // equal value later means it was not drawn again.
  const float kept = b->weight[66];
  BuildScreenGrabGrid(b.get(), true, {200, 100, 0}, {1, 1, 1, 1}, 60, 60, 136, 1);
  EXPECT_EQ(b->weight[66], kept) << "until its owner asks again";
  EXPECT_FLOAT_EQ(b->vertices[0][0].x, 210.0f) << "last frame's grid is left for the engine";
  EXPECT_FLOAT_EQ(b->vertices[1][0].x, 170.0f);
}

using ScreenGrabDraw = ptest::Particles;

TEST_F(ScreenGrabDraw, WithoutAScratchAreaNothingIsWritten) {
  Make();
  // The mode outlives the test, so it is put back at the end; a failed EXPECT still reaches that
  // line.
  const uint32_t mode = CMGimMemMngPsp::GetVramMode();
  CMGimMemMngPsp::SetVramMode(3);  // the layout without one
  auto b = Fresh();
  uint32_t* list = static_cast<uint32_t*>(guest::ReserveRam(1024, 64, "grab test list"));
  uint32_t cursor = guest::ToGuest(list);
  const uint32_t start = cursor;
  DrawScreenGlow(&cursor, b.get(), {240, 136, 0}, {1, 1, 1, 1}, 48, 48);
  DrawScreenWarp(&cursor, b.get(), {240, 136, 0}, {1, 1, 1, 1}, 48, 48);
  EXPECT_EQ(cursor, start);
  EXPECT_EQ(world.grabs, 0);
  CMGimMemMngPsp::SetVramMode(mode);
}

TEST_F(ScreenGrabDraw, TheGridsCommandsLandAtTheCursorAndAskForACapture) {
  Make();
  ASSERT_GT(CMGimMemMngPsp::GetScratchLines(), 0);
  auto b = Fresh();
  uint32_t* list = static_cast<uint32_t*>(guest::ReserveRam(1024, 64, "grab test list"));
  uint32_t cursor = guest::ToGuest(list);
  const uint32_t start = cursor;
  DrawScreenWarp(&cursor, b.get(), {240, 136, 0}, {1, 1, 1, 1}, 48, 48);
  ASSERT_GT(cursor, start);
  const uint32_t words = (cursor - start) / 4;
  EXPECT_LE(words, 256u);
  EXPECT_EQ(list[words - 1], 0x23000001u) << "depth test on, last; no return copied";
  int strips = 0;
  // The top byte of a word is its command code, and 12 rows make 11 neighbouring pairs.
  for (uint32_t i = 0; i < words; ++i) strips += (list[i] >> 24) == 0x04;
  EXPECT_EQ(strips, 11) << "one strip per pair of rows";
  EXPECT_EQ(world.grabs, 1);
}

}  // namespace
