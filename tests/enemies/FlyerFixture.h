// The flyers' field: the kind field double (flat floor, slope or water),
// a particle manager for their shadows and drops, a pack with each kind's
// model ("obj4" and "Bip01 Neck" nodes) and motions, and the field's hold
// point, frame counter, map number and a victim's grab byte set by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FlyerMotions.h"
#include "KindFieldDouble.h"
#include "core/Random.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "enemies/kinds/FlyerCommon.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "rules/CTCharStatus.h"
#include "tests/common/ActorHitsDouble.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/HeldPackage.h"
#include "tests/particles/ParticleFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"

namespace enemies_test {

// The field's answers the kind double leaves out, the rest passed through.
struct FlyerWorld final : OverKindWorld {
  bool holding = false;
  VtgVector hold{0, 0, 0, 0};
  uint32_t frame = 0;
  int32_t map = 0;
  std::vector<CTObj*> dropped;
  CTObj* victim = nullptr;
  bool victimHasRecord = true;
  uint8_t grab = 0;

  bool TargetUnhittable(CTObj* t) override { return base->TargetUnhittable(t); }
  int32_t MapNumber() override { return map; }
  void DropEnemyItems(CTObj* e) override { dropped.push_back(e); }
  const VtgVector* Lure() override { return holding ? &hold : nullptr; }
  uint32_t FrameCounter() override { return frame; }
  uint8_t* GrabByte(CTObj* o) override { return o && o == victim && victimHasRecord ? &grab : nullptr; }
};

// The kind double's hits, with one victim record whose owner a swoop or a
// dash strikes while `strike` is set.
struct FlyerHits final : CMActorHitsDouble {
  KindHits* inner = nullptr;
  bool strike = false;
  CTObj* victimOwner = nullptr;
  int victimRecord = 0;
  struct Attack {
    uint32_t type;
    float radius;
  };
  std::vector<Attack> attacks;

  void* AddSphere(const VtgMatrix* o, uint8_t k, void* obj, float r) override { return inner->AddSphere(o, k, obj, r); }
  void RemoveSphere(void* s) override { inner->RemoveSphere(s); }
  float GetRadius(void* s) override { return inner->GetRadius(s); }
  void SetRadius(void* s, float r) override { inner->SetRadius(s, r); }
  uint32_t GetFlags(void* s) override { return inner->GetFlags(s); }
  void ChangeFlags(void* s, uint32_t a, uint32_t c) override { inner->ChangeFlags(s, a, c); }
  uint8_t GetAttackKind(void* s) override { return inner->GetAttackKind(s); }
  uint8_t GetTouchedBy(void* s) override { return inner->GetTouchedBy(s); }
  float GetAttackPower(void* s) override { return inner->GetAttackPower(s); }
  void SetAttackPower(void* s, float p) override { inner->SetAttackPower(s, p); }
  uint8_t GetAttackByte(void* s) override { return inner->GetAttackByte(s); }
  void GetHitPoint(void* s, float out[4]) override { inner->GetHitPoint(s, out); }
  int32_t GetKindClass(void* s) override { return s == &victimRecord ? 0 : inner->GetKindClass(s); }
  void* GetOwner(void* s) override { return s == &victimRecord ? victimOwner : inner->GetOwner(s); }
  CTCharStatus* GetOwnerStatus(void* s) override { return s == &victimRecord ? nullptr : inner->GetOwnerStatus(s); }
  void SetHitHandler(void* s, CTActorHitHandler h) override { inner->SetHitHandler(s, h); }
  int32_t AttackSphere(void* self, uint32_t mask, const CTActorAttack& a) override {
    return AttackSphereRecord(self, mask, a) ? 1 : 0;
  }
  void* AttackSphereRecord(void*, uint32_t, const CTActorAttack& a) override {
    attacks.push_back({a.kind, a.vector[3]});
    return strike ? &victimRecord : nullptr;
  }
  int32_t AttackCapsule(void* s, uint32_t m, const CTActorAttack& a) override { return inner->AttackCapsule(s, m, a); }
  const VtgMatrix* GetOwnerMatrix(void* s) override { return inner->GetOwnerMatrix(s); }
  void SetOwnerMatrix(void* s, const VtgMatrix* o) override { inner->SetOwnerMatrix(s, o); }
  int32_t QuerySpheres(void* s, uint32_t m, CTActorSphereVisit v, void* u) override {
    return inner->QuerySpheres(s, m, v, u);
  }
  int32_t SphereQuery(void* s, int32_t w, uint32_t m, const VtgVector& c, float r, CTActorContact* ct) override {
    return inner->SphereQuery(s, w, m, c, r, ct);
  }
  int32_t QueryGround(void* s, uint32_t m, const VtgVector& a, const VtgVector& d, CTActorContact* h) override {
    return inner->QueryGround(s, m, a, d, h);
  }
  int32_t QuerySegment(void* s, uint32_t m, const VtgVector& a, const VtgVector& b) override {
    return inner->QuerySegment(s, m, a, b);
  }
  int32_t SweepSphere(void* s, uint32_t m, const VtgVector& a, const VtgVector& b, float* t) override {
    return inner->SweepSphere(s, m, a, b, t);
  }
};

// A model with the flyers' named nodes.
inline std::vector<uint8_t> FlyerModel() {
  writers::ModelDesc m;
  m.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  m.nodes.push_back({"obj4", 0, writers::Translation(0, 0, 1), {}, false});
  m.nodes.push_back({"Bip01 Neck", 0, writers::Translation(0, -2, 0), {}, false});
  return writers::WriteModel(m);
}

class FlyerTest : public ptest::Particles {
 protected:
  void SetUp() override {
    Particles::SetUp();
    Make(512);
    SeedRandom();
    field = std::make_unique<KindField>();
    world.base = &field->world;
    hits.inner = &field->hits;
    BindEnemyWorld(&world);
    SetActorHits(&hits);
    std::vector<writers::PackageEntry> entries;
    const std::vector<uint8_t> model = FlyerModel();
    for (const char* name : {"bas_00.vtr", "bal_00.vtr", "tob_00.vtr"})
      entries.push_back({writers::kPackModel, name, model, {}});
    AddFlyerMotions(&entries, 2.0f, 1.0f);
    const std::vector<uint8_t> bytes = writers::WritePackage(entries);
    package = testutil::HoldPackage(bytes, &data);
    field->world.base.chain = package.get();
    enemies::RegisterFlyerKinds();
    field->player.at = {0, 0, 0, 0};
  }
  void TearDown() override {
    for (CTObj* o : field->world.base.adopted) delete o;
    enemies::ResetEnemyKinds();
    field.reset();
    Particles::TearDown();
  }

