// The whole road of a blow between two actors in the synthetic room: the
// attacker's window opens, its blade capsule strikes the victim's sphere
// through the field's registry, the victim's status takes the damage, the
// victim flinches, the sparks fly and the number shows 30 frames later.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/CTHitReaction.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "field/CTActorHitsImp.h"
#include "rules/CTCharStatus.h"
#include "tests/common/ParticleRequests.h"
#include "tests/actors/PlainDuel.h"
#include "tests/common/SoundMngFake.h"
#include "tests/field/SyntheticRoom.h"

namespace {

class Fighter : public actors::CTValObj {
 public:
  Fighter() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
  float GetMotionPhase() override { return phase; }
  void PlaySlot(int32_t slot, float, float, float, bool) override { playing = slot; }
  int32_t PlayingSlot() override { return playing; }
  uint32_t GetVoiceType() override { return voiceType; }
  uint32_t voiceType = 0;
  float phase = 0.0f;
  int32_t playing = -1;
};

using testutil::MadeParticles;
using testutil::RecordParticle;

struct BlowRoom : ::testing::Test {
  BlowRoom() : file(shape.desc) {
    registry.AddModel(file.file());
    SetActorHits(GetFieldActorHits());
    MadeParticles().clear();
    actors::SetParticleSpawner(RecordParticle);
  }
  ~BlowRoom() override {
    actors::SetParticleSpawner(nullptr);
    SetActorHits(nullptr);
  }
  std::unique_ptr<Fighter> Place(float x, float z) {
    auto a = std::make_unique<Fighter>();
    a->position = {x, 0, z, 0};
    VtgVector still{0, 0, 0, 0};
    a->MoveWithCollision(&still);
    return a;
  }
  // An attacker and its victim ten apart along x, their statuses plain.
  struct Duel {
    Duel(BlowRoom& room, float victimHp) : attacker(room.Place(-40, -25)), victim(room.Place(-30, -25)) {
      PlainDuel(as, vs, victimHp);
      attacker->status = &as;
      victim->status = &vs;
    }
    std::unique_ptr<Fighter> attacker, victim;
    CTCharStatus as{2, 0}, vs{2, 0};
  };

