// The field as the enemies see it: its special-sequence flag, the boss
// camera word, the two sets of sound gates, the shadow areas, and a new
// field's fresh enemy state.
#include <gtest/gtest.h>

#include <memory>

#include "BareField.h"
#include "SyntheticRoom.h"
#include "actors/CTPartyChar.h"
#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "enemies/EnemyState.h"
#include "enemies/CTLargeEnemy.h"
#include "field/CTActorHitsImp.h"
#include "field/CTActorSlot.h"
#include "field/CTHitObj.h"
#include "field/CTMoonDisc.h"
#include "field/EnemyWorldImp.h"
#include "field/WorldHost.h"
#include "field/WorldHostImp.h"
#include "iface/CMActorHits.h"
#include "iface/DefeatFlags.h"
#include "rules/CTCharStatus.h"
#include "sound/CMSoundStacks.h"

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
  EXPECT_EQ(field_->followCameraManager, 1);
  world_->SetBossCameraWord(0);
  EXPECT_EQ(field_->followCameraManager, 0) << "a boss camera's start hands the view to the direct camera";
  world_->SetBossCameraWord(1);
  EXPECT_EQ(field_->followCameraManager, 1);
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
// The flyer that latches on writes and reads the victim's state counter,
// which the held state answers with 1 while the victim struggles.
TEST_F(EnemyWorld, AnActorsGrabByteIsItsStateCounter) {
  auto* actor = new actors::CTValObj(nullptr, nullptr, nullptr, 0);
  uint8_t* grab = world_->GrabByte(actor);
  ASSERT_EQ(grab, &actor->rec.stateCounter);
  *grab = 255;
  EXPECT_EQ(actor->rec.stateCounter, 255);
  EXPECT_EQ(world_->GrabByte(nullptr), nullptr);
  delete actor;
}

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

class PillarBoss final : public enemies::CTLargeEnemy {
 public:
  PillarBoss() : CTLargeEnemy(nullptr, nullptr, nullptr, nullptr, 0) {}
  void Think() override {}
  void OnHit() override {}
};

// The stone pillars strike in the living boss's name, with its body record
// and their value as the hit type; without that boss they strike nothing.
TEST(EnemyWorldPillars, ThePillarBossStrikesForItsPillars) {
  room::Registry reg;
  SetActorHits(GetFieldActorHits());
  room::OwnerMatrix victimAt(40, 0, 40);
  CTHitObj* victim = reg.AddSphere(victimAt.m, 0, 5.0f);
  const VtgVector at{40, 0, 42, 1};
  field::CTWorldHost* host = field::GetWorldHost();
  EXPECT_FALSE(host->BossAttackSphere(at, 6.0f, 17));
  auto* boss = new PillarBoss;  // its matrix in guest memory, as the records need
  boss->m_pHitObj = reg.AddSphere(&boss->world, 4, 10.0f);
  enemies::GetEnemyState().pillarBoss = boss;
  EXPECT_TRUE(host->BossAttackSphere(at, 6.0f, 17));
  EXPECT_EQ(victim->attackKind, 17);
  EXPECT_NE(victim->flags & 0x80u, 0u);
  delete boss;
  victim->attackKind = 0;
  EXPECT_FALSE(host->BossAttackSphere(at, 6.0f, 17)) << "the boss has gone";
  EXPECT_EQ(victim->attackKind, 0);
  enemies::ResetEnemyState();
  SetActorHits(nullptr);
}

// The fading sphere moves with its point each frame while it fades; once the
// link is ended it stays where the point last was and reads it no more.
TEST_F(EnemyWorld, AFadingDiscFollowsItsPointUntilTheLinkEnds) {
  VtgMatrix turn;
  VtgMath__MtxIdentity(&turn);
  auto point = std::make_unique<VtgVector>(VtgVector{1, 2, 3, 1});
  ObjList* list = field_->GetObjectList();
  void* link = world_->MakeFadingDisc("suz_kyutai.vtr", turn, *point, 0.1f, point.get());
  ASSERT_NE(link, nullptr);
  auto* disc = dynamic_cast<field::CTMoonDisc*>(list->End()->prev.get()->value.get());
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->kind, 14);
  EXPECT_FLOAT_EQ(disc->scale.x, 0.1f);
  *point = {10, 20, 30, 1};
  disc->Update();
  EXPECT_FLOAT_EQ(disc->position.x, 10.0f);
  EXPECT_FLOAT_EQ(disc->worldMatrix.col[3].z, 30.0f);
  world_->EndFadingDiscFollow(link);
  *point = {-5, -5, -5, 1};
  point.reset();  // the owner went
  disc->Update();
  EXPECT_FLOAT_EQ(disc->position.x, 10.0f);
  EXPECT_FLOAT_EQ(disc->worldMatrix.col[3].z, 30.0f);
  // Without a point there is no link, and the disc stays put.
  EXPECT_EQ(world_->MakeFadingDisc("suz_kyutai.vtr", turn, {4, 5, 6, 1}, 0.1f, nullptr), nullptr);
  auto* still = dynamic_cast<field::CTMoonDisc*>(list->End()->prev.get()->value.get());
  ASSERT_NE(still, nullptr);
  still->Update();
  EXPECT_FLOAT_EQ(still->position.y, 5.0f);
}

