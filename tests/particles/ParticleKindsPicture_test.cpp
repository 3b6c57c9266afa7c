// On screen: a lightning arc lights its projected segment within its strip
// and nothing else; the whirlwind band covers its column; the comets' strips
// as the display list holds them; the energy ball's glow pulls the captured
// frame toward its centre.
#include <gtest/gtest.h>

#include <cmath>

#include "CapturedBoard.h"
#include "ParticleFixture.h"
#include "core/Random.h"
#include "tests/common/KnownRandom.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgTestFrame.h"

namespace {

using ptest::Checker;

constexpr uint32_t kGrey = 0xFF606060;

class KindPictures : public ptest::FrameCameraEye<ptest::Particles> {
 protected:
  void SetUp() override {
    FrameCameraEye::SetUp();
    random.Seed();
  }
  void TearDown() override { ptest::Particles::TearDown(); }
  bool Lit(int x, int y) { return (getest::Pixel(x, y) & 0xFF) > 0x60 + 24; }
  // Columns x0 <= x < x1 along a row: how many are lit within `band` rows of
  // it; every one is checked dark `off` rows above and below.
  struct RowProbe {
    int lit = 0, columns = 0;
  };
  RowProbe LitAlongRow(int x0, int x1, int row, int band, int off) {
    RowProbe probe;
    for (int x = x0; x < x1; ++x, ++probe.columns) {
      bool any = false;
      for (int y = row - band; y <= row + band; ++y) any = any || Lit(x, y);
      probe.lit += any;
      EXPECT_FALSE(Lit(x, row - off)) << x;
      EXPECT_FALSE(Lit(x, row + off)) << x;
    }
    return probe;
  }
  // The strips of one particle of the kind drawn after `updates` updates, the
  // point it follows moved `step` along x before each.
  std::vector<uint32_t> StripsDrawn(uint8_t kind, int32_t updates, float step);
  testutil::KnownRandom random;
};

TEST_F(KindPictures, ALightningArcLightsItsSegmentWithinItsStripOnly) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("inazu", 16, 16, ptest::WhiteThenGreen);
  VtgVector end{20, 0, 100, 1};
  const VtgVector start{-20, 0, 100, 1};
  CTParticle* arc = mng->CreateFollowing(50, 0, &start, &end);
  ASSERT_NE(arc, nullptr);
  arc->m_pOwner = nullptr;
  mng->Update();
  arc->m_vColor.w = 1.0f;
  mng->Draw3D(frame.packet, 0);
  frame.Render(kGrey);
  float x0, y0, x1, y1, wx, wy;
  ASSERT_TRUE(frame.WorldToPixel(start, &x0, &y0));
  ASSERT_TRUE(frame.WorldToPixel(end, &x1, &y1));
  // Half the strip's width (1.5) well exceeded: 8 units off the line.
  ASSERT_TRUE(frame.WorldToPixel({0, 8, 100, 1}, &wx, &wy));
  const int row = int(y0), off = int(std::fabs(wy - y0));
  ASSERT_GT(off, 6);
  const RowProbe probe = LitAlongRow(int(x0 + (x1 - x0) * 0.2f), int(x0 + (x1 - x0) * 0.8f) + 1, row, 2, off);
  EXPECT_GT(probe.lit, probe.columns * 3 / 4) << "the arc's points wander in x and z, never off the row";
  // Across the strip both halves of its picture: its texels, not a white draw.
  const ptest::Tones tones = ptest::ProbeTones(int(x0), row - 3, int(x1), row + 4);
  EXPECT_GT(tones.white, 0);
  EXPECT_GT(tones.green, 0);
  // Beyond both ends, and far above and below, the background.
  for (const auto& at : {std::pair{int(x0) - 40, row}, std::pair{int(x1) + 40, row}, std::pair{240, 20},
                         std::pair{240, 250}})
    EXPECT_EQ(getest::Pixel(at.first, at.second) & 0xFFFFFF, kGrey & 0xFFFFFF) << at.first << "," << at.second;
}

