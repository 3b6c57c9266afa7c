// The prayer-flag lines: how long they live, when they show and fade, and
// the strip they hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ParticleFixture.h"
#include "particles/ParticleFlagLine.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgTestFrame.h"

namespace {

using FlagLine = ptest::Particles;

// A line from `from` to `to` after `frames` updates.
CTParticle* Line(CMParticleMngImp* mng, VtgVector from, VtgVector to, int frames) {
  // The particle itself sits at to, and m_vOffset holds the other end. It is set before the first
  // update, because length and visibility depend on both ends.
  CTParticle* p = mng->Create(11, 0, &to, 0);
  p->m_vOffset = from;
  for (int i = 0; i < frames; ++i) mng->Update();
  return p;
}

// Alpha is 0.018 for each unit left before 450, counting at most 50 units: 200 from the eye gives
// 50 * 0.018 = 0.9, while 425 leaves 25 units and gives 0.45. In the row that fades, the distance
// is that of from, the nearer end.
TEST_F(FlagLine, ItsLengthItsPlaceAndItsDistanceDecideWhetherItShows) {
  // The eye is at z -100; the test world's screen is the world's x and y.
  struct Case {
    const char* name;
    VtgVector from, to;
    bool alive, visible;
    // Compared only for visible rows, so the 0 in the others is just a filler.
    float alpha;
  } cases[] = {
      {"5001 apart", {-2500.5f, 0, 200, 1}, {2500.5f, 0, 200, 1}, false, false, 0},
      {"5000 apart", {0, 0, 100, 1}, {0, 0, 5100, 1}, true, true, 0.9f},
      {"near", {-50, 0, 200, 1}, {50, 0, 200, 1}, true, true, 0.9f},
      {"425 away", {0, 0, 325, 1}, {0, 0, 340, 1}, true, true, (50.0f - 25.0f) * 0.018f},
      {"450 away", {0, 0, 350, 1}, {0, 0, 360, 1}, true, false, 0},
      {"behind the camera", {0, 0, -150, 1}, {0, 0, -160, 1}, true, false, 0},
      {"both ends off to the right", {361, 0, 100, 1}, {380, 0, 120, 1}, true, false, 0},
      {"one end on screen", {300, 0, 100, 1}, {380, 0, 120, 1}, true, true, 0.9f},
      {"below the player", {-10, 11, 100, 1}, {10, 12, 100, 1}, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMParticleMngImp* mng = Make();
    CTParticle* p = Line(mng, c.from, c.to, 3);
    EXPECT_EQ(p->IsAlive(), c.alive);
    // A line that is too long is dead after its updates, so its flags are not looked at. A hidden
    // line stays alive and only lacks PF_VISIBLE.
    if (c.alive) {
      EXPECT_EQ((p->m_nFlags & PF_VISIBLE) != 0, c.visible);
      if (c.visible) {
        EXPECT_NEAR(p->m_vColor.w, c.alpha, 1e-5f);
      }
    }
    // Each row makes its own manager, so no line of an earlier row is left in it.
    CMParticleMng::Destroy();
  }
}

TEST_F(FlagLine, TheFlagsHangFromASaggingRopeBetweenTheEnds) {
  CMParticleMngImp* mng = Make();
  const VtgVector from{-100, 0, 100, 1}, to{100, -20, 100, 1};
  CTParticle* p = Line(mng, from, to, 5);
  const float sag = p->m_vRotation.w;
  // The sag is a tenth of the distance between the ends plus 32: about 201 * 0.1 + 32 = 52.1 here.
  EXPECT_NEAR(sag, std::sqrt(200.0f * 200.0f + 400.0f) * 0.1f + 32.0f, 1e-3f);
  // Sixteen points of two vertices each: even indices lie on the rope, odd ones on the flags'
  // lower edge, so the last point is 30 and 31.
  VtgVector strip[32];
  BuildFlagLineStrip(*p, strip);
  EXPECT_NEAR(strip[0].x, from.x, 1e-4f) << "the rope starts at the other end";
  EXPECT_NEAR(strip[0].y, from.y, 1e-4f);
  EXPECT_NEAR(strip[30].x, to.x, 1e-3f) << "and ends at the particle";
  EXPECT_NEAR(strip[30].y, to.y, 1e-3f);
  for (int j = 0; j < 16; ++j) {
    const float k = float(j) / 15.0f;
    // The sine is 0 at both ends, so the sag leaves them in place. It peaks at points 7 and 8,
    // where s is about 0.81 and the rope hangs 9.7 units lower; y grows downwards.
    const float s = std::sin(float(j) * 3.14159265f / 15.0f) * sag / 64.0f;
    EXPECT_NEAR(strip[2 * j].y, from.y + (to.y - from.y) * k + 12.0f * s, 1e-3f) << "sags, point " << j;
    EXPECT_NEAR(strip[2 * j].z, 100.0f, 3.0f * s + 1e-3f) << "sways across, point " << j;
    const float drop = strip[2 * j + 1].y - strip[2 * j].y;
    EXPECT_LE(drop, 5.0f) << j;
    EXPECT_GT(drop, 3.5f) << "the flags hang about 5 below, point " << j;
  }
}

TEST_F(FlagLine, ItsDrawIsOneTexturedStripOnItsOwnSegment) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("tyoru", 32, 16);
  mng->SetCamera(frame.camera);
  CTParticle* p = Line(mng, {-50, 0, 100, 1}, {50, 0, 100, 1}, 2);
  ASSERT_NE(p->m_nFlags & PF_VISIBLE, 0u);
  const VtgVector* records = reinterpret_cast<const VtgVector*>(p->m_pBuffer);
  // Each of the 15 steps between points adds 100 * 0.002 = 0.2, so the last record ends at 3.0.
  EXPECT_FLOAT_EQ(records[31].x, 15.0f * 100.0f * 0.002f) << "the texture repeats every 500 units";
  EXPECT_EQ(records[30].y, 0.0f);
  EXPECT_EQ(records[31].y, mng->GetUScaleTable()[0]);
  mng->Draw3DPass3(frame.packet);
  EXPECT_EQ(mng->GetRebindCount(), 2u) << "the pass's page, then its own segment at its depth";
  VtgContext__EndFrame(frame.ctx);
  const std::vector<uint32_t> words = FlattenList(VtgContext__GetFrameList(frame.ctx)).words;
  EXPECT_EQ(std::count(words.begin(), words.end(), 0x04040020u), 1) << "one strip of 32";
  EXPECT_NE(std::find(words.begin(), words.end(), 0xDBFF0007u), words.end());
}

}  // namespace

