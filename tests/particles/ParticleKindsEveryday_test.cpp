// The everyday kinds' lifetimes and the ground shadow on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "ParticleFixture.h"
#include "core/Random.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace {

using Kinds = ptest::Particles;

// Per-frame calls until the particle ends; -1 when it outlives `limit`.
int32_t Lifetime(CMParticleMngImp* mng, CTParticle* p, int32_t limit, const std::function<void(int32_t)>& each = {}) {
  for (int32_t call = 1; call <= limit; ++call) {
    mng->Update();
    if (each) each(call);
    if (!p->IsAlive()) return call;
  }
  return -1;
}

TEST_F(Kinds, LifetimesOfTheFlashesSparksAndDigits) {
  struct Case {
    const char* name;
    uint8_t kind;
    std::function<void(CTParticle*)> setup;
    int32_t lives;
  } cases[] = {
      {"kind 8 flash", 8, nullptr, 4},
      {"kind 13 flash", 13, nullptr, 7},
      {"kind 14 flash", 14, nullptr, 9},
      {"kind 2 in double steps", 2, nullptr, 10},
      // Four bounces, then 51 frames of fading.
      {"kind 5 digit", 5, nullptr, -2},
      {"kind 5 digit held", 5, [](CTParticle* p) { p->m_nFlags |= 0x4000; }, -1},
      // The counter reaches 10 in the 3rd frame, then 7 frames of fading.
      {"kind 9 from counter 7", 9, [](CTParticle* p) { p->m_nCount = 7; }, 9},
      {"kind 9 from counter 0", 9, [](CTParticle* p) { p->m_nCount = 0; }, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RandomState before = SaveRandomState();
    CMParticleMngImp* mng = Make();
    const VtgVector at{0, 0, 50, 1};
    CTParticle* p = mng->Create(c.kind, 0, &at, 0);
    ASSERT_NE(p, nullptr);
    if (c.setup) c.setup(p);
    if (c.lives == -2) {
      int32_t bounces = 0, fourth = 0;
      float last = 0.0f;
      const int32_t lived = Lifetime(mng, p, 400, [&](int32_t call) {
        if (p->m_vVelocity.w != last) last = p->m_vVelocity.w, ++bounces, fourth = call;
      });
      EXPECT_EQ(bounces, 4);
      EXPECT_EQ(lived - fourth, 51);
    } else {
      EXPECT_EQ(Lifetime(mng, p, 400), c.lives);
    }
    CMParticleMng::Destroy();
    RestoreRandomState(before);
  }
}

TEST_F(Kinds, AShadowHidesWithoutPlacementOrGroundButKeepsFollowing) {
  CMParticleMngImp* mng = Make();
  VtgVector followed{5, -3, 40, 0};
  CTParticle* p = mng->CreateFollowing(4, 1, nullptr, &followed);
  ASSERT_NE(p, nullptr);
  mng->Update();
  EXPECT_EQ(p->m_nFlags & PF_VISIBLE, 0u) << "no placement asked";
  followed.x = 9;
  p->m_nFlags |= 0x4000;
  world.floorY = 2.0f;
  mng->Update();
  EXPECT_NE(p->m_nFlags & PF_VISIBLE, 0u);
  EXPECT_FLOAT_EQ(p->m_vPosition.x, 9.0f);
  EXPECT_FLOAT_EQ(p->m_vPosition.y, 1.6f) << "just above the ground";
  world.ground = false;
  followed.z = 60;
  mng->Update();
  EXPECT_EQ(p->m_nFlags & PF_VISIBLE, 0u) << "no ground below";
  EXPECT_FLOAT_EQ(p->m_vPosition.z, 60.0f);
  EXPECT_TRUE(p->IsAlive());
}

}  // namespace