  room::Room shape = room::MakeRoom();
  room::RoomFile file;
  room::Registry registry;
};

TEST_F(BlowRoom, TechniqueOneFromWindowToReaction) {
  ASSERT_TRUE(file.ok());
  Duel duel(*this, 100);
  auto& [attacker, victim, as, vs] = duel;
  attacker->yaw = -1.5707964f;  // heading +x, toward the victim
  victim->yaw = 1.5707964f;     // facing the attacker
  // The swing sweeps across the victim at sword height.
  const VtgVector c = victim->worldCopy.col[3];
  for (int32_t i = 0; i < 8; ++i) {
    const float z = c.z - 8.0f + 2.0f * static_cast<float>(i);
    attacker->trailBase[i] = {c.x - 6.0f, c.y, z, 1};
    attacker->trailTip[i] = {c.x + 6.0f, c.y, z, 1};
  }
  attacker->trailIndex = 0;  // the newest sample is 7

  attacker->phase = 0.1f;  // before the window
  EXPECT_EQ(attacker->UpdateAttackWindows(0, actors::kMaskBase), 0);
  EXPECT_EQ(vs.hp, 100.0f);
  attacker->phase = 0.25f;
  EXPECT_EQ(attacker->UpdateAttackWindows(0, actors::kMaskBase), 1);
  EXPECT_EQ(attacker->rec.hitStop, 1);
  // Technique 1 (power 20) of a non-player of form 0: 20 x 60 / 200.
  EXPECT_FLOAT_EQ(vs.hp, 94.0f);
  EXPECT_EQ(as.attack[0], 1);
  EXPECT_EQ(victim->damageValue, 6);
  EXPECT_EQ(victim->rec.state, 4);  // the light flinch
  // Code 2 turns the blow a quarter: it lands from the side.
  EXPECT_EQ(victim->playing, 4 + 2);
  EXPECT_EQ(victim->rec.hitStop, 2);
  int32_t sparks = 0;
  for (const auto& p : MadeParticles()) sparks += p.kind == 9 && p.textureSet == 2;
  EXPECT_EQ(sparks, 4);
  // Flag 8 keeps the victim out of the next frame's strike.
  EXPECT_EQ(attacker->UpdateAttackWindows(0, actors::kMaskBase), 0);
  EXPECT_FLOAT_EQ(vs.hp, 94.0f);

  MadeParticles().clear();
  for (int32_t i = 0; i < 30; ++i) victim->ShowPendingDamage();
  ASSERT_EQ(MadeParticles().size(), 1u);
  EXPECT_EQ(MadeParticles()[0].kind, 5);
  EXPECT_EQ(MadeParticles()[0].textureSet, 6 + 3);
}

uint32_t First(uint32_t) { return 0; }
uint32_t Last(uint32_t n) { return n - 1; }

// The killing blow: a dead victim staggers whatever the blow, plays the death
// voice and shows the number.
TEST_F(BlowRoom, AKillingBlowStaggersWithTheDeathVoice) {
  ASSERT_TRUE(file.ok());
  CMSoundMngFake sound;
  SetSoundMng(&sound);
  Duel duel(*this, 3);
  auto& [attacker, victim, as, vs] = duel;
  // A type whose voices hold one death cry.
  for (uint32_t t = 1; t <= 100 && !victim->voiceType; ++t) {
    const int32_t column = actors::GetVoiceColumn(t, false, false);
    const int32_t id = actors::GetVoiceSoundId(column, 3, 0, First);
    if (id >= 0 && id == actors::GetVoiceSoundId(column, 3, 0, Last)) victim->voiceType = t;
  }
  ASSERT_NE(victim->voiceType, 0u);
  actors::ClearVoiceGuards();
  as.SetAttack(1, 0, 0, 0);
  const VtgVector c = victim->worldCopy.col[3];
  const CTActorAttack a{{c.x, c.y, c.z, 0}, {0, 0, 0, 3.0f}, 0.0f, 1, 0};
  GetActorHits()->AttackSphere(attacker->hitSphere, actors::kMaskBase, a);
  EXPECT_EQ(vs.hp, 0.0f);
  EXPECT_EQ(victim->rec.state, 7);
  EXPECT_TRUE(victim->playing == 15 || victim->playing == 16);
  const int32_t column = actors::GetVoiceColumn(victim->voiceType, false, false);
  EXPECT_EQ(sound.lastSe, actors::GetVoiceSoundId(column, 3, 0, First));
  EXPECT_EQ(sound.seCount, 1);
  EXPECT_EQ(victim->damageValue, 3);
  SetSoundMng(nullptr);
}

// A window of several frames marks the attacker's sphere (its hits mark their
// targets too); one whose start and end fall into one frame leaves it clear.
TEST_F(BlowRoom, OneFrameWindowLeavesTheMarkClear) {
  ASSERT_TRUE(file.ok());
  auto a = Place(-40, -25);
  CMActorHits* hits = GetActorHits();
  a->phase = 0.25f;
  ASSERT_NE(a->ActivateHitWindow(0, 0), nullptr);
  EXPECT_TRUE(hits->GetFlags(a->hitSphere) & actors::kSphereMarkTargets);
  a->attackFrameScale = 5.0f;  // 0.2 and 0.31 both fall into frame 1
  a->phase = 0.0f;
  ASSERT_NE(a->ActivateHitWindow(0, 0), nullptr);
  EXPECT_FALSE(hits->GetFlags(a->hitSphere) & actors::kSphereMarkTargets);
}

// Blows made straight through the registry: kind 9 spares a sphere with flag
// 0x04000000 its damage, an invulnerable sphere ignores every other kind.
TEST_F(BlowRoom, GuardedAndInvulnerableSpheres) {
  ASSERT_TRUE(file.ok());
  auto attacker = Place(-40, -25);
  auto victim = Place(-30, -25);
  CTCharStatus as(2, 0), vs(2, 0);
  as.stats[1] = {60, 0}, as.accessory[0] = as.accessory[1] = 0, as.element = 5;
  vs.hp = 100;
  attacker->status = &as;
  victim->status = &vs;
  as.SetAttack(4, 3, 0, 0);  // a fixed 8 when it lands
  CMActorHits* hits = GetActorHits();
  const VtgVector c = victim->worldCopy.col[3];
  struct Case {
    uint32_t flags, kind;
    bool damaged;
    int32_t state;
  } cases[] = {{actors::kSphereNoDamage9, 9, false, 4},  // blocked from the side: a flinch
               {actors::kSphereInvulnerable, 1, false, 1},
               {actors::kSphereInvulnerable, 9, true, 8},
               {0, 1, true, 4}};
  for (const Case& k : cases) {
    vs.hp = 100;
    victim->rec.state = 1;
    // The last blow's flag 8 and marks go, as the victim's timers let them.
    const uint32_t reset = actors::kSphereNoDamage9 | actors::kSphereInvulnerable | actors::kSphereNoHits | 0x8080 |
                           actors::kSphereSolid | actors::kSphereGuard;
    hits->ChangeFlags(victim->hitSphere, 0, reset);
    hits->ChangeFlags(victim->hitSphere, k.flags, 0);
    const CTActorAttack a{{c.x, c.y, c.z, 0}, {0, 0, 0, 3.0f}, 0.0f, k.kind, 0};
    hits->AttackSphere(attacker->hitSphere, actors::kMaskBase, a);
    EXPECT_EQ(vs.hp < 100.0f, k.damaged) << k.flags << "/" << k.kind;
    EXPECT_EQ(victim->rec.state, k.state) << k.flags << "/" << k.kind;
  }
}

// The class's sound stops at a blow; a killing blow pins the root at the idle
// for the lying, and one that meets the body falling fast holds it.
TEST_F(BlowRoom, AKillingBlowPinsTheRootAtTheIdleAndHoldsAFastFall) {
  ASSERT_TRUE(file.ok());
  CMSoundMngFake sound;
  SetSoundMng(&sound);
  const struct {
    bool spawned;
    uint8_t deathHold;
    float fall;
    bool held;
  } cases[] = {{false, 1, 2.0f, true}, {true, 1, 1.0f, false}, {false, 0, 2.0f, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.spawned << int(k.deathHold) << k.fall);
    Duel duel(*this, 3);
    auto& [attacker, victim, as, vs] = duel;
    as.SetAttack(1, 0, 0, 0);
    victim->classSoundHandle = 42;
    victim->idleRoot = {1, 2, 3, 0};
    victim->lyingTime = 9.0f;
    victim->deathHold = k.deathHold;
    victim->rec.velocity.y = k.fall;
    if (k.spawned) victim->rec.flags |= actors::AF_SPAWNED;
    sound.stopped.clear();
    const VtgVector c = victim->worldCopy.col[3];
    const CTActorAttack a{{c.x, c.y, c.z, 0}, {0, 0, 0, 3.0f}, 0.0f, 1, 0};
    GetActorHits()->AttackSphere(attacker->hitSphere, actors::kMaskBase, a);
    ASSERT_EQ(victim->rec.state, 7);
    EXPECT_EQ(sound.stopped, std::vector<int32_t>{42});
    EXPECT_EQ(victim->classSoundHandle, -1);
    EXPECT_EQ(victim->rec.flags & actors::AF_ROOT_MODE, 0x10000000u);
    EXPECT_EQ(victim->rootAnchor.y, 2.0f);
    EXPECT_EQ(victim->rootPrev.z, 3.0f);
    EXPECT_EQ(victim->dropsDone, k.spawned ? 1 : 0);
    EXPECT_EQ(victim->lyingTime, 0.0f);
    EXPECT_EQ(victim->rec.hitFlag8Timer == 255, k.held);
  }
  SetSoundMng(nullptr);
}

}  // namespace
