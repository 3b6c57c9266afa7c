// The field as the large kinds see it in tests: a ground that is a flat
// floor, a 10-degree slope or a water plane over a floor, one hit registry
// that records the spheres, attacks and queries, a sound manager that
// records what plays, the enemy world with its four sound gates and camera,
// and a field process that records the screen shake.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "EnemyWorldDouble.h"
#include "enemies/EnemyState.h"
#include "iface/CMActorHits.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "tests/common/ActorHitsDouble.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/common/SoundMngDouble.h"

namespace enemies_test {

// Stands in for the hit registry, sound manager, enemy world and field process that a large enemy
// talks to, so a test can run one against simple, fixed surroundings. A test makes a KindField,
// whose constructor binds the doubles, and sets their plain members to choose what they answer.
// The enemy's calls then land in vectors and counters that the test reads back. The ground choice
// acts through KindHits alone; KindWorld answers height questions by itself. An enemy has to be
// destroyed before its KindField, because its destructor still calls the bound doubles.
enum class Ground { kFlat, kSlope, kWater, kNone };

// y of the ground under (x, z), y growing downward: the slope rises toward +x.
inline float GroundY(Ground g, float x) {
  // Up is negative y, so the minus sign makes the slope climb toward +x: tan 10 degrees is about
  // 0.176, which puts x = 100 at y -17.6.
  if (g == Ground::kSlope) return -std::tan(10.0f * 3.14159265f / 180.0f) * x;
  // Water and kNone give 0 here as well; the queries below put in the water surface or refuse to
  // answer.
  return 0.0f;
}

struct KindHits final : CMActorHitsDouble {
  struct Sphere {
    const VtgMatrix* owner;
    uint8_t kind;
    void* object;
    float radius;
    // Bit 0 marks a live record: it is set from the start and RemoveSphere clears it.
    uint32_t flags = 1;
    uint8_t attackKind = 0, attackByte = 0;
    float power = 0;
    float hitPoint[4] = {};
  };
  struct Attack {
    void* self;
    uint32_t mask;
    CTActorAttack attack;
  };
  Ground ground = Ground::kFlat;
  // Mesh records: the collision data and scale they were made with.
  struct Model {
    // The same record that spheres holds and frees, so it must not be deleted through this
    // pointer.
    Sphere* record;
    const void* collision;
    float scale;
  };
  std::vector<Model> models;
  std::vector<std::pair<void*, void*>> partners;
  std::vector<Sphere*> spheres;
  std::vector<Attack> attacks;
  bool strike = false;  // attacks answer a record
  // Only its address matters, as the non-null record that a striking attack gets back.
  int struckRecord = 0;
  std::vector<int32_t> sphereQueryKinds;
  // Grows in step with groundStarts, so one index gives the mask and the start of the same query.
  std::vector<uint32_t> groundMasks;
  std::vector<VtgVector> groundStarts;

  // This frees the mesh records too, since AddModel puts them in the same vector.
  ~KindHits() override {
    for (Sphere* s : spheres) delete s;
  }
  static Sphere* S(void* s) { return static_cast<Sphere*>(s); }

