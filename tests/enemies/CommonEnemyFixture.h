// Common enemies driven frame by frame without models: a scripted motion
// player (a motion advances by a fixed phase step and ends at 1 when played
// once), a flat floor at a height the test sets, a small sphere registry and
// a field double that records what the enemies hand it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTParticleSpawn.h"
#include "core/Random.h"
#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "tests/common/ActorHitsDouble.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/KnownRandom.h"
#include "tests/common/ParticleRequests.h"
#include "tests/enemies/EnemyWorldDouble.h"

namespace common_test {

using namespace enemies;

// The record behind the void* handles that HitsDouble gives out; a null owner marks one that has
// been removed.
struct Sphere {
  void* owner = nullptr;
  float radius = 0;
  uint8_t kind = 0;
  uint32_t flags = 0;
};

class HitsDouble final : public CMQuietActorHitsDouble {
 public:
  // The handle is the address of a heap record, so it stays valid when the vector grows. The
  // matrix is ignored, which leaves a sphere here with no position.
  void* AddSphere(const VtgMatrix*, uint8_t kind, void* owner, float radius) override {
    spheres.push_back(std::make_unique<Sphere>());
    Sphere* s = spheres.back().get();
    s->owner = owner, s->kind = kind, s->radius = radius;
    return s;
  }
  // Clears the owner but keeps the record, so a handle held after removal can still be read and
  // spheres.size() counts each sphere ever added.
  void RemoveSphere(void* s) override { S(s)->owner = nullptr; }
  float GetRadius(void* s) override { return S(s)->radius; }
  void SetRadius(void* s, float r) override { S(s)->radius = r; }
  uint32_t GetFlags(void* s) override { return S(s)->flags; }
  // Sets before it clears, so a bit named in both ends up clear: flags 1 with set 6 and clear 2
  // gives 7, then 5.
  void ChangeFlags(void* s, uint32_t set, uint32_t clear) override { S(s)->flags = (S(s)->flags | set) & ~clear; }
  void* GetOwner(void* s) override { return S(s)->owner; }
  int32_t AttackSphere(void*, uint32_t, const CTActorAttack&) override { return 0; }
  int32_t QueryGround(void*, uint32_t, const VtgVector& from, const VtgVector&, CTActorContact* hit) override {
    // With y down, a larger y is lower. The 0.001 lets an enemy standing on the floor still find
    // it despite rounding. The ray's length is not looked at, so a floor far below counts too.
    if (!ground || from.y > floorY + 0.001f) return 0;  // only a floor below the start
    // Only the height is written; the contact's other fields keep what the caller put there.
    hit->point[1] = floorY;
    return 1;
  }
  void SetKind(void* s, uint8_t k) override { S(s)->kind = k; }
  uint8_t GetKind(void* s) override { return S(s)->kind; }

  std::vector<std::unique_ptr<Sphere>> spheres;
  bool ground = true;
  float floorY = 0.0f;

 private:
  static Sphere* S(void* s) { return static_cast<Sphere*>(s); }
};

// What the enemies hand the field.
struct FieldDouble final : CMEmptyEnemyWorldDouble {
  CTObj* playerObject = nullptr;
  const VtgVector* PlayerPosition() override { return playerObject ? playerObject->GetPosition() : nullptr; }
  float PlayerFacingYawFrom(const VtgVector&) override { return 0.0f; }
  CMPackage* chain = nullptr;
  std::vector<CTObj*> adopted;
  CMPackage* PackageChain() override { return chain; }
  void AdoptEnemy(CTObj* enemy, bool) override { adopted.push_back(enemy); }
  CTObj* PlayerObject() override { return playerObject; }
  // The answer is height 0 whatever HitsDouble::floorY says, so a test that moves the floor
  // changes QueryGround and MoveWithCollision but not this.
  bool GroundAt(uint32_t, const VtgVector&, float* y) override {
    *y = 0;
    return true;
  }
  bool pose = false;
  int32_t defeats = 0, exitCode = 0;
  struct Part {
    std::string model;
    int32_t mode;
    VtgVector velocity;
  };
  std::vector<Part> parts;
  struct Bomb {
    VtgVector at, velocity;
    int32_t mode;
  };
  std::vector<Bomb> bombs;
  int32_t companions = 0, companionsEnded = 0;
  int32_t companionToken = 0;

