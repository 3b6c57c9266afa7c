// Blows both ways over the field's own bindings (its hit registry, the
// actors' view of it and the enemies' world): whatever struck, the damage is
// dealt with the striker's status. The hero's blow lowers a large enemy's
// HP and a common enemy's; a large enemy's lowers the hero's and queues his
// damage number; a map attack and a projectile strike with the map's status.
#include <gtest/gtest.h>

#include <memory>

#include "actors/CTPlayer.h"
#include "actors/CTValObj.h"
#include "core/PowerState.h"
#include "enemies/CTLargeEnemy.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorHitsImp.h"
#include "field/CTBg.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"
#include "field/EnemyWorldImp.h"
#include "field/MainMap.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "tests/field/FreshFieldTest.h"

namespace {

// A large enemy with the base's hit handling and a body sphere.
struct Beast final : enemies::CTLargeEnemy {
  Beast(int32_t type, const VtgVector& at) : CTLargeEnemy(nullptr, nullptr, nullptr, nullptr, 0) {
    status = new CTCharStatus(type, 0);
    position = at;
    VtgMath__MtxIdentity(&world);
    world.col[3] = {at.x, at.y, at.z, 1.0f};
    m_pHitObj = GetActorHits()->AddSphere(&world, 4, this, 10.0f);
  }
  void Think() override {}
  void OnHit() override {}
};

class Blows : public FreshFieldTest {
 protected:
  void SetUp() override {
    FreshFieldTest::SetUp();
    WithSaveBlock();
    SetActorHits(GetFieldActorHits());
    BindEnemyWorld(field::GetEnemyWorldImp());
    MakeField(10);
    hero_ = actors::GetPlayer1();
    ASSERT_NE(hero_, nullptr);
    ASSERT_NE(hero_->hitSphere, nullptr);
    hero_->inputLock = 0;
  }
  void Release() override {
    BindEnemyWorld(nullptr);
    SetActorHits(nullptr);
  }
  // A point 10 ahead of the hero.
  VtgVector Ahead() const { return {hero_->position.x, hero_->position.y, hero_->position.z - 10.0f, 1.0f}; }
  // The hero's basic attack as a sphere at the point, on the enemies' kinds.
  bool HeroStrikes(const VtgVector& at) {
    hero_->status->SetAttack(4, 3, 0, 0);
    CTActorAttack a{};
    a.start[0] = at.x, a.start[1] = at.y, a.start[2] = at.z;
    a.vector[3] = 6.0f;
    a.kind = 1;
    return GetActorHits()->AttackSphere(hero_->hitSphere, actors::EnemyMask(*hero_), a) != 0;
  }
  actors::CTPlayer* hero_ = nullptr;
};

TEST_F(Blows, TheHerosBlowLowersALargeEnemysAndABosssHp) {
  for (int32_t type : {0x59, 0x5E}) {
    SCOPED_TRACE(type);
    std::unique_ptr<Beast> beast(new Beast(type, Ahead()));  // on the game heap: its matrix in guest memory
    const float before = beast->status->hp;
    ASSERT_TRUE(HeroStrikes(beast->position));
    EXPECT_EQ(field::GetEnemyWorldImp()->AttackerStatus(beast->m_pHitObj), hero_->status)
        << "the struck record names the hero's";
    ASSERT_EQ(beast->ProcessHit(), 1);
    EXPECT_LT(beast->status->hp, before);
    EXPECT_EQ(beast->m_bNoDamage, 0);
    EXPECT_GT(beast->m_nDamageSum, 0) << "its number comes 54 steps later";
  }
}

TEST_F(Blows, TheHerosBlowLowersACommonEnemysHp) {
  auto* enemy = new actors::CTValObj(nullptr, nullptr, nullptr, 0);
  enemy->rec.flags |= actors::AF_ENEMY;
  enemy->status = new CTCharStatus(0x23, 0);
  enemy->position = Ahead();
  enemy->worldCopy.col[3] = enemy->position;  // its sphere follows that matrix
  GetActorHits()->SetKind(enemy->hitSphere, 4);
  const float before = enemy->status->hp;
  ASSERT_TRUE(HeroStrikes(enemy->position));
  EXPECT_LT(enemy->status->hp, before);
  EXPECT_GT(enemy->damageValue, 0);
  EXPECT_EQ(enemy->damageKind, 1);
  delete enemy;
}

TEST_F(Blows, ALargeEnemysBlowLowersTheHerosHpAndQueuesHisNumber) {
  std::unique_ptr<Beast> beast(new Beast(0x59, Ahead()));
  const float before = hero_->status->hp;
  ASSERT_NE(beast->AttackSphere(hero_->position, 3, 1, 15.0f, nullptr), nullptr);
  EXPECT_LT(hero_->status->hp, before);
  EXPECT_GT(hero_->damageValue, 0);
  EXPECT_EQ(hero_->damageKind, 0) << "the player's colour";
}

// The field's record strikes as main-map part 0, with the attack the map
// attack set on its status; a projectile's ownerless record strikes with
// the same status.
TEST_F(Blows, MapAttacksAndProjectilesStrikeWithTheMapsStatus) {
  field::CTBg* part = field::MainMapParts[0];  // the placeholder map's
  ASSERT_NE(part, nullptr);
  ASSERT_NE(part->status, nullptr);
  EXPECT_EQ(part->status->Type(), 98);
  std::unique_ptr<Beast> beast(new Beast(0x59, Ahead()));
  ASSERT_NE(field_->services, nullptr);
  ASSERT_NE(field_->services->MapAttackAt(beast->position, -1, 7, 1, 6.0f), nullptr);
  EXPECT_EQ(field::GetEnemyWorldImp()->AttackerStatus(beast->m_pHitObj), part->status);
  EXPECT_EQ(part->status->attack[0], 7) << "the map attack's kind";
  EXPECT_EQ(part->status->attack[1], 1);
  ASSERT_EQ(beast->ProcessHit(), 1);

  std::unique_ptr<CTHitObj> arrow(new CTHitObj);
  EXPECT_EQ(GetActorHits()->GetOwnerStatus(arrow.get()), part->status) << "an ownerless record strikes as the map";
  EXPECT_EQ(GetActorHits()->GetOwnerStatus(hero_->hitSphere), hero_->status);
  EXPECT_EQ(GetActorHits()->GetOwnerStatus(beast->m_pHitObj), beast->status);
  EXPECT_EQ(GetActorHits()->GetOwnerStatus(CTHitObj::FieldRecord()), part->status) << "its owner is the part";
}

}  // namespace
