// The earth spell: its timelines, the shake it writes, the pillars' rise and
// the level-2 pictures' spin, shrink and fade.
#include <cmath>

#include "effects/spells/CTEffectMagicEarth.h"
#include "tests/effects/SpellFixture.h"

namespace {

using stest::Spells;

// The angle is changed in place. 7 loses one turn, -4 gains one, 1 is left alone, and 20 needs
// three turns taken off to reach about 1.15, so a single subtraction would not do.
TEST(EarthWrapAngle, BringsAnglesIntoOneTurn) {
  const struct {
    float in, out;
  } cases[] = {{7.0f, 0.716815f}, {-4.0f, 2.283185f}, {1.0f, 1.0f}, {20.0f, 20.0f - 6.0f * 3.14159265f}};
  for (const auto& c : cases) {
    float a = c.in;
    WrapAngle(&a);
    EXPECT_NEAR(a, c.out, 1e-4f) << c.in;
  }
}

TEST(EarthPillar, RisesSlowlyThenFastInItsWindow) {
  float first = 0, second = 0;
  // The step is summed over counts 0 to 9 and then 10 to 19: about 0.36 a frame at first and 3.48
  // later, 38.4 in all.
  for (uint16_t c = 0; c < 10; ++c) first += CTEffectMagicEarth::PillarStep(c, c);
  for (uint16_t c = 10; c < 20; ++c) second += CTEffectMagicEarth::PillarStep(c, c);
  EXPECT_NEAR(first, 3.6f, 1e-4f);
  EXPECT_NEAR(second, 34.8f, 1e-3f);
}

TEST_F(Spells, EarthLevelsPlayTheirTimelines) {
  const struct {
    int32_t kind;
    int notify, end;
  } cases[] = {{46, 90, 90}, {47, 110, 120}, {48, 135, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Restart();
    Cast(c.kind);
    // The fixture counts frames from 0, so this covers 0 to 29 and the spell's own frame 0 is
    // fixture frame 30. That is the 30 added to the expected frames in these tests.
    Run(30);
    EXPECT_TRUE(Frames("pause").empty());
    Run(160);
    EXPECT_EQ(Frames("pause").front(), 30);  // the 31st call starts it
    EXPECT_EQ(Frames("notify"), std::vector<int>{30 + c.notify});
    EXPECT_EQ(endFrame, 30 + c.end);
    EXPECT_TRUE(HasLine(30 + c.notify, HitNotifyLine(c.kind - 46)));
  }
}

TEST_F(Spells, EarthLevel0ShakesEveryTenFramesAndHardFrom75) {
  Cast(46);
  // Reaches the spell's frame 91, just past the calming write on 90.
  Run(31 + 91);
  ASSERT_EQ(shakeWrites.size(), 10u);  // f = 0, 10, ..., 80 and the calm-down at 90
  EXPECT_EQ(shakeWrites[0][0], 4.0f);
  // Entry k was written on frame 10 * k. Frame 75 is not a multiple of ten, so the first hard
  // shake is entry 8, on frame 80.
  EXPECT_EQ(shakeWrites[7][0], 4.0f);
  EXPECT_EQ(shakeWrites[8][0], 30.0f);
  EXPECT_EQ(shakeWrites[8][2], 2.0f);
  // The field double fills in the fourth number itself as 0; the spell passes three.
  EXPECT_EQ(shakeWrites[9], (std::array<float, 4>{1.0f, 0.0f, 0.1f, 0.0f}));
  EXPECT_TRUE(HasLine(30 + 80, "create 208"));
}

TEST_F(Spells, EarthLevel1PulsesTheShakeAndSmokesAtEachPillar) {
  Cast(47);
  Run(31 + 121);
  EXPECT_TRUE(HasLine(30 + 0, "create 208"));
  EXPECT_TRUE(HasLine(30 + 35, "create 208"));
  EXPECT_TRUE(HasLine(30 + 70, "create 208"));
  for (int k : {218, 205, 203}) EXPECT_TRUE(HasLine(30 + 101, "create " + std::to_string(k)));
  // A pulse on every twentieth frame, the calm values written on the tenth after it.
  for (const auto& l : lines) {
    // Lines from frame 120 on, where the spell ends, are left out of the pulse pattern.
    if (l.second.rfind("shake", 0) != 0 || l.first - 30 >= 120) continue;
    const int f = l.first - 30;
    // Skips the six characters of "shake " and reads the first number after them. Frame 40 must
    // give 30 and frame 50 must give 4.
    const float amp = std::stof(l.second.substr(6));
    EXPECT_EQ(amp, f % 20 == 0 ? 30.0f : 4.0f) << f;
  }
}

TEST_F(Spells, EarthLevel2PicturesSpinShrinkFadeAndStayFinite) {
  auto* earth = static_cast<CTEffectMagicEarth*>(Cast(48));
  Run(31);  // f = 0
  ASSERT_NE(earth->Sprite(0), nullptr);
  ASSERT_NE(earth->Sprite(1), nullptr);
  EXPECT_EQ(mng->GetFilterMode(), 1);
  float lastAlpha = 0;
  for (int f = 1; f <= 150; ++f) {
    Run(1);
    // The fixture clears spell when the effect ends, and earth points to that same effect, so it
    // must not be used after this.
    if (!spell) break;  // ended on f = 150
    for (int i = 0; i < 2; ++i) {
      // The pointer is fetched anew each frame because a sprite becomes null once its fade is
      // over.
      if (CTParticleBase* p = earth->Sprite(i)) {
        EXPECT_FALSE(std::isnan(p->m_vPosition.x) || std::isnan(p->m_vPosition.y) || std::isnan(p->m_vRotation.x));
        // The turn is kept within half a turn either way, however long the picture spins.
        EXPECT_LE(std::fabs(p->m_vRotation.x), 3.1416f);
      }
    }
    CTParticleBase* p0 = earth->Sprite(0);
    if (f == 29) {
      EXPECT_NEAR(p0->m_vColor.w, 0.45f, 1e-4f);
    } else if (f == 100) {
      EXPECT_EQ(p0->m_vScale.x, 0.0f);
      // Frame 100 gives the starting alpha. Each frame from 101 to 119 is then compared with the
      // one before it, so the loss of 0.03 is checked step by step.
      lastAlpha = p0->m_vColor.w;
    } else if (f > 100 && f < 120) {
      EXPECT_EQ(p0->m_vScale.x, 0.0f);  // no longer positive: only fades
      EXPECT_NEAR(p0->m_vColor.w, lastAlpha - 0.03f, 1e-5f);
      lastAlpha = p0->m_vColor.w;
    } else if (f == 120) {
      EXPECT_EQ(p0, nullptr);
    }
    if (f == 109 || f == 149) {
      EXPECT_EQ(earth->FilterTarget(), f == 109 ? 100.0f : 60.0f);
    }
  }
  EXPECT_EQ(endFrame, 30 + 150);
  // The filter mode of 1 seen at the start must be put back when the spell ends.
  EXPECT_EQ(mng->GetFilterMode(), 0);
}

}  // namespace