  bool PlayerSpecialPose() override { return pose; }
  // The count includes the defeat being reported, so the first call answers 1.
  int32_t CountCommonDefeat() override { return ++defeats; }
  void SetExitCode(int32_t code) override { exitCode = code; }
  void BreakOffPart(const char* model, int32_t mode, const VtgMatrix&, const VtgVector& v, const VtgVector&, float,
                    float) override {
    // A null name is stored as an empty string, because a std::string must not be built from null.
    parts.push_back({model ? model : "", mode, v});
  }
  void ThrowBomb(const VtgVector& at, float, const VtgVector& v, int32_t mode, CTObj*) override {
    bombs.push_back({at, v, mode});
  }
  void* MakeCompanion(CTObj*, void*) override {
    ++companions;
    // Companions share this one address as their non-null handle; only the two counters tell how
    // many were made and ended.
    return &companionToken;
  }
  void EndCompanion(void*) override { ++companionsEnded; }
};

using testutil::CountParticles;
using testutil::MadeParticles;
using testutil::RecordParticle;

class Enemy : public CTCommonEnemy {
 public:
  explicit Enemy(const uint8_t* map = nullptr, uint8_t kind = 0x23) : CTCommonEnemy(nullptr, nullptr, nullptr, 0, map) {
    status->Init(kind, 0);
    // Set after Init, so the enemy starts with 100 of 100 whatever its kind.
    status->maxHp = 100, status->hp = 100;
    statusType = kind;
    m_nKind = kind;
    rec.maxSpeed = 1.0f;
  }
  // Restarting the motion already playing also rewinds it and adds an entry to plays. The speed is
  // only recorded: Frame advances by step.
  void PlayMotion(int32_t m, float speed, float, bool once_, float from = 0.0f) override {
    playing = m, phase = from, once = once_, ended = false, playSpeed = speed;
    plays.push_back(m);
  }
  uint32_t PlayingMotion() override { return uint32_t(playing); }
  float GetMotionPhase() override { return phase; }
  bool IsMotionEnded() override { return ended; }
  float GetMotionBlend() override { return 1.0f; }
  bool IsBlendDone() override { return true; }
  // Leaves ended as it is; only PlayMotion clears it.
  void SetMotionLoop(bool on) override { once = !on; }
  void SetMotionSpeed(float) override {}
  float MotionLength(int32_t) override { return 1.0f; }
  int32_t RunAttackEvents(int32_t, uint32_t) override { return strikes; }
  bool CanChainAttack(int32_t) override { return phase >= 0.5f; }
  // Flat floor at the registry's height: falls under a gravity of 0.1 and
  // lands on it.
  int32_t MoveWithCollision(VtgVector* v) override {
    position.x += v->x, position.z += v->z;
    // Takes the sideways move back as a wall would, while v keeps its speed and the fall below
    // still runs.
    if (frozen) position.x -= v->x, position.z -= v->z;
    if (!floorPhysics) return 0;
    position.y += v->y;
    // Gravity is added after the move, so it counts from the next frame. At rest on a floor at 0,
    // v->y goes from 0 to 0.1, which passes the landing test and is put back to 0.
    v->y += 0.1f;
    // The v->y > 0 test keeps an enemy that is still rising from being landed. Without hits or
    // ground it falls on without end.
    if (hits && hits->ground && position.y >= hits->floorY && v->y > 0) {
      position.y = hits->floorY, v->y = 0;
      rec.flags &= ~actors::AF_AIRBORNE;
    } else if (v->y != 0) {
      rec.flags |= actors::AF_AIRBORNE;
    }
    return 0;
  }
  // The states run before the motion advances, so they see the phase the last frame left, and a
  // motion started in RunState is already one step in when this returns.
  void Frame() {
    ++rec.frame;
    // A timer at 0 is left alone and so cannot wrap. One at 1 runs out here, before this frame's
    // states look at the spheres.
    if (rec.hitFlag8Timer && --rec.hitFlag8Timer == 0) ChangeSphereFlags(0, kBodyRecentlyHit);
    PreState(rec);
    RunState(rec);
    phase += step;
    // A motion played once is held at 1 with ended set. A looping one keeps its overshoot: 0.98
    // plus 0.05 wraps to 0.03.
    if (phase >= 1.0f) {
      if (once)
        phase = 1.0f, ended = true;
      else
        phase -= 1.0f;
    }
  }

  // The concrete type, because MoveWithCollision reads ground and floorY directly; Make sets it.
  HitsDouble* hits = nullptr;
  int32_t playing = -1;
  float phase = 0.0f, step = 0.05f, playSpeed = 0.0f;
  bool once = false, ended = false, frozen = false, floorPhysics = true;
  int32_t strikes = 0;
  std::vector<int32_t> plays;
};

class CommonEnemyTest : public ::testing::Test {
 protected:
  // Binds the doubles to the global hooks the enemies call through, so this must run before an
  // enemy is made.
  void SetUp() override {
    ResetEnemyState();
    SetActorHits(&hits);
    BindEnemyWorld(&field);
    field.playerObject = &player;
    actors::SetParticleSpawner(RecordParticle);
    MadeParticles().clear();
    ResetEnemyColourCache();
    RandomState seed = SaveRandomState();
    // Fixed state words make the random choices the same in each test and each run.
    seed.a[0] = 0x12345678, seed.a[1] = 0x9abcdef0, seed.a[2] = 0x0fedcba9, seed.a[3] = 0x87654321;
    random.Put(seed);
  }
  void TearDown() override {
    // The enemies go first, while the doubles are still bound, so whatever their destructors call
    // still has something to reach.
    enemies.clear();
    actors::SetParticleSpawner(nullptr);
    BindEnemyWorld(nullptr);
    SetActorHits(nullptr);
  }
  // An enemy at the point, home there, aware of the player object.
  Enemy& Make(float x, float z, const uint8_t* map = nullptr, uint8_t kind = 0x23) {
    // Held by pointer, so the reference returned stays good when later calls grow the vector.
    enemies.push_back(std::make_unique<Enemy>(map, kind));
    Enemy& e = *enemies.back();
    e.hits = &hits;
    e.position = {x, 0, z, 0};
    e.m_vHome = e.position;
    e.m_cSense.m_pTarget = &player;
    e.swordNode = 0;
    return e;
  }
  // A kmo (kind 0x1d, sub type 1) at the point in the colour, which it takes
  // at once.
  Enemy& MakeKmo(float x, uint8_t colour) {
    Enemy& e = Make(x, 0, kDefaultMotionMap, 0x1d);
    e.m_nSubType = 1;
    e.m_nColour = colour;
    // Takes no arguments, so the sub type and colour have to be in the fields by now.
    e.ApplyKmoColour();
    return e;
  }

  testutil::KnownRandom random;
  HitsDouble hits;
  FieldDouble field;
  enemies_test::PointObj player;
  // Declared last and so destroyed first, before the hits and player that the enemies point to.
  std::vector<std::unique_ptr<Enemy>> enemies;
};

}  // namespace common_test
