// The actors' health bar: the numbers it keeps, when it hides, and the bar
// and its frame on screen.
#include <gtest/gtest.h>

#include "ParticleFixture.h"
#include "core/CMSystemConfig.h"
#include "particles/ParticleHpGauge.h"
#include "rules/CTCharStatus.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace {

class HpGauge : public ptest::Particles {
 protected:
  // Option B lives in the shared system config, so its old value is kept here and put back in
  // TearDown; otherwise it would leak into other tests.
  void SetUp() override {
    ptest::Particles::SetUp();
    keptOptionB = GetSystemConfig()->GetOptionB();
    GetSystemConfig()->SetOptionB(1);
    status.maxHp = 500;
    status.hp = 500;
  }
  void TearDown() override {
    GetSystemConfig()->SetOptionB(keptOptionB);
    ptest::Particles::TearDown();
  }

  // A gauge over `followed` in a manager of its own; the gauge shows the
  // screen point (x, y) of the followed point less its lift, depth z - 3.7.
  CTParticle* Gauge() {
    CMParticleMngImp* mng = Make();
    CTParticle* p = mng->CreateFollowing(97, 0, &followed, &followed);
    // The gauge gets pointers into the fixture, so a test changes fade, status or followed and the
    // next update sees it. TearDown destroys the manager while these members still exist.
    p->m_pAlphaSource = &fade;
    p->m_pOwner = &status;
    return p;
  }
  // Updates whichever manager is current, so Gauge must have been called first.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) CMParticleMngImp::Instance()->Update();
  }
  // The gauge keeps its numbers in m_vOffset: the maximum in x, the HP shown before a hit in z and
  // the current HP in w.
  static float Max(CTParticle* p) { return p->m_vOffset.x; }
  static float Shown(CTParticle* p) { return p->m_vOffset.z; }
  static float Current(CTParticle* p) { return p->m_vOffset.w; }

  CTCharStatus status{2, 0};
  // The gauge's lift is 18, so this y puts it at screen y 0.
  VtgVector followed{0, 18, 100, 1};
  float fade = 1.0f;
  bool keptOptionB = true;
};

TEST_F(HpGauge, AHitFlashesFor25FramesAndASecondHitKeepsTheOlderShownHp) {
  CTParticle* p = Gauge();
  Frames(1);
  EXPECT_EQ(Max(p), 500.0f);
  EXPECT_EQ(Current(p), 500.0f);
  status.hp = 400;
  Frames(1);
  EXPECT_EQ(Current(p), 400.0f);
  EXPECT_EQ(Shown(p), 500.0f);
  Frames(10);
  status.hp = 300;
  Frames(1);
  // m_fWork loses 0.04 a frame. It was down to about 0.56 when the second hit set it back to 1.0,
  // and the same update took the first step off.
  EXPECT_FLOAT_EQ(p->m_fWork, 0.96f) << "restarted at 1.0";
  EXPECT_EQ(Shown(p), 500.0f) << "still the HP before the first hit";
  // The count starts at 1 for the update that saw the hit; 25 steps of 0.04 use up the 1.0. The
  // bound of 100 makes a gauge that never catches up fail instead of looping forever.
  int frames = 1;
  while (Shown(p) != 300.0f && frames < 100) Frames(1), ++frames;
  EXPECT_EQ(frames, 25);
}

TEST_F(HpGauge, HealingAboveTheMaximumRaisesIt) {
  CTParticle* p = Gauge();
  Frames(1);
  status.hp = 650;
  Frames(1);
  // status.maxHp is still 500: the gauge raises its own maximum from the HP alone, and a gain
  // starts no flash.
  EXPECT_EQ(Max(p), 650.0f);
  EXPECT_EQ(Current(p), 650.0f);
  EXPECT_EQ(Shown(p), 650.0f);
  EXPECT_EQ(p->m_fWork, 0.0f);
}