  void* AddSphere(const VtgMatrix* owner, uint8_t kind, void* object, float radius) override {
    // Each record is allocated on its own, so the pointer handed out stays valid when the vector
    // grows.
    spheres.push_back(new Sphere{owner, kind, object, radius});
    return spheres.back();
  }
  // The record stays allocated, so a test can still read it after the enemy has let it go.
  void RemoveSphere(void* s) override { S(s)->flags &= ~1u; }
  void* AddModel(const VtgMatrix* owner, uint8_t kind, void* object, const void* collision, float scale) override {
    spheres.push_back(new Sphere{owner, kind, object, 0});
    models.push_back({spheres.back(), collision, scale});
    return spheres.back();
  }
  void SetPartner(void* record, void* partner) override { partners.push_back({record, partner}); }
  float GetRadius(void* s) override { return S(s)->radius; }
  void SetRadius(void* s, float r) override { S(s)->radius = r; }
  uint32_t GetFlags(void* s) override { return S(s)->flags; }
  // Clearing comes last, so a bit named in both masks ends up off: flags 1 with set 6 and clear 2
  // gives 5.
  void ChangeFlags(void* s, uint32_t set, uint32_t clear) override { S(s)->flags = (S(s)->flags | set) & ~clear; }
  uint8_t GetAttackKind(void* s) override { return S(s)->attackKind; }
  uint8_t GetTouchedBy(void*) override { return 0; }
  float GetAttackPower(void* s) override { return S(s)->power; }
  void SetAttackPower(void* s, float p) override { S(s)->power = p; }
  uint8_t GetAttackByte(void* s) override { return S(s)->attackByte; }
  void GetHitPoint(void* s, float out[4]) override { std::memcpy(out, S(s)->hitPoint, sizeof S(s)->hitPoint); }
  int32_t GetKindClass(void*) override { return 0; }
  void* GetOwner(void* s) override { return S(s)->object; }
  CTCharStatus* GetOwnerStatus(void*) override { return nullptr; }
  void SetHitHandler(void*, CTActorHitHandler) override {}
  int32_t AttackSphere(void* self, uint32_t mask, const CTActorAttack& a) override {
    // Goes through the record form, so both forms of the attack land in attacks and obey strike.
    return AttackSphereRecord(self, mask, a) ? 1 : 0;
  }
  void* AttackSphereRecord(void* self, uint32_t mask, const CTActorAttack& a) override {
    // The attack is stored by value, because the caller's own may be gone when the test looks at
    // it.
    attacks.push_back({self, mask, a});
    return strike ? &struckRecord : nullptr;
  }
  // Capsules and rays: recorded, answered by strikeCapsule.
  std::vector<Attack> capsules;
  bool strikeCapsule = false;
  int32_t AttackCapsule(void* self, uint32_t mask, const CTActorAttack& a) override {
    capsules.push_back({self, mask, a});
    return strikeCapsule ? 1 : 0;
  }
  const VtgMatrix* GetOwnerMatrix(void* s) override { return S(s)->owner; }
  void SetOwnerMatrix(void* s, const VtgMatrix* owner) override { S(s)->owner = owner; }
  int32_t QuerySpheres(void*, uint32_t, CTActorSphereVisit, void*) override { return 0; }
  // Floors only: the nearest ground point below the centre within the radius.
  int32_t SphereQuery(void*, int32_t which, uint32_t, const VtgVector& c, float radius,
                      CTActorContact* contact) override {
    // Noted before any refusal, so queries that find nothing are counted too.
    sphereQueryKinds.push_back(which);
    if (which != 1 || ground == Ground::kNone) return 0;
    const float gy = GroundY(ground, c.x);
    // Over a flat floor with radius 15, a centre at y -5 is 5 above it and touches; at y -20 it is
    // too high, and at y 3 it is already below the floor and gets no contact.
    if (gy - c.y > radius || gy < c.y) return 0;
    contact->point[0] = c.x, contact->point[1] = gy, contact->point[2] = c.z, contact->point[3] = 1;
    contact->normal[0] = 0, contact->normal[1] = -1, contact->normal[2] = 0, contact->normal[3] = 0;
    contact->attribute = 0;
    return 1;
  }
  // A ray straight down meets the ground below its start; the water plane
  // (y -2) only answers masks that take water surfaces.
  int32_t QueryGround(void*, uint32_t mask, const VtgVector& start, const VtgVector& dir,
                      CTActorContact* hit) override {
    groundMasks.push_back(mask);
    groundStarts.push_back(start);
    // Only the sign of dir.y is looked at: the ray is taken as vertical through start, with no
    // limit on its length.
    if (ground == Ground::kNone || dir.y <= 0) return 0;
    float gy = GroundY(ground, start.x);
    // The surface replaces the floor for such a mask. A start at y -1, between the two, therefore
    // finds nothing, while without the bit it meets the floor at 0.
    if (ground == Ground::kWater && (mask & 0x01000000)) gy = -2.0f;
    if (gy < start.y) return 0;
    hit->point[0] = start.x, hit->point[1] = gy, hit->point[2] = start.z, hit->point[3] = 1;
    const float a = ground == Ground::kSlope ? 10.0f * 3.14159265f / 180.0f : 0.0f;
    hit->normal[0] = std::sin(a), hit->normal[1] = -std::cos(a), hit->normal[2] = 0, hit->normal[3] = 0;
    hit->attribute = 0;
    return 1;
  }
  int32_t QuerySegment(void*, uint32_t, const VtgVector&, const VtgVector&) override { return 0; }
  // A t of 1 with the answer 0 means the whole path is free, so no sweep is cut short here.
  int32_t SweepSphere(void*, uint32_t, const VtgVector&, const VtgVector&, float* t) override {
    *t = 1.0f;
    return 0;
  }
};

struct KindSound final : CMQuietSoundMngDouble {
  // Sounds without a position are neither recorded nor given a handle; only PlaySe3D fills played.
  int32_t PlaySe(int32_t) override { return -1; }
  void StopSe(int32_t h) override { stopped.push_back(h); }
  int32_t PlaySe3D(int32_t id, int32_t, float, float, float) override {
    played.push_back(id);
    // Handles run 100, 101, 102 and so on, so a test can tell two plays of the same id apart and
    // none equals -1.
    return nextHandle++;
  }
  // Keeps the handle of each move, not the place, so repeated entries count the moves.
  void SetSe3DPosition(int32_t h, int32_t, float, float, float) override { moved.push_back(h); }
  int Count(int32_t id) const {
    int n = 0;
    for (int32_t p : played) n += p == id;
    return n;
  }
  std::vector<int32_t> played, stopped, moved;
  int32_t nextHandle = 100;
};

struct KindWorld final : CMEnemyWorldDouble {
  WorldDouble base;
  uint8_t gates[12] = {};
  // With y downward the eye is 50 above and 100 in front of the origin. An object at the origin
  // has a cosine of about 0.89 to the view direction, inside the 0.7 limit that the large enemies
  // are culled by.
  VtgVector eyeAt{0, -50, 100, 0}, dirAt{0, 0, -1, 0};
  bool unhittable = false;
  int32_t map = 0;
  int32_t MapNumber() override { return map; }
  const VtgVector* PlayerPosition() override { return base.PlayerPosition(); }
  float PlayerFacingYawFrom(const VtgVector& p) override { return base.PlayerFacingYawFrom(p); }
  int32_t CountLiveEnemies(int32_t m, int32_t k) override { return base.CountLiveEnemies(m, k); }
  void MakeChest(const VtgVector& a, float y, uint16_t w, uint16_t f) override { base.MakeChest(a, y, w, f); }
  void MakeBarrier(const VtgVector& a, const VtgVector& d, uint16_t f) override { base.MakeBarrier(a, d, f); }
  CMPackage* PackageChain() override { return base.chain; }
  void LoadPackage(const char* p) override { base.LoadPackage(p); }
  void AdoptEnemy(CTObj* e, bool b) override { base.AdoptEnemy(e, b); }
  CTObj* PlayerObject() override { return base.playerObject; }
  const VtgVector* CameraEye() override { return &eyeAt; }
  const VtgVector* CameraDirection() override { return &dirAt; }
  // Hands out the live byte, so what an enemy writes shows in gates and Tick counts it down.
  // Numbers outside 0 to 11 get null.
  uint8_t* SoundGate(int32_t n) override { return n >= 0 && n < 12 ? &gates[n] : nullptr; }
  bool TargetUnhittable(CTObj*) override { return unhittable; }
  // The height is 0 whatever KindHits::ground says, so a slope or water test has to go through the
  // hit registry's queries.
  bool GroundAt(uint32_t, const VtgVector&, float* y) override {
    *y = 0;
    return true;
  }
  bool hold = false;
  VtgVector holdAt{};
  bool HoldPoint(VtgVector* out) override {
    // Without a hold point the caller's vector is left as it was.
    if (hold) *out = holdAt;
    return hold;
  }
  // Bodies hold still where they were made.
  struct Body {
    VtgMatrix at;
    VtgVector velocity[8];
  };
  std::vector<Body*> bodies;
  int freed = 0;
  void* MakeBody(const VtgMatrix& at, const VtgVector&, const VtgVector v[8]) override {
    // The eight velocities are copied one by one because the array parameter is really a pointer
    // and cannot initialise the member array.
    bodies.push_back(new Body{at, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}});
    return bodies.back();
  }
  bool StepBody(void* b, VtgMatrix* m, VtgVector* centre) override {
    *m = static_cast<Body*>(b)->at;
    *centre = m->col[3];
    return true;
  }
  // Counts only: the body stays in bodies until the world's destructor deletes it, so a test can
  // still inspect it.
  void FreeBody(void*) override { ++freed; }
  ~KindWorld() override {
    for (Body* b : bodies) delete b;
  }
  int drops = 0;
  void DropLargeEnemyItems(CTObj*, CTCharStatus*, const VtgVector&, bool) override { ++drops; }
  // The field counts the gates down each frame.
  void Tick() {
    // A gate set to 4 is open again after four calls. The zero check keeps an open gate from
    // wrapping round to 255. Nothing here calls Tick, so a test has to do it for each frame it
    // plays.
    for (uint8_t& g : gates)
      if (g) --g;
  }
};