// A burning lure's block and place are the field's, and the enemies see the
// place only while the lure burns.
TEST_F(EnemyWorld, TheLureIsTheFields) {
  field::CTWorldHost& host = *field::GetFieldWorldHost();
  EXPECT_EQ(world_->Lure(), nullptr);
  host.SetItemBlock(1);
  host.SetLurePosition({5, 6, 7, 1});
  EXPECT_EQ(field_->itemBlock, 1);
  EXPECT_TRUE(host.IsItemBlocked());
  ASSERT_NE(world_->Lure(), nullptr);
  EXPECT_FLOAT_EQ(world_->Lure()->z, 7.0f);
  // The beasts' hold point is the same place, and moves as the lure burns.
  VtgVector at{9, 9, 9, 9};
  host.SetLurePosition({4, 5, 6, 0});
  ASSERT_TRUE(world_->HoldPoint(&at));
  EXPECT_FLOAT_EQ(at.x, 4.0f);
  host.SetItemBlock(0);
  EXPECT_FALSE(host.IsItemBlocked());
  EXPECT_EQ(world_->Lure(), nullptr);
  at = {9, 9, 9, 9};
  EXPECT_FALSE(world_->HoldPoint(&at));
  EXPECT_FLOAT_EQ(at.x, 9.0f) << "left alone without a hold";
  delete field_;
  field_ = field::CreateField(0, &holder_);
  EXPECT_EQ(field_->itemBlock, 0);
  EXPECT_FLOAT_EQ(field_->lurePosition.w, 1.0f);
}

// A kind's banks join the field's list once each, whatever the kinds made;
// the list is the field's and goes with it.
TEST_F(EnemyWorld, AKindsSoundBanksJoinTheFieldsListOnce) {
  ASSERT_NE(field_->seBanks, nullptr);
  const uint16_t sas[] = {94, 125}, bya[] = {94, 165};
  world_->AddSoundBanks(sas, 2);
  world_->AddSoundBanks(bya, 2);
  world_->AddSoundBanks(nullptr, 3);
  ASSERT_EQ(field_->seBanks->GetCount(), 3);
  EXPECT_EQ(field_->seBanks->GetAt(0), 94);
  EXPECT_EQ(field_->seBanks->GetAt(1), 125);
  EXPECT_EQ(field_->seBanks->GetAt(2), 165);
  delete field_;
  field_ = nullptr;
  world_->AddSoundBanks(sas, 2);  // no field: nowhere to go, and no harm
}

}  // namespace

namespace {

// The dragon's commander comes through the field's party loader and stays
// the field's; the dragon reads the boss-camera word back.
TEST_F(EnemyWorld, ThePartyLoaderPlacesTheCommanderAndTheCameraWordReadsBack) {
  const VtgVector at{0, -10.53f, 56.07f, 1};
  auto* c = dynamic_cast<actors::CTPartyChar*>(world_->LoadPartyMember(0x40000009, at, 0.25f));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->status->Type(), 9);
  EXPECT_FLOAT_EQ(c->position.z, 56.07f);
  EXPECT_FLOAT_EQ(c->yaw, 0.25f);
  bool listed = false;
  ObjList* list = field_->GetObjectList();
  for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get())
    if (auto* slot = dynamic_cast<field::CTActorSlot*>(n->value.get())) listed |= slot->actor == c;
  EXPECT_TRUE(listed);
  world_->SetBossCameraWord(1);
  EXPECT_EQ(world_->BossCameraWord(), 1);
  world_->SetBossCameraWord(0);
  EXPECT_EQ(world_->BossCameraWord(), 0);
}

}  // namespace