TEST_F(HpGauge, ItHidesWithoutOptionBOrOffScreenAndKeepsItsNumbers) {
  // Each row breaks one condition: the near one has depth 36.6 - 3.7 = 32.9, and the low one has
  // screen y 291 - 18 = 273.
  struct Case {
    const char* name;
    bool optionB;
    VtgVector followed;
  } cases[] = {
      {"option B off", false, {0, 18, 100, 1}},
      {"too near", true, {0, 18, 36.6f, 1}},
      {"beyond 360 pixels", true, {361, 18, 100, 1}},
      {"beyond 272 pixels", true, {0, 18 + 273, 100, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    followed = {0, 18, 100, 1};
    // The row before left the HP at 100.
    status.hp = 500;
    CTParticle* p = Gauge();
    Frames(10);
    ASSERT_NE(p->m_nFlags & PF_VISIBLE, 0u);
    // After 10 frames the fade is only about 0.2 and still rising, so three more steps while
    // hidden would show as 0.26.
    const float a = p->m_vRotation.w;
    GetSystemConfig()->SetOptionB(c.optionB);
    followed = c.followed;
    status.hp = 100;
    Frames(3);
    EXPECT_EQ(p->m_nFlags & PF_VISIBLE, 0u);
    EXPECT_EQ(Current(p), 500.0f);
    EXPECT_EQ(p->m_vRotation.w, a) << "the fade waits too";
    GetSystemConfig()->SetOptionB(1);
    followed = {0, 18, 100, 1};
    Frames(1);
    EXPECT_NE(p->m_nFlags & PF_VISIBLE, 0u);
    EXPECT_EQ(Current(p), 100.0f);
    CMParticleMng::Destroy();
  }
}

TEST_F(HpGauge, ItFadesInAndOutWithTheActorsHp) {
  CTParticle* p = Gauge();
  fade = 0.5f;
  Frames(10);
  // The fade moves 0.02 a frame: 10 frames give 0.2, and the actor's 0.5 halves that in the
  // colour.
  EXPECT_NEAR(p->m_vRotation.w, 0.2f, 1e-5f);
  EXPECT_NEAR(p->m_vColor.w, 0.1f, 1e-5f) << "times the actor's fade";
  status.hp = 0;
  // Ten frames would bring 0.2 down to 0; the other ten check that it stops there.
  Frames(20);
  EXPECT_EQ(p->m_vRotation.w, 0.0f) << "not below 0";
  status.hp = 300;
  Frames(5);
  EXPECT_NEAR(p->m_vRotation.w, 0.1f, 1e-5f);
  world.playerDown = true;
  Frames(2);
  EXPECT_NEAR(p->m_vRotation.w, 0.06f, 1e-5f) << "fading while the player is down";
}

class HpGaugePicture : public HpGauge {};

constexpr uint32_t kBack = 0xFF606060;

uint32_t Rgb(int x, int y) { return getest::Pixel(x, y) & 0xFFFFFF; }

TEST_F(HpGaugePicture, TheBarsWidthAndColourFollowTheMaximum) {
  // 500 and 501 lie on either side of the change: up to 500 a point of HP is half a pixel wide,
  // above it a tenth.
  struct Case {
    uint16_t maxHp;
    int width, halfHeight;
    uint32_t channel;  // the fill's channel shift: blue 16, green 8
  } cases[] = {{500, 250, 2, 16}, {501, 50, 4, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxHp);
    status.maxHp = c.maxHp;
    status.hp = c.maxHp;
    getest::Guest mem;
    drawtest::Frame frame{mem};
    CTParticle* p = Gauge();
    // At 0.02 a frame the fade needs 50 frames to reach 1.0, so the bar is at full strength when
    // its pixels are read.
    Frames(60);
    ASSERT_NE(p->m_nFlags & PF_VISIBLE, 0u);
    CMParticleMngImp::Instance()->Draw3DPass1(frame.packet);
    frame.Render(kBack);
    // The bar runs from 240 - w/2 to 240 + w/2 on row 136.
    const int x0 = 240 - c.width / 2;
    for (int x : {x0 + 1, 240, x0 + c.width - 2}) {
      const uint32_t px = Rgb(x, 136);
      EXPECT_GT((px >> c.channel) & 0xFF, 0x90u) << x;
      // The background's red is 0x60, so a value this low shows that the bar covers it rather than
      // tinting it.
      EXPECT_LT(px & 0xFF, 0x20u) << "no red, " << x;
    }
    for (int y : {136 - c.halfHeight + 1, 136 + c.halfHeight - 1})
      EXPECT_GT((Rgb(240, y) >> c.channel) & 0xFF, 0x90u) << "filled to its height, row " << y;
    EXPECT_EQ(Rgb(x0 + c.width + 3, 136), kBack & 0xFFFFFF) << "just beyond the frame";
    EXPECT_EQ(Rgb(240, 136 + c.halfHeight + 3), kBack & 0xFFFFFF) << "just below it";
    // The frame's top edge glows brightest in its middle.
    const uint32_t middle = Rgb(240, 136 - c.halfHeight), end = Rgb(x0 + 1, 136 - c.halfHeight);
    // Red is compared because the fill has almost none, so it cannot hide the difference.
    EXPECT_GT(middle & 0xFF, end & 0xFF);
    CMParticleMng::Destroy();
  }
}

TEST_F(HpGaugePicture, AfterAHitTheLostPartFlashesRed) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CTParticle* p = Gauge();
  Frames(60);
  status.hp = 300;
  // Just one frame, since the flash weakens with each update; m_fWork is still about 0.96 when
  // drawn.
  Frames(1);
  ASSERT_GT(p->m_fWork, 0.9f);
  CMParticleMngImp::Instance()->Draw3DPass1(frame.packet);
  frame.Render(kBack);
  // 300 of 500 at half a pixel each: blue to 240 + 25, red from there to 240 + 125.
  const uint32_t blue = Rgb(200, 136), red = Rgb(300, 136);
  EXPECT_GT((blue >> 16) & 0xFF, 0x90u);
  EXPECT_GT(red & 0xFF, 0x90u);
  EXPECT_LT((red >> 16) & 0xFF, 0x20u);
}

}  // namespace