namespace {

using KindsPicture = ptest::FrameCameraEye<Kinds>;

// The shadow lies flat on the ground under the followed point: a band across
// the point's spot, nothing beside or beyond it.
TEST_F(KindsPicture, AGroundShadowDarkensTheGroundUnderItsPointOnly) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  VtgVector followed{0, 10, 60, 0};
  CTParticle* p = mng->CreateFollowing(4, 1, nullptr, &followed);
  ASSERT_NE(p, nullptr);
  p->m_nFlags |= 0x4000 | PF_UNTEXTURED;
  world.floorY = 10.0f;
  mng->Update();
  ASSERT_NE(p->m_nFlags & PF_VISIBLE, 0u);
  mng->Draw3D(frame.packet, 0);  // another pass: nothing
  mng->Draw3DPass1(frame.packet);
  frame.Render(0xFF808080);
  const auto at = [&](VtgVector v) {
    float x = 0, y = 0;
    EXPECT_TRUE(frame.WorldToPixel(v, &x, &y));
    return getest::Pixel(int(x), int(y)) & 0xFF;
  };
  EXPECT_LT(at({0, 9.6f, 60, 1}), 0x60u) << "under the point";
  EXPECT_LT(at({3, 9.6f, 62, 1}), 0x60u) << "within its 8-unit square";
  EXPECT_EQ(at({8, 9.6f, 60, 1}), 0x80u) << "beside it";
  EXPECT_EQ(at({0, 9.6f, 70, 1}), 0x80u) << "beyond it";
  EXPECT_EQ(at({0, 4.0f, 60, 1}), 0x80u) << "above the ground";
}

}  // namespace

namespace {

// On a floor rising along +z the shadow tilts with it: it darkens the slope
// under the point, and neither the slope beyond it nor the floor beside it.
TEST_F(KindsPicture, AGroundShadowLiesAlongASlopedFloor) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  // The floor: y = 10 - 0.5 (z - 60), an opaque grey quad 40 wide drawn first.
  const float k = 1.0f / std::sqrt(1.25f);
  const VtgVector along{0, -0.5f * k, k, 0}, normal{0, -k, -0.5f * k, 0};
  CTParticle* floor = mng->CreateBlank();
  floor->m_nFlags = PF_ALIVE | PF_VISIBLE | PF_UNTEXTURED | PF_OWNBASIS | PF_NOCULL | 0x10 | 0x60;
  floor->m_vPosition = {0, 10, 60, 1};
  floor->m_vColor = {0.5f, 0.5f, 0.5f, 1};
  VtgMatrix basis;
  basis.col[0] = {40, 0, 0, 0};
  basis.col[1] = {along.x * 40, along.y * 40, along.z * 40, 0};
  basis.col[2] = normal;
  basis.col[3] = floor->m_vPosition;
  std::memcpy(floor->m_aWork, &basis, sizeof basis);
  VtgVector followed{0, 10, 60, 0};
  CTParticle* p = mng->CreateFollowing(4, 1, nullptr, &followed);
  p->m_nFlags |= 0x4000 | PF_UNTEXTURED;
  world.floorY = 10.0f;
  world.floorNormal = normal;
  mng->Update();
  ASSERT_NE(p->m_nFlags & PF_VISIBLE, 0u);
  mng->Draw3D(frame.packet, 0);
  mng->Draw3DPass1(frame.packet);
  frame.Render(0xFF202020);
  const auto on = [&](float x, float z) {
    float px = 0, py = 0;
    EXPECT_TRUE(frame.WorldToPixel({x, 10.0f - 0.5f * (z - 60.0f), z, 1}, &px, &py));
    return getest::Pixel(int(px), int(py)) & 0xFF;
  };
  // The shadow stands 0.4 off the floor, so from the eye it lands a little
  // up the slope from the point.
  EXPECT_LT(on(0, 60), 0x50u) << "under the point";
  EXPECT_LT(on(0, 63), 0x50u) << "up the slope, within the shadow";
  EXPECT_LT(on(-3, 59), 0x50u) << "across and down the slope, within the shadow";
  EXPECT_EQ(on(0, 68), 0x7Fu) << "further up the slope";
  EXPECT_EQ(on(0, 53), 0x7Fu) << "further down the slope";
  EXPECT_EQ(on(7, 60), 0x7Fu) << "beside it";
  EXPECT_EQ(on(-7, 62), 0x7Fu) << "beside it, the other way";
}

}  // namespace

