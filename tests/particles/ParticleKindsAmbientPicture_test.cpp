// The ambient kinds on screen: a ripple lying on the floor, a dust crown and
// the shadow plane multiplying the floor by its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CapturedBoard.h"
#include "ParticleFixture.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMRenderHelper.h"
#include "particles/ScreenGrab.h"
#include "core/Random.h"
#include "math/CTPointChain.h"
#include "particles/ParticleSpawn.h"
#include "platform/GuestMemory.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace {

// The frame camera's eye is the manager's; the clear colour is the floor
// (and the heat haze's screen, a checkerboard).
using AmbientPicture = ptest::FrameCameraEye<ptest::Particles>;

constexpr uint32_t kFloor = 0xFF606060;

uint32_t Rgb(int x, int y) { return getest::Pixel(x, y) & 0xFFFFFF; }

// Drawn untextured, the ripple's square shows where it lies: flat on the
// floor around its point, foreshortened along the view.
TEST_F(AmbientPicture, ARippleLiesFlatOnTheFloorAroundItsPoint) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  world.floorY = 10.0f, world.hasWater = false;
  const VtgVector at{0, 5, 60, 1};
  CTParticle* p = SpawnParticle(22, 22, &at);
  ASSERT_TRUE(p->IsAlive());
  ASSERT_FLOAT_EQ(p->m_vPosition.y, 9.6f);
  p->m_vScale = {20, 20, 20, 0};  // 10 units out from the point, no growth
  p->m_vColor = {0.5f, 0.5f, 0.5f, 1};
  p->m_nFlags |= PF_UNTEXTURED;
  mng->Draw3D(frame.packet, 0);
  frame.Render(kFloor);
  const auto onFloor = [&](float x, float z) {
    float px = 0, py = 0;
    EXPECT_TRUE(frame.WorldToPixel({x, 9.6f, z, 1}, &px, &py));
    return Rgb(int(px), int(py));
  };
  for (const auto& [x, z] : {std::pair{0.0f, 60.0f}, std::pair{8.5f, 60.0f}, std::pair{-8.5f, 60.0f},
                             std::pair{0.0f, 68.5f}, std::pair{0.0f, 51.5f}})
    EXPECT_GT(onFloor(x, z) & 0xFF, 0x60u + 0x60u) << x << "," << z;
  for (const auto& [x, z] : {std::pair{12.0f, 60.0f}, std::pair{-12.0f, 60.0f}, std::pair{0.0f, 73.0f},
                             std::pair{0.0f, 47.0f}})
    EXPECT_EQ(onFloor(x, z), kFloor & 0xFFFFFF) << x << "," << z;
  // A square stood up would cover the point 8 units above the floor.
  float px = 0, py = 0;
  ASSERT_TRUE(frame.WorldToPixel({0, 1.6f, 60, 1}, &px, &py));
  EXPECT_EQ(Rgb(int(px), int(py)), kFloor & 0xFFFFFF);
}

TEST_F(AmbientPicture, ADustCrownCoversTheRegionOfItsBands) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("sibuki01", 32, 32, ptest::WhiteThenGreen, 36);
  const VtgVector at{0, 5, 60, 1};
  CTParticle* p = SpawnParticle(39, 36, &at);
  p->m_vScale = {2, 2, 2, 1};
  for (int32_t i = 0; i < 3; ++i) mng->Update();
  ASSERT_TRUE(p->IsAlive());
  ASSERT_NE(p->m_pTrail, nullptr);
  // The screen box of every band vertex.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int32_t s = 0; s < 8; ++s)
    for (int32_t j = 0; j <= 12; ++j) {
      const VtgVector& a = p->m_pTrail->positions[s];
      const float t = 2.0f * 3.14159265f * float(j) / 12.0f - 3.14159265f;
      const VtgVector w{p->m_vPosition.x + 2.0f * (a.x * std::cos(t) - a.z * std::sin(t)),
                        p->m_vPosition.y + 2.0f * a.y,
                        p->m_vPosition.z + 2.0f * (a.x * std::sin(t) + a.z * std::cos(t)), 1.0f};
      float px = 0, py = 0;
      ASSERT_TRUE(frame.WorldToPixel(w, &px, &py));
      x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
    }
  ASSERT_GT(x1 - x0, 20.0f);
  mng->Draw3D(frame.packet, 0);
  frame.Render(kFloor);
  int32_t lit = 0, stray = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      const bool changed = Rgb(x, y) != (kFloor & 0xFFFFFF);
      const bool inside = x >= x0 - 2 && x <= x1 + 2 && y >= y0 - 2 && y <= y1 + 2;
      lit += changed && inside;
      stray += changed && !inside;
    }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(lit, int32_t((x1 - x0) * (y1 - y0) / 8.0f)) << "the bands fill a good part of their box";
  // The bands show both parts of their picture.
  const ptest::Tones tones = ptest::ProbeTones(int(x0), int(y0), int(x1) + 1, int(y1) + 1);
  EXPECT_GT(tones.white, 0);
  EXPECT_GT(tones.green, 0);
}