TEST_F(KindPictures, TheWhirlwindBandCoversItsColumn) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("tatumaki", 16, 16);
  const VtgVector base{0, 30, 150, 1};
  CTParticle* p = mng->Create(37, 0, &base, 0);
  ASSERT_NE(p, nullptr);
  p->m_vColor.w = 1.0f;
  mng->Update();
  mng->Draw3D(frame.packet, 0);
  frame.Render(kGrey);
  // At scale 20 the band rises about 68 units; its radius stays within 19.
  float bx, by, tx, ty, sx, sy;
  ASSERT_TRUE(frame.WorldToPixel(base, &bx, &by));
  ASSERT_TRUE(frame.WorldToPixel({0, 30 - 40, 150, 1}, &tx, &ty));
  ASSERT_TRUE(frame.WorldToPixel({40, 30, 150, 1}, &sx, &sy));
  const int reach = int(sx - bx);
  int litRows = 0, rows = 0;
  for (int y = int(ty); y < int(by) - 2; ++y, ++rows) {
    bool any = false;
    for (int x = int(bx) - reach / 2; x <= int(bx) + reach / 2; ++x) any = any || Lit(x, y);
    litRows += any;
  }
  EXPECT_GT(litRows, rows * 3 / 4);
  for (int y = int(ty); y < int(by); y += 4) {
    EXPECT_FALSE(Lit(int(bx) - 2 * reach, y)) << y;
    EXPECT_FALSE(Lit(int(bx) + 2 * reach, y)) << y;
  }
}

}  // namespace

namespace {

// The strips a pass wrote: the vertex count of each triangle-strip command.
std::vector<uint32_t> StripCounts(drawtest::Frame& frame) {
  VtgContext__EndFrame(frame.ctx);
  std::vector<uint32_t> counts;
  for (uint32_t w : FlattenList(VtgContext__GetFrameList(frame.ctx)).words)
    if ((w & 0xFFFF0000u) == 0x04040000u) counts.push_back(w & 0xFFFF);
  return counts;
}

std::vector<uint32_t> KindPictures::StripsDrawn(uint8_t kind, int32_t updates, float step) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("plight", 16, 16);
  VtgVector followed{0, 0, 100, 1};
  if (!mng->CreateFollowing(kind, 0, &followed, &followed)) {
    ADD_FAILURE() << "kind " << int(kind) << " was not created";
    return {};
  }
  for (int32_t i = 0; i < updates; ++i) followed.x += step, mng->Update();
  mng->Draw3D(frame.packet, 0);
  return StripCounts(frame);
}

TEST_F(KindPictures, TheSpiralCometsSecondStripIsOnePairShort) {
  // The comet's own billboard first, then its two strips.
  EXPECT_EQ(StripsDrawn(32, 20, 0.0f), (std::vector<uint32_t>{4, 126, 124}));
}

TEST_F(KindPictures, TheGlowRibbonIsFourStripsOfSixteen) {
  EXPECT_EQ(StripsDrawn(34, 8, 2.0f), (std::vector<uint32_t>{4, 16, 16, 16, 16})) << "the billboard, then the ribbon";
}

}  // namespace

