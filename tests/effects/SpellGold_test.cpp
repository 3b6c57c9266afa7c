// The gold spell: its timeline, and the spiral strips it grows and fades.
#include "core/Random.h"
#include "effects/spells/CTEffectMagicGold.h"
#include "effects/spells/CTSpiralStrip.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/SpellFixture.h"

namespace {

using stest::Spells;

TEST_F(Spells, GoldLevelsPlayTheirTimelines) {
  struct Case {
    int32_t kind;
    std::vector<std::pair<int, std::string>> creates;
    int notify, end;
  };
  const Case cases[] = {
      {43, {{40, "create 193"}, {60, "create 194"}}, 60, 90},
      {44, {{30, "create 188"}, {75, "create 194"}}, 75, 120},
      {45, {{30, "create 187"}, {100, "create 192"}}, 100, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Restart();
    auto* gold = static_cast<CTEffectMagicGold*>(Cast(c.kind));
    EXPECT_TRUE(Frames("pause").empty());  // the gold spell holds no pause of its own
    EXPECT_EQ(mng->GetPause(), 2);
    bool anyStrip = false;
    // Runs one frame at a time because the strip can be looked at only while the spell exists. The
    // second test of spell is needed since Run may have just ended it.
    for (int f = 0; f < 160 && spell; ++f) {
      Run(1);
      if (spell) anyStrip |= gold->Strip(0) != nullptr;
    }
    EXPECT_EQ(LinesStarting("create"), c.creates);
    EXPECT_EQ(Frames("notify"), std::vector<int>{c.notify});
    EXPECT_TRUE(HasLine(c.notify, HitNotifyLine(c.kind - 43)));
    EXPECT_EQ(endFrame, c.end);
    EXPECT_EQ(anyStrip, c.kind != 43);  // level 0 makes no strip
  }
}

TEST_F(Spells, AGoldStripGrowsFadesInAndSitsAboveTheCaster) {
  auto* gold = static_cast<CTEffectMagicGold*>(Cast(44));
  Run(31);  // frames 0..30: the strip is made on frame 30
  CTSpiralStrip* strip = gold->Strip(0);
  ASSERT_NE(strip, nullptr);
  CTSpriteParticle* s = strip->sprite;
  // The strip is placed at the caster's y of -4 plus 5. With y growing downward, that is five
  // units below the caster's origin.
  EXPECT_EQ(s->m_vPosition.y, -4.0f + 5.0f);
  EXPECT_EQ(strip->orbit, 0);
  for (int k = 1; k <= 40; ++k) {
    Run(1);
    // Scale grows by 0.5 a frame, from 100 to 120 at k = 40, while alpha gains 0.1 a frame and
    // stays at 1 from k = 10. The last frame is 30 + 40 = 70, before the pieces of frame 75.
    EXPECT_FLOAT_EQ(s->m_vScale.x, 100.0f + 0.5f * float(k));
    EXPECT_NEAR(s->m_vColor.w, 0.1f * float(std::min(k, 10)), 1e-5f);
  }
  EXPECT_EQ(s->m_nMatrixMode, 1);
  EXPECT_GT(strip->frameCount, 0u);
}

TEST_F(Spells, GoldLevel2StripIsLongAndOrbits) {
  auto* gold = static_cast<CTEffectMagicGold*>(Cast(45));
  // Ends on frame 31, one update after the strip is due.
  Run(32);
  ASSERT_NE(gold->Strip(0), nullptr);
  EXPECT_EQ(gold->Strip(0)->segments, 32u);
  EXPECT_EQ(gold->Strip(0)->orbit, 1);
  EXPECT_EQ(gold->Strip(0)->sprite->m_vPosition.w, 2.0f);
}

TEST_F(Spells, HalfTheGoldStripsTurnTheOtherWayByTheDraw) {
  SeedRandom();
  int reversed = 0;
  for (int i = 0; i < 40; ++i) {
    Restart();
    auto* gold = static_cast<CTEffectMagicGold*>(Cast(44));
    // Stops on frame 29, so that the very next update is the one that makes the strip.
    Run(30);
    // Draws the number the spell is about to draw, then puts the generator back so that the spell
    // gets the same one. This holds only while the direction is the first draw of frame 30; a new
    // draw ahead of it would break the prediction.
    const RandomState before = SaveRandomState();
    const bool want = GetRandom(100) >= 50;
    RestoreRandomState(before);
    Run(1);
    ASSERT_NE(gold->Strip(0), nullptr);
    EXPECT_EQ(gold->Strip(0)->reverse != 0, want);
    reversed += want;
    GetRandom(0);
  }
  // Wide limits for 40 casts: they catch a direction that hardly varies without demanding an even
  // split.
  EXPECT_GT(reversed, 5);
  EXPECT_LT(reversed, 35);
}

TEST_F(Spells, DeletingAGoldSpellKillsItsStripSprite) {
  auto* gold = static_cast<CTEffectMagicGold*>(Cast(45));
  Run(40);
  // Kept before the stop, because the strip can no longer be reached through the spell once that
  // is deleted.
  CTSpriteParticle* s = gold->Strip(0)->sprite;
  mng->StopSpellEffects();
  // Run() is avoided here because it would also step the particle manager before the flags are
  // read.
  mng->Update();  // the sprite is the particle manager's until its next step
  EXPECT_EQ(spell, nullptr);
  EXPECT_EQ(s->m_nFlags, 0u);
  particles->Update();
}

}  // namespace
