// The striking particles' surroundings, each a recording double: the field
// (map attacks, a floor plane for segment tests, shakes), the owners, the
// hit registry, the large enemies' area attack and the effect manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ParticleFixture.h"
#include "core/Random.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "particles/AreaAttacker.h"
#include "particles/ParticleOwners.h"
#include "particles/ParticleSpawn.h"
#include "tests/common/ActorHitsDouble.h"
#include "tests/common/EffectMngDouble.h"
#include "tests/common/KnownRandom.h"

namespace ctest {

// Gives the striking particles a set of doubles in place of the game and a fixture that installs
// them. A test presets the doubles' public fields to choose the answers, runs particles, then
// compares the recorded text lines, counters and copied arguments. The field and hit doubles
// belong together: the field owns the flying records, and the hit registry casts the opaque
// pointers back to those records to read or change their flags. The fixture installs the doubles
// before it makes the manager, and it clears the pointers to the owners, hits, effects and
// attacker before the base teardown.
class CombatWorld final : public ptest::SwitchedWorld {
 public:
  // The point is written even when hasFloor is false, so only the return value says whether there
  // is ground. The hit pointer must not be null.
  bool GroundBelow(const VtgVector& at, bool, ParticleGroundHit* hit) override {
    hit->point = {at.x, floorY, at.z, 1.0f};
    return hasFloor;
  }
  const VtgVector* PlayerPosition() override { return nullptr; }
  // The position is dropped and the radius is rounded to two decimals: value 10, kind 2, mode 0
  // and radius 1.5 give "player 10 2 0 r=1.50".
  bool AttackSphereAsPlayer(const VtgVector& at, int32_t value, int32_t kind, int32_t mode, float radius) override {
    char line[128];
    std::snprintf(line, sizeof line, "player %d %d %d r=%.2f", value, kind, mode, double(radius));
    playerAttacks.push_back(line);
    (void)at;
    return true;
  }
  // The map is one floor plane at floorY (y down: below it is y > floorY).
  bool MapSegmentHit(const VtgVector& start, const VtgVector& vector, uint32_t mask,
                     ParticleGroundHit* contact) override {
    // Counted before any test, so misses are included.
    ++segments;
    lastMask = mask;
    // The wall is hit when the two ends lie on different sides of it, and an end exactly on it
    // counts as the lower side. With the wall at 10, a start of 8 moving by 5 hits, while a start
    // of 10 moving by -3 does not. It is tested before the floor, so it wins when both are met.
    if (wallX && ((start.x <= *wallX) != (start.x + vector.x <= *wallX))) {
      // The contact keeps the start's y and z; it is not moved along the segment to the true
      // crossing.
      if (contact) contact->point = {*wallX, start.y, start.z, 1.0f}, contact->normal = wallNormal;
      return true;
    }
    // Misses only when both ends are above the floor, so a segment that starts on or below it hits
    // without crossing. With floorY 0 and a start at y -5, a vector of 3 ends at -2 and misses,
    // while one of 5 ends at 0 and hits.
    if (!hasFloor || (start.y < floorY && start.y + vector.y < floorY)) return false;
    // With y down, a normal of -1 in y points up from the floor.
    if (contact) contact->point = {start.x, floorY, start.z, 1.0f}, contact->normal = {0, -1, 0, 0};
    return true;
  }
  // The matrix is kept by address, so it must outlive any reading of the record through it. The
  // returned pointer is what the hit double later takes as its sphere.
  void* AddFlyingRecord(const VtgMatrix* at, uint8_t kind, float radius) override {
    records.push_back({at, kind, radius, 0x201});
    return &records.back();
  }
  bool StrikerYaw(void*, float* yaw) override {
    *yaw = strikerYaw;
    return true;
  }
  void SetMapAttack(int32_t kind, int32_t id) override {
    mapAttacks.push_back(std::to_string(kind) + "," + std::to_string(id));
  }
  void LeaveAfterImage(const VtgVector&, const VtgVector&) override { ++afterImages; }
  // The first claim of a slot stores the frames and succeeds; later ones fail while the value is
  // non-zero. Nothing here counts it down, so a test that wants the slot free again must clear it.
  // The slot must be 0 to 3.
  bool TakeSoundCooldown(int32_t slot, uint8_t frames) override {
    if (cooldown[slot]) return false;
    cooldown[slot] = frames;
    return true;
  }
  void ShakeCamera(float amplitude, float phase, float step) override {
    char line[96];
    std::snprintf(line, sizeof line, "shake %.2f %.2f %.2f", double(amplitude), double(phase), double(step));
    shakes.push_back(line);
  }
  bool AdhocPlay() override { return adhoc; }

