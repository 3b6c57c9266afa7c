// The field as the enemies see it: its special-sequence flag, the boss
// camera word, the two sets of sound gates, the shadow areas, and a new
// field's fresh enemy state.
#include <gtest/gtest.h>

#include "BareField.h"
#include "SyntheticRoom.h"
#include "actors/CTVoiceTable.h"
#include "enemies/EnemyState.h"
#include "field/EnemyWorldImp.h"
#include "iface/DefeatFlags.h"

namespace {

class EnemyWorld : public BareField {
 protected:
  void SetUp() override {
    BareField::SetUp();
    world_ = field::GetEnemyWorldImp();
  }
  CMEnemyWorld* world_ = nullptr;
};

TEST_F(EnemyWorld, TheSpecialSequenceAndTheBossCameraWordAreTheFields) {
  EXPECT_FALSE(world_->SpecialSequence());
  field_->specialSequence = 1;
  EXPECT_TRUE(world_->SpecialSequence());
  EXPECT_EQ(field_->bossCameraWord, 0);
  world_->SetBossCameraWord(1);
  EXPECT_EQ(field_->bossCameraWord, 1);
  delete field_;
  field_ = nullptr;
  EXPECT_FALSE(world_->SpecialSequence()) << "no field, no sequence";
  world_->SetBossCameraWord(1);  // nowhere to go, and no harm
}

// The actors' gates are their voice guards; the enemies' four are the
// field's own countdowns, numbered from 8; each counts down with the step.
TEST_F(EnemyWorld, SoundGatesOfTheActorsAndTheEnemies) {
  actors::ClearVoiceGuards();
  for (int32_t n : {5, 8}) {
    uint8_t* gate = world_->ActorSoundGate(n);
    ASSERT_NE(gate, nullptr) << n;
    EXPECT_TRUE(actors::TakeGuardSlot(n, 4));
    EXPECT_EQ(*gate, 4) << n;
    EXPECT_FALSE(actors::TakeGuardSlot(n, 4)) << "closed for the actors too";
  }
  EXPECT_EQ(world_->ActorSoundGate(-1), nullptr);
  EXPECT_EQ(world_->ActorSoundGate(19), nullptr);
  for (int32_t n = 8; n < 12; ++n) EXPECT_EQ(world_->SoundGate(n), &GetFieldGlobals().enemyTimers[n - 8]) << n;
  EXPECT_EQ(world_->SoundGate(7), nullptr);
  EXPECT_EQ(world_->SoundGate(12), nullptr);
  *world_->SoundGate(9) = 4;
  field_->Exec();
  EXPECT_EQ(*world_->ActorSoundGate(5), 3);
  EXPECT_EQ(*world_->SoundGate(9), 3);
  actors::ClearVoiceGuards();
}

// A new field starts with no live enemies, attackers, slots or defeat
// flags: they are not saved and belong to the field that set them.
TEST_F(EnemyWorld, ANewFieldClearsTheEnemyState) {
  enemies::EnemyState& s = enemies::GetEnemyState();
  delete field_;
  s.liveCount = 4;
  s.attackerCount = 2;
  s.slots[3] = 1;
  s.spawnGate = 1;
  SetDefeatFlag(467, true);
  field_ = field::CreateField(0, &holder_);
  EXPECT_EQ(s.liveCount, 0);
  EXPECT_EQ(s.attackerCount, 0u);
  EXPECT_EQ(s.slots[3], 0);
  EXPECT_EQ(s.spawnGate, 0);
  EXPECT_FALSE(TestDefeatFlag(467));
}

// The probe raised 10 above the feet still finds the shadow area under them.
TEST(EnemyWorldShade, ShadowAreasUnderThePoint) {
  room::RoomFile file(room::MakeRoom().desc);
  room::Registry reg;
  reg.AddModel(file.file());
  CMEnemyWorld* world = field::GetEnemyWorldImp();
  EXPECT_TRUE(world->InShadowArea({-30, -10, 15, 0}));
  EXPECT_TRUE(world->InShadowArea({-30, 0, 15, 0}));
  EXPECT_FALSE(world->InShadowArea({-10, -10, 15, 0})) << "the water beside it";
  EXPECT_FALSE(world->InShadowArea({-10, -10, -20, 0})) << "plain ground";
}

}  // namespace
