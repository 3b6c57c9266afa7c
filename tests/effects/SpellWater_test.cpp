// The water spell: its timelines, the orbs' slowing orbit, the drops' arcs
// and splashes, and the sprinkler's sweep.
#include <cmath>

#include "effects/spells/CTEffectMagicWater.h"
#include "particles/CTEffectEmitter.h"
#include "tests/effects/SpellFixture.h"

namespace {

using stest::Spells;

// The handler sees frame k on call 31 + k, Run's frame 30 + k.
constexpr int kStart = 30;

TEST_F(Spells, WaterLevelsPlayTheirTimelines) {
  const struct {
    int32_t kind;
    int notify, end;
  } cases[] = {{37, 80, 90}, {38, 90, 120}, {39, 150, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Restart();
    Cast(c.kind);
    Run(200);
    EXPECT_EQ(Frames("notify"), std::vector<int>{kStart + c.notify});
    EXPECT_EQ(endFrame, kStart + c.end);
    EXPECT_TRUE(Frames("tint").empty());  // the water spell drives no tint
    EXPECT_TRUE(HasLine(kStart, "create 198"));
  }
}

TEST_F(Spells, WaterLevel0OrbsSlowFrom16AndCrawlFrom25) {
  auto* water = static_cast<CTEffectMagicWater*>(Cast(37));
  Run(kStart + 1);
  for (int f = 1; f <= 40; ++f) {
    Run(1);
    float want = 0.15f;
    if (f >= 25) {
      want = 0.015f;
    } else if (f >= 16) {
      want = 0.15f * std::pow(0.8f, float(f - 15));
    }
    EXPECT_NEAR(water->OrbitSpeed(), want, 1e-6f) << f;
  }
}

TEST(WaterDrop, RisesThenFallsOnItsArc) {
  EXPECT_EQ(CTEffectMagicWater::DropRise(0), 0.0f);
  EXPECT_EQ(CTEffectMagicWater::DropRise(10), 0.0f);
  for (int t = 1; t < 10; ++t) EXPECT_LT(CTEffectMagicWater::DropRise(t), 0.0f) << t;  // up
  for (int t = 11; t < 20; ++t) EXPECT_GT(CTEffectMagicWater::DropRise(t), 0.0f) << t;
}

TEST_F(Spells, WaterDropsSplashBrightenFadeAndEndFifteenFramesOn) {
  spellField.ground = true;
  spellField.groundY = 0.0f;  // four units below the caster
  auto* water = static_cast<CTEffectMagicWater*>(Cast(39));
  Run(kStart + 61);  // handler frames up to 60
  EXPECT_EQ(water->DropCount(), 0);
  Run(1);  // f = 61: the first drop
  ASSERT_NE(water->Drop(0), nullptr);
  int hit = -1;
  for (int f = 62; f < 100 && hit < 0; ++f) {
    Run(1);
    if (water->DropTimer(0) >= 1000) hit = f;
  }
  ASSERT_GT(hit, 0);
  EXPECT_TRUE(HasLine(frame, "create 200"));
  std::vector<float> alphas;
  CTParticleBase* splash = water->Splash(0);
  ASSERT_NE(splash, nullptr);
  alphas.push_back(splash->m_vColor.w);
  for (int k = 1; k < 15; ++k) {
    Run(1);
    ASSERT_NE(water->Splash(0), nullptr) << k;
    alphas.push_back(water->Splash(0)->m_vColor.w);
  }
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(alphas[size_t(k)], 0.5f + 0.08f * float(k + 1), 1e-5f) << k;
  for (int k = 7; k < 15; ++k) EXPECT_NEAR(alphas[size_t(k)], alphas[size_t(k - 1)] - 0.15f, 1e-5f) << k;
  Run(1);  // fifteen frames after the hit
  EXPECT_EQ(water->Drop(0), nullptr);
  EXPECT_EQ(water->Splash(0), nullptr);
  EXPECT_LT(alphas.back(), 0.0f);
}

TEST_F(Spells, WaterSprinklerTurnsItsEmitterEveryFrame) {
  writers::EffectScriptEntry spray = Record(214);
  spray.record.header.direction[0] = 1.0f;
  spray.record.header.rate = 1.0f;
  DestroyEffectMngImp();
  Start({spray});
  Restart2();
  auto* water = static_cast<CTEffectMagicWater*>(Cast(38));
  Run(kStart + 41);  // f = 40: the sprinkler
  CTEffectEmitter* e = water->SprinklerEmitter();
  ASSERT_NE(e, nullptr);
  VtgVector last = e->m_cHeader.direction;
  for (int k = 0; k < 6; ++k) {
    Run(1);
    const VtgVector& d = e->m_cHeader.direction;
    EXPECT_FALSE(d.x == last.x && d.z == last.z) << k;
    last = d;
  }
  // Once the sprinkler effect is gone the emitter is left alone.
  Run(200);
  EXPECT_EQ(endFrame, kStart + 120);
}

}  // namespace