  struct Record {
    const VtgMatrix* matrix;
    uint8_t kind;
    float radius;
    uint32_t flags;
  };
  // A deque, because push_back leaves its earlier elements in place. The pointers handed out as
  // handles would dangle if a vector grew.
  std::deque<Record> records;
  // A plane across x at *wallX, facing wallNormal.
  const float* wallX = nullptr;
  VtgVector wallNormal{-1, 0, 0, 0};
  float strikerYaw = 0.0f;
  int32_t afterImages = 0;
  uint8_t cooldown[4] = {};
  std::vector<std::string> mapAttacks;
  bool hasFloor = false, adhoc = false;
  float floorY = 0.0f;
  int32_t segments = 0;
  uint32_t lastMask = 0;
  std::vector<std::string> playerAttacks, shakes;
};

// Ignores which owner is asked about: every owner pointer gets the same preset answers.
class RecordingOwners final : public ParticleOwners {
 public:
  bool BladePoint(const void*, VtgVector* out) override {
    *out = blade;
    return true;
  }
  uint32_t HeldButtons(const void*) override { return held; }
  uint8_t Side(const void*) override { return side; }
  float Yaw(const void*) override { return yaw; }
  bool HasStatus(const void*) override { return status; }
  void SetAttack(const void*, int32_t kind, int32_t id) override {
    // Attacks and restores go into one string, each with a trailing space, so their order can be
    // compared: kind 3, id 7 and then a restore give "attack(3,7) restore ".
    calls += "attack(" + std::to_string(kind) + "," + std::to_string(id) + ") ";
  }
  void RestoreAttack(const void*) override { calls += "restore "; }
  void* WeaponHitRecord(const void*) override { return weapon; }
  uint32_t WeaponFlags(const void*) override { return weaponFlags; }
  void PrepareBladeCatch(const void*) override { ++prepared; }
  void CatchReturningBlade(const void*) override { ++caught; }

  VtgVector blade{0, 0, 0, 1};
  uint32_t held = 0;
  uint8_t side = 0;
  float yaw = 0.0f;
  bool status = true;
  // Non-null by default but not a flying record. A test whose code passes it to the hit double's
  // flag calls must store a real CombatWorld::Record here.
  void* weapon = this;
  uint32_t weaponFlags = 0;
  std::string calls;
  int32_t prepared = 0, caught = 0;
};

// Every registry query answers "nothing" unless the test says otherwise;
// the attacks are kept.
class RecordingHits final : public CMQuietActorHitsDouble {
 public:
  struct Attack {
    bool capsule;
    uint32_t mask;
    CTActorAttack attack;
  };
  void* AddSphere(const VtgMatrix*, uint8_t, void*, float) override { return nullptr; }
  // Only the flags are zeroed. The record stays in the field's deque, so its handle remains valid
  // and the test can see the removal.
  void RemoveSphere(void* s) override { static_cast<CombatWorld::Record*>(s)->flags = 0; }
  float GetRadius(void*) override { return 0.0f; }
  void SetRadius(void*, float) override {}
  // The records are the field double's.
  uint32_t GetFlags(void* s) override { return static_cast<CombatWorld::Record*>(s)->flags; }
  void ChangeFlags(void* s, uint32_t set, uint32_t clear) override {
    auto* r = static_cast<CombatWorld::Record*>(s);
    // Clearing comes last, so a bit named in both masks ends up clear: 0x201 with set 0x202 and
    // clear 0x200 gives 0x003.
    r->flags = (r->flags | set) & ~clear;
  }
  void* GetOwner(void*) override { return nullptr; }
  int32_t AttackSphere(void*, uint32_t mask, const CTActorAttack& attack) override {
    attacks.push_back({false, mask, attack});
    return strikes;
  }
  int32_t AttackCapsule(void*, uint32_t mask, const CTActorAttack& attack) override {
    attacks.push_back({true, mask, attack});
    return strikes;
  }
  int32_t QueryGround(void*, uint32_t, const VtgVector&, const VtgVector&, CTActorContact*) override { return 0; }

