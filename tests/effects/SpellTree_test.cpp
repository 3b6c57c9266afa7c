// The tree spell: the waiting start, the balls and their sparks, the
// strikes' lives and the level-2 cage's phases.
#include <cmath>

#include "effects/spells/CTEffectMagicTree.h"
#include "tests/effects/SpellFixture.h"

namespace {

using stest::Spells;

TEST_F(Spells, TreeLevel0BallsAreOutWhenTheLargeBallComesAndSparksLiveSixSteps) {
  auto* tree = static_cast<CTEffectMagicTree*>(Cast(40));
  Run(41);  // the 41st call starts it
  EXPECT_TRUE(HasLine(40, "create 179"));
  EXPECT_EQ(Frames("create"), std::vector<int>(5, 40));
  Run(41);  // handler frames 0..40
  EXPECT_TRUE(HasLine(81, "create 180"));
  const VtgVector& b = tree->Ball(0);
  EXPECT_NEAR(std::hypot(b.x - 10.0f, b.z - 2.0f), 0.375f * 41, 1e-3f);
  EXPECT_NEAR(std::hypot(tree->Ball(3).x - 10.0f, tree->Ball(3).z - 2.0f), 15.375f, 1e-3f);
  Run(1);  // f = 41
  EXPECT_EQ(tree->SparkCount(), 0u);
  Run(1);  // f = 42
  EXPECT_EQ(tree->SparkCount(), 5u);
  Run(4);  // f = 46: the sparks of 42 and 45
  EXPECT_EQ(tree->SparkCount(), 10u);
  Run(1);  // f = 47: those of 42 have aged six times
  EXPECT_EQ(tree->SparkCount(), 5u);
  Run(60);
  EXPECT_EQ(Frames("notify"), std::vector<int>{41 + 60});
  EXPECT_EQ(endFrame, 41 + 90);
}

TEST_F(Spells, TreeLevel1StrikesEveryTenFramesAndEachLivesForty) {
  auto* tree = static_cast<CTEffectMagicTree*>(Cast(41));
  Run(41);
  Run(40);  // f = 0..39
  ASSERT_NE(tree->Strike(0), nullptr);
  EXPECT_TRUE(tree->HasStrikeSpark(0));
  Run(1);  // f = 40: the first strike's end, the fifth strike in slot 4
  EXPECT_EQ(tree->Strike(0), nullptr);
  EXPECT_FALSE(tree->HasStrikeSpark(0));
  EXPECT_NE(tree->Strike(4), nullptr);
  Run(100);
  std::vector<int> hits;
  for (int f : {10, 20, 30, 40, 50, 60, 70, 80, 120}) hits.push_back(41 + f);
  EXPECT_EQ(Frames("notify"), hits);
  EXPECT_EQ(endFrame, 41 + 120);
  // The tint runs on every handler frame.
  EXPECT_EQ(tintWrites.size(), 121u);
}

TEST_F(Spells, TreeLevel2StrikesInACircleThenFadesTheCage) {
  auto* tree = static_cast<CTEffectMagicTree*>(Cast(42));
  Run(41);
  for (int f = 0; f <= 150 && spell; ++f) {
    Run(1);
    if (!spell) break;
    // Phase 2 comes with the first frame from 135 on that makes no strike.
    if (f == 134) {
      EXPECT_EQ(tree->Phase(), 1);
    } else if (f == 135) {
      EXPECT_EQ(tree->Phase(), 2);
    } else if (f == 30) {
      EXPECT_EQ(tree->LinkCount(), 16);
    }
  }
  // Each strike's spark comes ten frames after the strike.
  std::vector<int> strikes;
  for (const auto& l : lines) {
    if (l.second == "create 176") strikes.push_back(l.first - 41 - 10);
  }
  EXPECT_EQ(strikes, (std::vector<int>{31, 40, 49, 58, 67, 76, 85, 94}));
  EXPECT_EQ(endFrame, 41 + 150);
}

}  // namespace