TEST_F(AmbientPicture, TheShadowPlaneMultipliesTheFloorByItsTarget) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  // The set the creator names must be loaded for the draw to run at all.
  CMParticleMngImp* mng = MakeWithPicture("kemuri2", 32, 32, nullptr, 1);
  const VtgVector at{0, 10, 150, 1};
  CTParticle* p = SpawnParticle(67, 1, &at);
  ASSERT_EQ(p->m_nDrawKind, 68);
  EXPECT_EQ(p->m_nFlags & PF_VISIBLE, 0u) << "its creator shows it";
  p->m_nFlags |= PF_VISIBLE;
  mng->Update();
  // Half grey in 5:6:5 across the whole target.
  const uint16_t half = uint16_t(16u << 11 | 32u << 5 | 16u);
  for (uint32_t i = 0; i < 128 * 128; ++i) std::memcpy(guest::VramBase() + 0x174000 + 2 * i, &half, 2);
  mng->Draw3DPass1(frame.packet);
  const uint32_t floor = 0xFF4080C0;
  frame.Render(floor);
  float cx = 0, cy = 0, ox = 0, oy = 0;
  ASSERT_TRUE(frame.WorldToPixel({0, 10, 150, 1}, &cx, &cy));
  ASSERT_TRUE(frame.WorldToPixel({0, 10, 250, 1}, &ox, &oy));
  const uint32_t in = Rgb(int(cx), int(cy));
  for (int k = 0; k < 3; ++k) {
    const int want = int((floor >> (8 * k)) & 0xFF) / 2;
    EXPECT_NEAR(int((in >> (8 * k)) & 0xFF), want, 3) << k;
  }
  EXPECT_EQ(Rgb(int(ox), int(oy)), floor & 0xFFFFFF) << "the floor beyond the square";
  float bx = 0, by = 0;
  ASSERT_TRUE(frame.WorldToPixel({70, 10, 150, 1}, &bx, &by));
  EXPECT_EQ(Rgb(int(bx), int(by)), floor & 0xFFFFFF) << "the floor beside it";
}

using ptest::Checker;

TEST_F(AmbientPicture, AHeatHazeBendsTheSquaresNearItsCentreOnly) {
  const int lines = CMGimMemMngPsp::GetScratchLines();
  ASSERT_GT(lines, 0);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = MakeWithPicture("grgus", 32, 32, nullptr, 30);
  // The test world's depth is the z: far enough for a haze of some size.
  const VtgVector at{0, 0, 20000, 1};
  CTParticle* p = SpawnParticle(84, 30, &at);
  for (int32_t i = 0; i < 12; ++i) mng->Update();
  ASSERT_TRUE(p->IsAlive());
  ScreenGrabAt centre;
  std::memcpy(&centre, p->m_aWork, sizeof centre);
  ASSERT_GT(p->m_vRotation.w, 100.0f);
  mng->Draw3DPass2(frame.packet);
  EXPECT_EQ(world.grabs, 1) << "its draw asks for the frame";
  ptest::RenderOverCapturedBoard(frame);
  int32_t bent = 0, strayed = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      const float d = std::hypot(float(x - centre.x), float(y - centre.y));
      const bool differs = (getest::Pixel(x, y) & 0xFF) != (Checker(x, y) & 0xFF);
      bent += differs && d < 30.0f;
      strayed += differs && d > 100.0f;
    }
  EXPECT_GT(bent, 50) << "edges near the centre moved";
  EXPECT_EQ(strayed, 0) << "the board far from it is as it was";
}

}  // namespace