// A world over a kind world that a fixture overrides in part: the answers it
// leaves alone are the kind world's.
struct OverKindWorld : CMEnemyWorldDouble {
  OverKindWorld() = default;
  // Only the pointer is kept, so the kind world must outlive this one.
  explicit OverKindWorld(KindWorld& w) : base(&w) {}
  KindWorld* base = nullptr;  // set before the world is bound
  // The calls forwarded here need base to be set. Those not listed, such as GroundAt, HoldPoint
  // and MakeBody, get the answers of CMEnemyWorldDouble and not the kind world's.
  const VtgVector* PlayerPosition() override { return base->PlayerPosition(); }
  float PlayerFacingYawFrom(const VtgVector& p) override { return base->PlayerFacingYawFrom(p); }
  int32_t CountLiveEnemies(int32_t m, int32_t k) override { return base->CountLiveEnemies(m, k); }
  void MakeChest(const VtgVector& a, float y, uint16_t w, uint16_t f) override { base->MakeChest(a, y, w, f); }
  void MakeBarrier(const VtgVector& a, const VtgVector& d, uint16_t f) override { base->MakeBarrier(a, d, f); }
  CMPackage* PackageChain() override { return base->PackageChain(); }
  void LoadPackage(const char* p) override { base->LoadPackage(p); }
  void AdoptEnemy(CTObj* e, bool b) override { base->AdoptEnemy(e, b); }
  CTObj* PlayerObject() override { return base->PlayerObject(); }
  const VtgVector* CameraEye() override { return base->CameraEye(); }
  const VtgVector* CameraDirection() override { return base->CameraDirection(); }
  uint8_t* SoundGate(int32_t n) override { return base->SoundGate(n); }
};

struct KindFieldProc final : COQuietFieldDouble {
  struct Shake {
    float amplitude, phase, step;
  };
  std::vector<Shake> shakes;
  void SetScreenShake(float a, float p, float s) override { shakes.push_back({a, p, s}); }
};

// Binds all of it for a test's life; the player stands where the test puts it.
struct KindField {
  KindHits hits;
  KindSound sound;
  KindWorld world;
  KindFieldProc field;
  PointObj player;
  KindField() {
    // The enemy state is global, so counts and slots left by an earlier test are dropped before
    // anything is bound.
    enemies::ResetEnemyState();
    world.base.playerObject = &player;
    BindEnemyWorld(&world);
    SetActorHits(&hits);
    SetSoundMng(&sound);
    SetFieldProc(&field);
  }
  ~KindField() {
    // Runs before the members are destroyed, so no global is left pointing at a dead double.
    SetFieldProc(nullptr);
    SetSoundMng(nullptr);
    SetActorHits(nullptr);
    BindEnemyWorld(nullptr);
  }
  // The globals hold addresses inside this object, and a copy's destructor would unbind them while
  // the first was still in use.
  KindField(const KindField&) = delete;
  KindField& operator=(const KindField&) = delete;
};

}  // namespace enemies_test
