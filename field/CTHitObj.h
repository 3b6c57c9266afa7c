// Collision records and the hit registry: spheres, wall planes and collision
// models registered in one list, their map hit attributes, the per-step
// removal of dead records, and the queries over them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/CTRef.h"
#include "field/ObjList.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgCollision.h"
#include "vtg/VtgMath.h"

// Map hit attributes: attribute n is bit n of an attribute mask and bit 20 + n
// of a query mask.
enum : int32_t {
  kAttrGround,
  kAttrGrass,
  kAttrRock,
  kAttrPuddle,
  kAttrWater,
  kAttrMapChange,
  kAttrWall,
  kAttrShadow,
  kAttrBoard,
  kAttrBridge,
  kAttrInfinity,
  kAttrCount
};
extern const char* const kMapHitAttributeNames[kAttrCount];

enum : uint32_t {
  kHitActive = 0x1,
  kHitNoAttack = 0x8,  // left out of the attack queries and FindInCone
  kHitIgnored = 0x10,  // left out of every query
  kHitTouched = 0x40,
  kHitStruck = 0x80,
  kHitNoShape = 0x200,  // left out of the sphere, ground, segment and sweep queries
  kHitModelOrPlane = 0x400,
  kHitSolid = 0x800,
  kHitStruckSolid = 0x1000,
  kHitDown = 0x2000,
  kHitMarksTarget = 0x4000,
  kHitMarked = 0x8000,
  kHitRadiusBits = 0x30000,
  kHitNoPush = 0x100000,
  kHitSkippedBy25 = 0x1000000,
  kHitSkips24 = 0x2000000,
  kHitNoKind26 = 0x8000000,
  kHitNotNearby = 0x10000000,
  kHitPlaneWall = 0x20000000,
};

inline constexpr int32_t kKindPlane = 15;
inline constexpr float kNothing = 999999.0f;

class CTHitObj;
// hitCallback(attacker record, owner object)
using CTHitCallback = void (*)(CTHitObj* attacker, void* ownerObject);
// A query's callback(record, argument), after the record's own hitCallback.
using CTQueryCallback = void (*)(CTHitObj* record, void* argument);

// The result of a shape query. The sphere queries use the names as they
// stand; the ray, segment and sweep queries write the hit point (w the hit
// parameter) into origin, the surface normal into point and the unit travel
// direction into normal: HitPoint, HitNormal and Direction read them there.
struct CTHitResult {
  VtgVector origin;
  VtgVector point;
  VtgVector normal;
  float best;
  uint32_t attribute;
  uint32_t slot;
  uint32_t pad;
  VtgVector& HitPoint() { return origin; }
  VtgVector& HitNormal() { return point; }
  VtgVector& Direction() { return normal; }
};

struct CTHitAttack {
  VtgVector start;   // capsule: segment start, w radius; sphere: centre
  VtgVector vector;  // capsule: start to end; sphere: w radius
  float power;
  uint32_t kind;  // 9 first hit, every attribute; 26 spares bit 27; 35 reports unmarked
  uint8_t extraByte;
};

class CTHitObj {
 public:
  CTHitObj() = default;
  ~CTHitObj();
  CTHitObj(const CTHitObj&) = delete;
  CTHitObj& operator=(const CTHitObj&) = delete;
  // Records live on the game heap (alignment 16).
  static void* operator new(size_t size);
  static void operator delete(void* p);

  uint32_t flags = 0;
  int32_t releaseFlag = 0;  // n > 0 event flag n (the save block), n < 0 defeat flag -n
  uint8_t attackKind = 0;
  uint8_t touchedBy = 0;
  uint8_t kind = 0;
  uint8_t attackByte = 0;
  Ptr32<const VtgVector> centre;       // null: the owner position
  Ptr32<const VtgMatrix> ownerMatrix;  // null: identity
  CTHitObj* attacker = nullptr;
  CTHitObj* partner = nullptr;
  float radius = 0.0f;
  float attackPower = 0.0f;
  VtgVector point{};
  VtgVector vector{};
  void* ownerObject = nullptr;
  CTHitCallback hitCallback = nullptr;
  Ptr32<const VtgCollision> collision;
  float invScale = 1.0f;
  int32_t slotCount = 0;
  uint32_t attributeMask = 0;
  int32_t nameOfAttribute[kAttrCount] = {};
  int32_t attributeOfName[kAttrCount] = {};

