// The ambient animal: startled at 16 and not beyond, not again while
// startled, and never counted as an enemy.
#include <gtest/gtest.h>

#include "EnemyWorldDouble.h"
#include "enemies/CTAnimal.h"

namespace {

using enemies::CTAnimal;

// Moves a player double towards and away from one animal and reads its state after each update.
// The world double must be bound before the animal is updated and is unbound at the end, once the
// inner block has destroyed the animal.
TEST(Animal, StartledAtSixteenOnlyWhileIdle) {
  enemies::ResetEnemyState();
  enemies_test::WorldDouble world;
  enemies_test::PointObj player;
  world.playerObject = &player;
  BindEnemyWorld(&world);
  {
    player.at = {100, 0, 0, 0};
    CTAnimal bird(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(enemies::GetEnemyState().liveCount, 0) << "no enemy";
    EXPECT_EQ(bird.Update(), 0u);
    EXPECT_EQ(bird.state, CTAnimal::kIdle);
    EXPECT_FLOAT_EQ(bird.m_fRadius, 2.0f);
    player.at = {16.01f, 0, 0, 0};
    bird.Update();
    EXPECT_EQ(bird.state, CTAnimal::kIdle) << "16.01 away";
    player.at = {16.0f, 0, 0, 0};
    bird.Update();
    EXPECT_EQ(bird.state, CTAnimal::kStartled);
    player.at = {0.5f, 0, 0, 0};
    // A marker value: a second startle would reset the step to 0, as happens below once the state
    // is idle again.
    bird.m_nStep = 9;
    bird.Update();
    EXPECT_EQ(bird.m_nStep, 9) << "not startled again before it is idle";
    bird.state = CTAnimal::kIdle;
    bird.Update();
    EXPECT_EQ(bird.state, CTAnimal::kStartled);
    EXPECT_EQ(bird.m_nStep, 0);
  }
  EXPECT_EQ(enemies::GetEnemyState().liveCount, 0);
  BindEnemyWorld(nullptr);
}

}  // namespace
