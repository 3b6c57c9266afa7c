// Breakable objects, the gate and the seals: the launch speed by attack kind,
// the gate's damage and sounds, seals that spark, open to their element and
// shatter, the story flag of seal 701, hidden seals, one sound for two
// breaks, a floor that drops away, versus respawns and lifetimes.
#include "field/CTBreakObj.h"

#include <gtest/gtest.h>

#include <string>

#include "WorldFixture.h"
#include "core/Random.h"
#include "field/CTPlayerWorldImp.h"
#include "rules/CTCharStatus.h"

namespace {

using field::CTBreakObj;
using field::CTFragment;
using field::FragmentPlacement;
using BreakTest = world::WorldTest;

const FragmentPlacement kPieces[2] = {
    {{-2.0f, -3.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    {{2.0f, -3.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
};
const char* const kNames[2] = {"pot_a.vtr", "pot_b.vtr"};

class Breakables : public BreakTest {
 protected:
  CTBreakObj* Place(int32_t kind, float x = -10.0f, float y = 0.0f, float z = -10.0f) {
    auto* o = new CTBreakObj(nullptr, nullptr, nullptr, nullptr, kNames, 2, kPieces, 0, 1.0f);
    o->kind = kind;
    o->position = {x, y, z, 1.0f};
    list.Append(o);
    return o;
  }
  // A blow as the attack queries land it: the record marked, then the callback.
  static void Strike(CTBreakObj* o, CTHitObj* record, int32_t attackKind, float yaw, CTHitObj* attacker = nullptr) {
    record->flags |= kHitStruck;
    record->attackKind = uint8_t(attackKind);
    record->attackPower = yaw;
    record->vector = o->position;
    CTBreakObj::OnHit(attacker, o);
  }
  std::vector<CTFragment*> Fragments() {
    std::vector<CTFragment*> out;
    for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
      if (auto* f = dynamic_cast<CTFragment*>(n->value.get())) out.push_back(f);
    return out;
  }
  int32_t Count(const std::string& entry) {
    int32_t n = 0;
    const std::string& t = log.Text();
    for (size_t at = t.find(entry); at != std::string::npos; at = t.find(entry, at + 1)) ++n;
    return n;
  }
};

TEST_F(Breakables, TheAttackKindSetsTheLaunchSpeed) {
  float along[2];
  const int32_t kinds[2] = {20, 18};
  for (int i = 0; i < 2; ++i) {
    SeedRandom();
    CTBreakObj* o = Place(600);
    Step();
    Strike(o, o->hit.Get(), kinds[i], 0.0f);
    const std::vector<CTFragment*> f = Fragments();
    ASSERT_EQ(f.size(), 2u);
    along[i] = f[0]->launchVelocity.x / (0.27f * 13.0f);
    EXPECT_EQ(f[0]->startDelay, 3);
    EXPECT_EQ(f[0]->box.registry, nullptr);  // the flat floor under the object
    EXPECT_EQ(f[0]->box.floorY, 0.0f);
    Step();
    EXPECT_TRUE(o != nullptr);
    EXPECT_EQ(Fragments().size(), 2u);
    EXPECT_EQ(Count("se(202,0)"), 1) << log.Text();
    TearDown(), SetUp();
  }
  EXPECT_NEAR(along[0] - along[1], 4.0f - 1.5f, 1e-4f);
}

TEST_F(Breakables, TheGateTakesDamageButNotFromKindNineOrAFall) {
  CTBreakObj* gate = Place(CTBreakObj::kGate);
  Step();
  ASSERT_NE(gate->status, nullptr);
  gate->status->hp = 25.0f;
  CTHitObj attacker;
  Strike(gate, gate->hit.Get(), 9, 0.0f, &attacker);
  EXPECT_EQ(log.Take(), "se2d(808) spark(1)");
  for (int s = 0; s < 4; ++s) Step();
  Strike(gate, gate->hit.Get(), 3, 0.0f, &attacker);
  EXPECT_EQ(log.Take(), "damage(10) number(10) se2d(26) spark(0)");
  Strike(gate, gate->hit.Get(), 3, 0.0f, nullptr);  // a fall: no attacker, no damage
  EXPECT_EQ(log.Take(), "number(0) se2d(20) spark(1)");
  Strike(gate, gate->hit.Get(), 3, 0.0f, &attacker);
  Strike(gate, gate->hit.Get(), 3, 0.0f, &attacker);
  EXPECT_LE(gate->status->GetHp(), 0);
  EXPECT_EQ(gate->alpha, 0.0f);
  EXPECT_EQ(Fragments().size(), 2u);
  EXPECT_TRUE(gate->hit->flags & kHitIgnored);
  for (int s = 0; s < 3; ++s) Step();
  EXPECT_EQ(list.First()->value.get(), gate);  // stays, invisible, its collision off
}

TEST_F(Breakables, ASealSparksAndShattersOnlyAfterItsElement) {
  CTBreakObj* seal = Place(697);
  Step();
  ASSERT_TRUE(seal->sealHit);
  EXPECT_EQ(overlays.count, 1u);
  EXPECT_EQ(seal->hit->radius, 0.0f);
  EXPECT_EQ(seal->sealMatrix->col[3].y, -30.0f);
  Strike(seal, seal->sealHit.Get(), 3, 0.0f);
  EXPECT_EQ(log.Take(), "spark(1)");
  ASSERT_EQ(particles.Kinds(), "13,60");
  EXPECT_EQ(particles.All()[0]->m_vScale.x, 15.0f);
  for (int s = 0; s < 10; ++s) Step();
  EXPECT_EQ(Fragments().size(), 0u);
  EXPECT_FALSE(seal->sealHit->flags & kHitNoAttack);  // rearmed

  CTBreakObj::OnElement(seal, 1);  // seal 697 opens to element 2 only
  EXPECT_EQ(seal->breakTimer, 0);
  CTBreakObj::OnElement(seal, 2);
  EXPECT_TRUE(TestEventFlag(369));
  int32_t steps = 0;
  while (Fragments().empty() && steps < 300) Step(), ++steps;
  EXPECT_EQ(steps, 164);
  EXPECT_EQ(Count("se(209,0)"), 1);
  EXPECT_EQ(Fragments()[0]->startDelay, 5);  // made early in the step, stepped later in it
  EXPECT_NE(Fragments()[0]->box.registry, nullptr);
  Step();
  EXPECT_EQ(Fragments().size(), 2u);
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
    EXPECT_NE(n->value.get(), static_cast<field::CTObj*>(seal));
}

TEST_F(Breakables, SealSevenHundredAndOneOpensOnceByTheStoryFlag) {
  CTBreakObj* seal = Place(701);
  Step();
  SetEventFlag(357);
  Step();
  EXPECT_EQ(seal->breakTimer, 163);
  EXPECT_TRUE(TestEventFlag(373));
  for (int s = 0; s < 10; ++s) Step();
  EXPECT_EQ(seal->breakTimer, 153);
}

TEST_F(Breakables, SealsStayHiddenUntilThePreviousFlag) {
  for (int32_t kind = 697; kind <= 702; ++kind) {
    CTBreakObj* o = Place(kind);
    EXPECT_EQ(o->IsShown(), kind == 697 || kind == 702) << kind;
    if (kind > 697 && kind < 702) {
      SetEventFlag(kind - 329);
      EXPECT_TRUE(o->IsShown()) << kind;
    }
  }
}

TEST_F(Breakables, TwoBreaksInOneStepPlayOneSound) {
  CTBreakObj* a = Place(659);
  CTBreakObj* b = Place(659, -20.0f);
  Step();
  Strike(a, a->hit.Get(), 3, 0.0f);
  Strike(b, b->hit.Get(), 3, 0.0f);
  EXPECT_EQ(Count("se(208,0)"), 1);
  Step();
  EXPECT_EQ(Fragments().size(), 4u);
}

TEST_F(Breakables, AFloorThatDropsAwayLetsTheObjectFallAndShatter) {
  // The object stands on another object's collision (kind 10), over the map.
  room::OwnerMatrix table;
  registry.AddModel(file.file(), 10, table.m);
  CTBreakObj* o = Place(600);
  Step();
  ASSERT_EQ(o->onGround, 1);
  table.m->col[3].y = 10.0f;  // the table and the floor under it drop to y 10
  floor.m->col[3].y = 10.0f;
  int32_t steps = 0;
  float speed = 0.0f;
  while (Fragments().empty() && steps < 100) {
    Step(), ++steps;
    if (Fragments().empty()) {
      EXPECT_GT(o->spare, speed);
      speed = o->spare;
    }
  }
  ASSERT_EQ(Fragments().size(), 2u);  // and the pot went in the same step
  const std::vector<CTFragment*> f = Fragments();
  // Its pieces sit 3.0 above its origin, placed by the matrix of the step before.
  EXPECT_GT(f[0]->position.y, 5.0f);
  // Launched along +x at 0.5 (blow direction 0, attack kind 1).
  EXPECT_GT(f[0]->launchVelocity.x + f[1]->launchVelocity.x, 0.0f);
  Step();
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
    EXPECT_NE(n->value.get(), static_cast<field::CTObj*>(o));
}

TEST_F(Breakables, InVersusAFallingObjectKeepsFallingAndABrokenOneComesBack) {
  host.versus = true;
  {
    room::OwnerMatrix table;
    registry.AddModel(file.file(), 10, table.m);
    CTBreakObj* o = Place(600);
    Step();
    table.m->col[3].y = 10.0f;
    floor.m->col[3].y = 10.0f;
    for (int s = 0; s < 40; ++s) Step();
    EXPECT_TRUE(Fragments().empty());
    EXPECT_GT(o->position.y, 10.1f);  // past the point where it would break
    floor.m->col[3].y = 0.0f;
    for (HitObjList::Node* n = registry.list.First(); n != registry.list.End(); n = n->next.get())
      if (n->value.get()->kind == 10 && n->value.get()->ownerMatrix.get() == table.m) n->value.get()->flags = 0;
    CTHitObj::RemoveDead();
  }
  TearDown(), SetUp();

  host.versus = true;
  CTBreakObj* o = Place(600);
  const VtgVector near{-10.0f, 0.0f, -15.0f, 1.0f}, away{-40.0f, 0.0f, -40.0f, 1.0f};
  host.positions[0] = &near;
  Step();
  CTHitObj attacker;
  Strike(o, o->hit.Get(), 3, 0.0f, &attacker);
  EXPECT_TRUE(Fragments().empty());  // deferred to the object's next step
  Step();
  EXPECT_EQ(Fragments().size(), 2u);
  EXPECT_EQ(o->respawning, 1);
  EXPECT_EQ(o->alpha, 0.0f);
  for (int s = 0; s < 460; ++s) Step();
  EXPECT_EQ(o->respawning, 1);  // someone stands within 20
  host.positions[0] = &away;
  Step();
  EXPECT_EQ(o->respawning, 0);
  Step();
  EXPECT_FLOAT_EQ(o->alpha, 0.02f);
  EXPECT_FALSE(o->hit->flags & (kHitNoAttack | kHitIgnored | kHitStruck));
}

TEST_F(Breakables, AVersusBlowWhoseAttackerWentIsABlowWithoutOne) {
  host.versus = true;
  CTBreakObj* gate = Place(CTBreakObj::kGate);
  Step();
  gate->status->hp = 25.0f;
  auto* attacker = new CTHitObj;
  Strike(gate, gate->hit.Get(), 3, 0.0f, attacker);
  delete attacker;
  Step();
  EXPECT_EQ(log.Text(), "number(0) se2d(20) spark(1)");
  EXPECT_EQ(gate->status->GetHp(), 25);
}

TEST_F(Breakables, DestroyingASealLeavesNothingDangling) {
  CTBreakObj* seal = Place(699);
  Step();
  CTHitObj* sphere = seal->sealHit.Get();
  ASSERT_NE(sphere, nullptr);
  list.Erase(list.First());
  delete seal;
  EXPECT_FALSE(sphere->flags & kHitActive);
  Step();  // the registry frees both records; the crack piece goes on alone
  EXPECT_EQ(overlays.count, 1u);
}

TEST_F(Breakables, AMissingCollisionModelRemovesTheObjectAfterItsFirstStep) {
  auto* o = new CTBreakObj(nullptr, nullptr, nullptr, "none.vtc", kNames, 2, kPieces, 0, 1.0f);
  list.Append(o);
  EXPECT_EQ(o->missingModel, 1);
  EXPECT_EQ(o->hit->radius, 4.5f);
  Step();
  EXPECT_TRUE(list.Empty());
}

}  // namespace

namespace {

// A test actor's blow breaks a pot through the attack query, the fragments
// settle and fade, and a second test actor walks over the drops and collects
// them into its possessions.
TEST_F(Breakables, APotBrokenByABlowIsWalkedOverAndCollected) {
  World().rolls = std::deque<uint32_t>(64, 0u);  // every drop roll comes out
  CTBreakObj* pot = Place(659, -10.0f, 0.0f, -20.0f);
  Step();
  room::OwnerMatrix fighter(-16.0f, -3.0f, -20.0f);
  CTHitObj* blade = registry.AddSphere(fighter.m, 0, 1.0f);
  CTHitAttack attack{{-12.0f, -3.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 3.0f}, 0.0f, 3, 0};
  ASSERT_EQ(CTHitObj::AttackSphere(blade, 1u << 4, &attack, nullptr, nullptr, 0), pot->hit.Get());
  Step();
  std::vector<CTFragment*> pieces = Fragments();
  ASSERT_EQ(pieces.size(), 2u);
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
    ASSERT_NE(n->value.get(), static_cast<field::CTObj*>(pot));
  int32_t drops = 0;
  std::vector<uint32_t> items;
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
    if (auto* p = dynamic_cast<field::CTPickupItem*>(n->value.get())) ++drops, items.push_back(p->itemNo);
  ASSERT_GT(drops, 0);
  // The fragments settle on the floor under the pot and go.
  int32_t steps = 0;
  while (!Fragments().empty() && steps < 400) {
    Step(), ++steps;
    for (CTFragment* f : Fragments()) EXPECT_LT(f->box.centre.y, 0.5f);
  }
  EXPECT_TRUE(Fragments().empty());
  EXPECT_LT(steps, 3 + 127 + 30 + 1);

  CTCharStatus walker(kPlayerTypeId, 0);
  std::vector<int32_t> before;
  for (uint32_t item : items) before.push_back(Held(walker, item));
  const std::string taken = log.Take();
  WalkOverDrops(&walker);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(Count("itemget("), drops);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_GT(Held(walker, items[i]), before[i]) << items[i];
  (void)taken;
}

}  // namespace

namespace {

// A locked element beast finds the seal behind its record and opens it with
// its element; other records are no seals.
TEST_F(Breakables, BeastTargetFindsTheSealBehindItsRecord) {
  CTBreakObj* seal = Place(697);
  Step();
  ASSERT_TRUE(seal->sealHit);
  actors::CTPlayerWorld& w = *field::GetFieldPlayerWorld();
  EXPECT_EQ(w.TargetStatusId(seal->sealHit.Get()), 697);
  CTHitObj plain;
  EXPECT_EQ(w.TargetStatusId(&plain), -1);
  w.ElementOnSeal(&plain, 2);  // no seal: nothing
  w.ElementOnSeal(seal->sealHit.Get(), 2);
  EXPECT_TRUE(TestEventFlag(369));
}

}  // namespace