  static void InitRegistry(CTHitObj* fieldRecord, HitObjList* list);
  static HitObjList* Registry();
  // The field's own record, the querying record of queries no object makes.
  static CTHitObj* FieldRecord();
  // Per step: frees inactive records and those whose release flag is set.
  static void RemoveDead();

  void SetSphere(const VtgMatrix* owner, uint8_t kind, void* ownerObject, float radius, CTHitCallback callback);
  void SetPlane(const VtgVector* point, const VtgVector* normal, int32_t releaseFlag);
  void SetModel(const VtgMatrix* owner, uint8_t kind, const VtgCollision* collision, float scale, void* ownerObject,
                CTHitCallback callback);
  void Clear();
  void SetAllAttributes();
  void MapAttributes();
  // The translation of the owner matrix (the origin without one).
  VtgVector Position() const;

  // Queries (field/CTHitObj_query.cpp). self may be null for none.
  static CTHitObj* QuerySpheres(CTHitObj* self, uint32_t mask, CTQueryCallback callback, void* argument);
  static int32_t SphereQueryAny(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result,
                                float radius);
  static int32_t SphereQueryNoFloors(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result,
                                     float radius);
  static int32_t SphereQueryFloors(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result,
                                   float radius);
  static int32_t SphereQueryCeilings(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result,
                                     float radius);
  static int32_t QueryGround(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector,
                             CTHitResult* result);
  static int32_t QuerySegment(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector,
                              CTHitResult* result);
  static int32_t SweepSphere(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector,
                             CTHitResult* result);
  static int32_t SweepSphereBothSides(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector,
                                      CTHitResult* result);
  static CTHitObj* AttackCapsule(CTHitObj* attacker, uint32_t mask, CTHitAttack* attack, CTQueryCallback callback,
                                 void* argument);
  static CTHitObj* AttackSphere(CTHitObj* attacker, uint32_t mask, CTHitAttack* attack, CTQueryCallback callback,
                                void* argument, uint8_t verticalLimit);
  static int32_t FindInCone(CTHitObj* self, const VtgVector* origin, VtgVector* outPosition, uint32_t mask,
                            float facing);
  static CTHitObj* FindNearby(CTHitObj* self, const VtgVector** outPosition, uint32_t mask, float maxDistance);
  static CTHitObj* FindNearbyInCone(CTHitObj* self, uint32_t mask, float maxDistance, float facing);
  static int32_t GetKindClass(const CTHitObj* record);

  // Links: references to this record that its destructor clears.
  RefLinks links;
};
static_assert(sizeof(CTHitObj) <= 256);

// Registry state the callers read right after a query.
struct CTHitRegistryState {
  float best = kNothing;                   // of the last ray, segment or sweep query
  uint32_t slot = 0;                       // the attribute being tested
  uint32_t lastAttribute = 0;              // of the last accepted ray or segment hit
  const VtgMatrix* ownerMatrix = nullptr;  // of the model record tested last (null: none)
  uint32_t contacts = 0;                   // contacts of the last sphere query that passed its test
};
CTHitRegistryState& HitRegistryState();

// Hooks of the field: asked by a record's destructor to clear the target of
// every enemy aiming at the record's position. Null until the field fills it.
using ClearTargetsHook = void (*)(const VtgVector* position);
void SetClearTargetsHook(ClearTargetsHook hook);

using HitRef = CTRef<CTHitObj>;