  template <class Kind>
  Kind* Create(uint8_t kind, const VtgVector& at, uint8_t variant = 0) {
    const uint8_t bytes[16] = {kind, 0, 0, 0, 0, 0, 0, 0, 100, 0, 150, 0, 0, 0, variant, 4};
    std::memcpy(params, bytes, sizeof params);
    CTObj* o = enemies::CreateEnemy(nullptr, enemies::SpawnParams{params}, at, false, false);
    return dynamic_cast<Kind*>(o);
  }

  // One field frame: the shadow lies on the ground below, the enemy steps,
  // the gates count down and the frame counter moves on.
  uint32_t Frame(enemies::CTLargeEnemy* e, float groundY = 0.0f) {
    if (CTParticleBase* s = e->m_pShadow.Get()) s->m_vPosition = {e->position.x, groundY, e->position.z, 1};
    const uint32_t r = e->Update();
    field->world.Tick();
    ++world.frame;
    return r;
  }

  // A blow on the enemy's body sphere, taken on its next frame.
  void Hit(enemies::CTLargeEnemy* e, uint8_t type = 1, float yaw = 0.0f) {
    auto* s = KindHits::S(e->m_pHitObj);
    s->flags |= 0x80;
    s->attackKind = type;
    s->power = yaw;
  }
  // Every attack slot taken: each due decision near the player is an attack.
  static void FillSlots() { std::memset(enemies::GetEnemyState().slots, 1, enemies::kAttackSlots); }
  // The first frame counter from `frame` on at which the window's bits are
  // clear and the flyer, `age` frames old now, is past 150.
  static uint32_t WindowOpens(uint32_t frame, uint32_t age, uint32_t bits) {
    uint32_t open = frame;
    while ((open & bits) != 0 || age + (open - frame) < 151) ++open;
    return open;
  }
  // Frames hovering at height y until the swoop starts: the frame counter
  // of the frame it started in, 0 when it never did within `limit`.
  uint32_t SwoopStart(enemies::CTLargeEnemy* e, float y, int limit) {
    for (int i = 0; i < limit; ++i) {
      const uint32_t before = world.frame;
      Frame(e);
      const bool started = e->state == 4;
      e->position.y = y;  // keeps it hovering at the player's side
      if (started) return before;
    }
    return 0;
  }
  // The alerted flyer, `age` frames old, hovers at height y from frame
  // counter `frame` with every attack slot taken: its swoop starts within
  // `limit` frames, not before the window opens and on a frame with the
  // window's bits clear. Gives the frames the window opened and the swoop
  // started.
  void CheckSwoopWindow(enemies::CTLargeEnemy* e, uint32_t frame, uint32_t age, uint32_t bits, float y, int limit,
                        uint32_t* open, uint32_t* swoopAt) {
    FillSlots();
    e->m_cSense.m_bAlerted = 1;
    world.frame = frame;
    *open = WindowOpens(frame, age, bits);
    *swoopAt = SwoopStart(e, y, limit);
    ASSERT_NE(*swoopAt, 0u);
    EXPECT_GE(*swoopAt, *open);
    EXPECT_EQ(*swoopAt & bits, 0u);
  }
  static void Kill(enemies::CTLargeEnemy* e) {
    e->status->hp = 0;
    e->status->flags &= ~uint32_t(kStatusAlive);
  }
  // Kills the flyer with a blow and runs up to 10 frames until one answers
  // other than 0: that answer (1 asks for the flyer's removal), and in
  // *frames the frames that took.
  uint32_t KillByABlow(enemies::CTLargeEnemy* e, int* frames) {
    Kill(e);
    Hit(e);
    uint32_t answer = 0;
    for (*frames = 0; !answer && *frames < 10; ++*frames) answer = Frame(e);
    return answer;
  }
  // Killed by a blow, the flyer asks for its removal and leaves as its one
  // drop with the defeat sound; *frames as KillByABlow gives them.
  void ExpectItLeavesWithItsDrop(enemies::CTLargeEnemy* e, int* frames) {
    EXPECT_EQ(KillByABlow(e, frames), 1u);
    ASSERT_EQ(world.dropped.size(), 1u);
    EXPECT_EQ(world.dropped[0], e);
    EXPECT_EQ(field->sound.Count(96), 1);
  }

  std::unique_ptr<KindField> field;
  FlyerWorld world;
  FlyerHits hits;
  uint8_t params[16] = {};
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
};

}  // namespace enemies_test
