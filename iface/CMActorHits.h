// The field's hit registry as the actors ask it: their hit spheres and the
// shape queries of a move. The field implements it over its collision
// records and binds it; actors sit below the field and reach it only here.
#pragma once

#include <cstdint>

struct VtgVector;
struct VtgMatrix;
class CTCharStatus;

// A contact of a sphere query: point, normal toward the sphere centre, TH_
// attribute index of the face.
struct CTActorContact {
  float point[4];
  float normal[4];
  uint32_t attribute;
};

// Another sphere that overlaps the mover: its owner (null when none), centre,
// radius, kind and record flags.
struct CTActorSphere {
  void* owner;
  float centre[4];
  float radius;
  uint8_t kind;
  uint32_t flags;
  // Written by the visitor: the other owner's push, taken only when set.
  float push[2];
  uint8_t pushed;
};
using CTActorSphereVisit = void (*)(CTActorSphere* other, void* argument);

// An attack of an actor: a capsule (start, start to end; the query sets the
// radius) or a sphere (centre in start, radius in vector's w), the blow's
// heading, attack kind and extra byte (direction bits 0..2, bit 7 seen from
// behind).
struct CTActorAttack {
  float start[4];
  float vector[4];
  float power;
  uint32_t kind;
  uint8_t extraByte;
};

// Called for a sphere struck by an attack: the attacker's sphere (null for
// none) and the struck sphere's owner.
using CTActorHitHandler = void (*)(void* attackerSphere, void* victimOwner);

class CMActorHits {
 public:
  virtual ~CMActorHits() = default;
  // A sphere record following owner (a matrix in guest memory); a handle.
  virtual void* AddSphere(const VtgMatrix* owner, uint8_t kind, void* ownerObject, float radius) = 0;
  // The record stops taking part now and is freed with the field's dead ones.
  virtual void RemoveSphere(void* sphere) = 0;
  virtual float GetRadius(void* sphere) = 0;
  virtual void SetRadius(void* sphere, float radius) = 0;
  virtual uint32_t GetFlags(void* sphere) = 0;
  // Sets, then clears, record flags.
  virtual void ChangeFlags(void* sphere, uint32_t set, uint32_t clear) = 0;
  // The last blow on the sphere: its attack kind, the kind of the sphere that
  // touched it, and the blow's heading.
  virtual uint8_t GetAttackKind(void* sphere) = 0;
  virtual uint8_t GetTouchedBy(void* sphere) = 0;
  virtual float GetAttackPower(void* sphere) = 0;
  virtual void SetAttackPower(void* sphere, float power) = 0;
  virtual uint8_t GetAttackByte(void* sphere) = 0;
  // Where the last blow struck the sphere.
  virtual void GetHitPoint(void* sphere, float out[4]) = 0;
  // The reaction class of the sphere's last blow: 0 light, 1..3 heavier.
  virtual int32_t GetKindClass(void* sphere) = 0;
  virtual void* GetOwner(void* sphere) = 0;
  // The status of the sphere's owner, whatever it is (an actor, a large
  // enemy, the map); null for none.
  virtual CTCharStatus* GetOwnerStatus(void* sphere) = 0;
  // The blow handler of the sphere; one handler serves every actor.
  virtual void SetHitHandler(void* sphere, CTActorHitHandler handler) = 0;
  // 1 when the attack struck a record.
  virtual int32_t AttackSphere(void* self, uint32_t mask, const CTActorAttack& attack) = 0;
  virtual int32_t AttackCapsule(void* self, uint32_t mask, const CTActorAttack& attack) = 0;
  // As AttackSphere, answering the record struck (null when none).
  virtual void* AttackSphereRecord(void* self, uint32_t mask, const CTActorAttack& attack) = 0;
  virtual const VtgMatrix* GetOwnerMatrix(void* sphere) = 0;
  virtual void SetOwnerMatrix(void* sphere, const VtgMatrix* owner) = 0;
  // Visits each sphere overlapping self; 1 when any did.
  virtual int32_t QuerySpheres(void* self, uint32_t mask, CTActorSphereVisit visit, void* argument) = 0;
  // which: 0 faces that are no floor, 1 floors, 2 ceilings. 1 on a contact.
  virtual int32_t SphereQuery(void* self, int32_t which, uint32_t mask, const VtgVector& centre, float radius,
                              CTActorContact* contact) = 0;
  // Ray: hit point, face normal with positive y for a walkable face, attribute.
  virtual int32_t QueryGround(void* self, uint32_t mask, const VtgVector& start, const VtgVector& vector,
                              CTActorContact* hit) = 0;
  virtual int32_t QuerySegment(void* self, uint32_t mask, const VtgVector& start, const VtgVector& vector) = 0;
  // The nearest live sphere of the mask within reach of self (out of the
  // search: flag 0x10000000), its position into out; null when none.
  virtual void* FindNearby(void* self, uint32_t mask, float reach, float out[4]) = 0;
  virtual void SetKind(void* sphere, uint8_t kind) = 0;
  virtual uint8_t GetKind(void* sphere) = 0;
  virtual void SetTouchedBy(void* sphere, uint8_t kind) = 0;
  // 1 on a hit; fraction 1.0 when nothing is hit.
  virtual int32_t SweepSphere(void* self, uint32_t mask, const VtgVector& start, const VtgVector& vector,
                              float* fraction) = 0;
  // A hold on a record that does not keep it: HeldRecord answers the record
  // while it lives and null once the registry has freed it. DropHold ends
  // the hold (null is no hold). Unbound registries answer the record itself.
  virtual void* HoldRecord(void* record) = 0;
  virtual void* HeldRecord(void* hold) = 0;
  virtual void DropHold(void* hold) = 0;
  // A record of a collision mesh (a file image in guest memory) whose
  // triangles follow owner, scaled; a handle, null when none was made.
  virtual void* AddModel(const VtgMatrix* owner, uint8_t kind, void* ownerObject, const void* collision, float scale) = 0;
  // Queries made with the record skip the partner; the partner's own
  // queries still meet the record.
  virtual void SetPartner(void* record, void* partner) = 0;
};

// Null while no field binds its registry: actors then move without collision.
CMActorHits* GetActorHits();
void SetActorHits(CMActorHits* hits);