  int32_t strikes = 0;
  std::vector<Attack> attacks;
};

class RecordingAttacker final : public AreaAttacker {
 public:
  CTHitObj* AttackSphere(const void* owner, const VtgVector& at, int32_t hitType, int32_t power, float radius,
                         int32_t flag) override {
    char line[128];
    std::snprintf(line, sizeof line, "area %d %d r=%.2f %d", hitType, power, double(radius), flag);
    lines.push_back(line);
    (void)owner;
    // The double's own address stands for a hit. It is no real CTHitObj, so callers may compare it
    // with null but must not read through it.
    return strikes(at) ? reinterpret_cast<CTHitObj*>(this) : nullptr;
  }
  // Any owner stands at ownerAt.
  bool OwnerPosition(const void* owner, VtgVector* out) override {
    // A null owner leaves the output untouched.
    if (owner) *out = ownerAt;
    return owner != nullptr;
  }
  VtgVector ownerAt{0, 0, 0, 1};
  void ExcludeRecord(const void*, void*) override {}
  std::function<bool(const VtgVector&)> strikes = [](const VtgVector&) { return false; };
  std::vector<std::string> lines;
};

// The third parameter of CreateEffect follows the interface's type.
template <typename T>
struct ThirdParameter;
// Matches a non-const member function with exactly three parameters. The primary template has no
// body, so any other signature stops the build at the alias below.
template <typename C, typename R, typename A, typename B, typename X>
struct ThirdParameter<R (C::*)(A, B, X)> {
  using type = X;
};
using CreateEffectParameter = ThirdParameter<decltype(&CMEffectMng::CreateEffect)>::type;

class RecordingEffects final : public CMEffectMngDouble {
 public:
  class Effect final : public CTEffect {
   public:
    // Serials start at 1 and follow creation order, so no two effects of one double share a
    // serial.
    explicit Effect(uint32_t s) { serial_ = s; }
  };
  ~RecordingEffects() override {
    for (Effect* e : effects) delete e;
  }
  CTEffect* CreateEffect(int32_t kind, const VtgVector* position, CreateEffectParameter) override {
    lines.push_back("create " + std::to_string(kind) + (position ? " by address" : ""));
    // Keeps the address itself, not the position, at the same index as the effect in effects.
    // DetachPointsIn relies on having the address.
    followed.push_back(position);
    effects.push_back(new Effect(uint32_t(effects.size() + 1)));
    return effects.back();
  }
  CTEffect* CreateEffectAt(int32_t kind, const VtgVector& position) override {
    lines.push_back("create " + std::to_string(kind) + " at a copy");
    atCopy.push_back(position);
    return nullptr;
  }
  void DetachPointsIn(const void* begin, size_t size) override {
    for (const VtgVector*& f : followed) {
      const auto* b = static_cast<const uint8_t*>(begin);
      const auto* p = reinterpret_cast<const uint8_t*>(f);
      // The range is half open: a point at begin is detached, one at begin + size is not. Since f
      // is a reference, the entry itself becomes null and keeps its index, and detaching the same
      // range again records nothing more for it.
      if (p >= b && p < b + size) f = nullptr, lines.push_back("detach");
    }
  }
  void StopEffect(CTEffect*) override { lines.push_back("stop"); }
  bool IsAlive(const CMEffectHandle&) override { return true; }
  CMGlowHandle SpawnGlowParticle(const VtgVector*, const VtgVector*, float) override { return {}; }
  void SwitchOffGlow(const CMGlowHandle&) override {}

  std::vector<std::string> lines;
  std::vector<const VtgVector*> followed;
  std::vector<VtgVector> atCopy;
  std::vector<Effect*> effects;
};

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : "; ") + l;
  return s;
}

class Combat : public ptest::Particles {
 protected:
  void SetUp() override {
    ptest::Particles::SetUp();
    random.Seed();
    SetParticleWorld(&field);
    SetParticleOwners(&owners);
    SetActorHits(&hits);
    SetEffectMng(&effects);
    SetAreaAttacker(&attacker);
    // Made last, once every double is in place.
    mng = Make();
  }
  void TearDown() override {
    // The doubles are members of this fixture, so these pointers are cleared while the objects
    // still exist.
    SetAreaAttacker(nullptr);
    SetEffectMng(nullptr);
    SetActorHits(nullptr);
    SetParticleOwners(nullptr);
    ptest::Particles::TearDown();
  }
  // Made with the kind's initialisation run, then the owner stored, as the
  // creators do.
  CTParticle* Make3D(uint8_t kind, uint16_t texSet, const VtgVector& at, const void* owner = nullptr) {
    CTParticle* p = mng->Create(kind, texSet, &at, 0);
    if (p) p->m_pOwner = owner;
    return p;
  }
  // The kinds alive in the 3D list.
  std::vector<int32_t> Live3DKinds() {
    std::vector<int32_t> kinds;
    for (ParticleNode* n = mng->GetList3D()->Begin(); n != mng->GetList3D()->End(); n = n->next)
      if (n->particle->IsAlive()) kinds.push_back(n->particle->m_nKind);
    return kinds;
  }

  testutil::KnownRandom random;
  CombatWorld field;
  RecordingOwners owners;
  RecordingHits hits;
  RecordingAttacker attacker;
  RecordingEffects effects;
  CMParticleMngImp* mng = nullptr;
  // Only its address matters: it serves as an owner the doubles can tell from null.
  int32_t ownerTag = 0;
  const void* owner = &ownerTag;
};

}  // namespace ctest