namespace {

using FlagLinePicture = ptest::FrameCameraEye<FlagLine>;

TEST_F(FlagLinePicture, TheFlagsShowUnderTheRopeBetweenTheEnds) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("tyoru", 32, 16, ptest::WhiteThenGreen);
  mng->SetCamera(frame.camera);
  CTParticle* p = Line(mng, {-40, -10, 150, 1}, {40, -10, 150, 1}, 2);
  ASSERT_NE(p->m_nFlags & PF_VISIBLE, 0u);
  mng->Draw3DPass3(frame.packet);
  frame.Render(0xFF404040);
  float x, y;
  // Two units below the rope's end, where the flags hang: the flags' colour.
  ASSERT_TRUE(frame.WorldToPixel({-38, -7, 150, 1}, &x, &y));
  // The low byte is red: 0xFF in the picture's white part, 0 in its green part and 0x40 in the
  // background, so only white passes.
  EXPECT_GT(getest::Pixel(int(x), int(y)) & 0xFF, 0x80u);
  ASSERT_TRUE(frame.WorldToPixel({0, -30, 150, 1}, &x, &y));
  EXPECT_EQ(getest::Pixel(int(x), int(y)) & 0xFFFFFF, 0x404040u) << "nothing above the rope";
  // Between the ends the flags show both parts of their picture.
  float lx, ly, rx, ry;
  ASSERT_TRUE(frame.WorldToPixel({-40, -12, 150, 1}, &lx, &ly));
  ASSERT_TRUE(frame.WorldToPixel({40, 2, 150, 1}, &rx, &ry));
  // The box starts 2 units above the rope's ends. The grey background has equal channels of 0x40,
  // so it counts as neither tone.
  const ptest::Tones tones = ptest::ProbeTones(int(lx), int(ly), int(rx), int(ry));
  EXPECT_GT(tones.white, 0);
  EXPECT_GT(tones.green, 0);
}

}  // namespace