namespace {

TEST_F(KindPictures, TheSparkCometsRibbonFollowsItsProjectedPath) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("plight", 16, 16, ptest::WhiteThenGreen);
  // The head runs left to right along the centre row, 3 units a frame.
  VtgVector head{-12, 0, 100, 1};
  CTParticle* p = mng->CreateFollowing(34, 0, &head, &head);
  ASSERT_NE(p, nullptr);
  for (int32_t i = 0; i < 8; ++i) head.x += 3.0f, mng->Update();
  p->m_nPhase = 10;  // no sparks in the picture
  mng->Draw3D(frame.packet, 0);
  frame.Render(kGrey);
  float hx, hy, tx, ty, ax, ay, bx, by;
  ASSERT_TRUE(frame.WorldToPixel(head, &hx, &hy));
  // The head's own billboard covers a few units about it.
  ASSERT_TRUE(frame.WorldToPixel({head.x - 5.0f, 0, 100, 1}, &bx, &by));
  ASSERT_TRUE(frame.WorldToPixel({head.x - 18.0f, 0, 100, 1}, &tx, &ty));
  ASSERT_TRUE(frame.WorldToPixel({0, 6, 100, 1}, &ax, &ay));
  const int row = int(hy), off = int(std::fabs(ay - hy));
  const RowProbe probe = LitAlongRow(int(tx) + 2, int(bx), row, 1, off);
  EXPECT_GT(probe.lit, probe.columns * 3 / 4) << "lit behind the head, along its path";
  // The billboard shows its whole picture: the white texels left of the
  // head, the green right of it.
  float lx, ly, rx, ry;
  ASSERT_TRUE(frame.WorldToPixel({head.x - 1.0f, 0, 100, 1}, &lx, &ly));
  ASSERT_TRUE(frame.WorldToPixel({head.x + 1.0f, 0, 100, 1}, &rx, &ry));
  EXPECT_EQ(ptest::ProbeTones(int(lx), row, int(lx) + 1, row + 1).white, 1);
  EXPECT_EQ(ptest::ProbeTones(int(rx), row, int(rx) + 1, row + 1).green, 1);
  EXPECT_FALSE(Lit(int(hx) + 30, row)) << "nothing ahead of the head";
}

TEST_F(KindPictures, TheEnergyBallsGlowPullsTheCapturedSquaresTowardItsCentre) {
  ASSERT_GT(CMGimMemMngPsp::GetScratchLines(), 0);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("tama", 16, 16);
  // Straight ahead, far enough for a glow over 100 pixels wide.
  const VtgVector at{0, 0, 20000, 1};
  CTParticle* ball = mng->Create(43, 0, &at, 0);
  ASSERT_NE(ball, nullptr);
  mng->Update();
  mng->Update();
  ball->m_nFlags |= PF_CUSTOMDRAW;
  ball->m_vColor.w = 1.0f;
  mng->Draw3DPass2(frame.packet);
  ASSERT_EQ(world.grabs, 1) << "its draw asks for the frame";
  const float width = ball->m_vRotation.w;
  ASSERT_GT(width, 100.0f);
  ptest::RenderOverCapturedBoard(frame);
  // Inside 30 pixels the grid is opaque and a pixel shows the board where
  // its weight pulls it: w = 0.9 (0.92 width - 2 d) percent of the way in.
  const float cx = 240, cy = 136;
  int32_t checked = 0, pulled = 0, inPlace = 0;
  for (int y = 106; y <= 166; ++y)
    for (int x = 210; x <= 270; ++x) {
      const float dx = float(x) - cx, dy = float(y) - cy, d = std::hypot(dx, dy);
      if (d < 6.0f || d > 30.0f) continue;
      const float k = 1.0f - 0.9f * (width * 0.92f - 2.0f * d) / 100.0f;
      const float px = cx + dx * k, py = cy + dy * k;
      // Clear of the board's edges at both places, so rounding cannot decide.
      auto clear = [](float v, float c) { return std::fabs(std::remainder(v - c, 16.0f)) > 3.0f; };
      if (!clear(px, cx) || !clear(py, cy) || !clear(float(x), cx) || !clear(float(y), cy)) continue;
      ++checked;
      const bool white = (getest::Pixel(x, y) & 0xFF) > 0x80;
      pulled += white == ((Checker(int(px), int(py)) & 0xFF) != 0);
      inPlace += white == ((Checker(x, y) & 0xFF) != 0);
    }
  ASSERT_GT(checked, 200);
  EXPECT_GT(pulled, checked * 95 / 100) << "the pulled board";
  EXPECT_LT(inPlace, checked * 3 / 4) << "not the board as it lay";
  // Green is the colour's 0.4 of the board inside; beyond the grid the board.
  EXPECT_LT(getest::Pixel(int(cx) + 2, int(cy) + 2) >> 8 & 0xFF, 0x80u);
  EXPECT_EQ(getest::Pixel(int(cx) + 70, int(cy)) & 0xFFFFFF, Checker(int(cx) + 70, int(cy)) & 0xFFFFFF);
}

}  // namespace
