// The actors' view of the hit registry, over the collision records.
#include "field/CTActorHitsImp.h"

#include <cstring>

#include "field/AttackerStatus.h"
#include "field/CTHitObj.h"

namespace {

// Handles cross the interface as void*. They must be CTHitObj pointers, such as AddSphere and
// AddModel return, because the cast checks nothing.
CTHitObj* Rec(void* s) { return static_cast<CTHitObj*>(s); }

// Copies four floats in one block, so it relies on VtgVector starting with its x, y, z and w side
// by side.
void Put(float out[4], const VtgVector& v) { std::memcpy(out, &v, sizeof(float) * 4); }
VtgVector Get(const float in[4]) { return {in[0], in[1], in[2], in[3]}; }

// One handler serves all records: the last non-null one given to SetHitHandler also receives the
// hits of records set up earlier.
CTActorHitHandler g_hitHandler = nullptr;

void OnActorHit(CTHitObj* attacker, void* owner) {
  if (g_hitHandler) g_hitHandler(attacker, owner);
}

// The result starts zeroed, so whatever a CTActorAttack does not carry reaches the attack query as
// zero.
CTHitAttack ToAttack(const CTActorAttack& a) {
  CTHitAttack h{};
  h.start = Get(a.start);
  h.vector = Get(a.vector);
  h.power = a.power;
  h.kind = a.kind;
  h.extraByte = a.extraByte;
  return h;
}

// Packs the caller's callback and its argument together, as QuerySpheres passes just one pointer
// through to OnSphere.
struct Visit {
  CTActorSphereVisit visit;
  void* argument;
};

// Hands the visitor a temporary copy of the record. Changing it does not alter the record, and the
// pointer must not be kept after the visit returns.
void OnSphere(CTHitObj* r, void* argument) {
  auto* v = static_cast<Visit*>(argument);
  CTActorSphere other{};
  other.owner = r->ownerObject;
  Put(other.centre, r->Position());
  other.radius = r->radius;
  other.kind = r->kind;
  other.flags = r->flags;
  v->visit(&other, v->argument);
}

class CTActorHitsImp final : public CMActorHits {
 public:
  void* AddSphere(const VtgMatrix* owner, uint8_t kind, void* ownerObject, float radius) override {
    HitObjList* list = CTHitObj::Registry();
    // Checked before allocating, so a call made while there is no registry returns null and leaves
    // nothing to free.
    if (!list) return nullptr;
    auto* r = new CTHitObj;
    r->SetSphere(owner, kind, ownerObject, radius, nullptr);
    list->Append(r);
    return r;
  }
  void* AddModel(const VtgMatrix* owner, uint8_t kind, void* ownerObject, const void* collision,
                 float scale) override {
    HitObjList* list = CTHitObj::Registry();
    if (!list || !collision) return nullptr;
    auto* r = new CTHitObj;
    r->SetModel(owner, kind, static_cast<const VtgCollision*>(collision), scale, ownerObject, nullptr);
    list->Append(r);
    return r;
  }
  void SetPartner(void* record, void* partner) override {
    if (record) Rec(record)->partner = partner ? Rec(partner) : nullptr;
  }
  void RemoveSphere(void* s) override {
    // Only the flags are cleared; the record is neither taken out of the registry nor freed here.
    if (s) Rec(s)->flags = 0;
  }
  float GetRadius(void* s) override { return Rec(s)->radius; }
  void SetRadius(void* s, float radius) override { Rec(s)->radius = radius; }
  uint32_t GetFlags(void* s) override { return Rec(s)->flags; }
  uint8_t GetAttackKind(void* s) override { return Rec(s)->attackKind; }
  uint8_t GetTouchedBy(void* s) override { return Rec(s)->touchedBy; }
  void SetTouchedBy(void* s, uint8_t kind) override { Rec(s)->touchedBy = kind; }
  void SetKind(void* s, uint8_t kind) override { Rec(s)->kind = kind; }
  uint8_t GetKind(void* s) override { return Rec(s)->kind; }
  // The out array is written only when a record and its position are found, so test the returned
  // handle before reading it.
  void* FindNearby(void* self, uint32_t mask, float reach, float out[4]) override {
    const VtgVector* at = nullptr;
    CTHitObj* r = CTHitObj::FindNearby(Rec(self), &at, mask, reach);
    if (r && at) Put(out, *at);
    return r;
  }
  float GetAttackPower(void* s) override { return Rec(s)->attackPower; }
  void SetAttackPower(void* s, float power) override { Rec(s)->attackPower = power; }
  uint8_t GetAttackByte(void* s) override { return Rec(s)->attackByte; }
  void GetHitPoint(void* s, float out[4]) override { Put(out, Rec(s)->vector); }
  int32_t GetKindClass(void* s) override { return CTHitObj::GetKindClass(Rec(s)); }
  void* GetOwner(void* s) override { return Rec(s)->ownerObject; }
  // Accepts a null handle, unlike the plain getters above, which dereference it at once.
  CTCharStatus* GetOwnerStatus(void* s) override { return s ? field::OwnerStatus(Rec(s)) : nullptr; }
  void SetHitHandler(void* s, CTActorHitHandler handler) override {
    // A sphere without a handler leaves the others theirs.
    if (handler) g_hitHandler = handler;
    Rec(s)->hitCallback = handler ? OnActorHit : nullptr;
  }
  int32_t AttackSphere(void* self, uint32_t mask, const CTActorAttack& attack) override {
    CTHitAttack a = ToAttack(attack);
    return CTHitObj::AttackSphere(Rec(self), mask, &a, nullptr, nullptr, 0) ? 1 : 0;
  }
  void* AttackSphereRecord(void* self, uint32_t mask, const CTActorAttack& attack) override {
    CTHitAttack a = ToAttack(attack);
    // Runs the same query as AttackSphere but passes on the resulting record instead of reducing
    // it to 1 or 0.
    return CTHitObj::AttackSphere(Rec(self), mask, &a, nullptr, nullptr, 0);
  }
  int32_t AttackCapsule(void* self, uint32_t mask, const CTActorAttack& attack) override {
    CTHitAttack a = ToAttack(attack);
    return CTHitObj::AttackCapsule(Rec(self), mask, &a, nullptr, nullptr) ? 1 : 0;
  }
  // Bits are set first and cleared second, so a bit in both masks ends up clear: flags 1 with set
  // 6 and clear 4 gives 3.
  void ChangeFlags(void* s, uint32_t set, uint32_t clear) override { Rec(s)->flags = (Rec(s)->flags | set) & ~clear; }
  const VtgMatrix* GetOwnerMatrix(void* s) override { return Rec(s)->ownerMatrix.get(); }
  void SetOwnerMatrix(void* s, const VtgMatrix* owner) override { Rec(s)->ownerMatrix = owner; }
  int32_t QuerySpheres(void* self, uint32_t mask, CTActorSphereVisit visit, void* argument) override {
    // Lives on this stack frame, so it is valid only for visits made before QuerySpheres returns.
    Visit v{visit, argument};
    return CTHitObj::QuerySpheres(Rec(self), mask, OnSphere, &v) ? 1 : 0;
  }
  // Picks the query by number: 0 skips floors, 1 takes floors, and any other value takes ceilings.
  // The contact is left untouched on a miss.
  int32_t SphereQuery(void* self, int32_t which, uint32_t mask, const VtgVector& centre, float radius,
                      CTActorContact* contact) override {
    CTHitResult r{};
    int32_t hit = 0;
    if (which == 0)
      hit = CTHitObj::SphereQueryNoFloors(Rec(self), mask, &centre, &r, radius);
    else if (which == 1)
      hit = CTHitObj::SphereQueryFloors(Rec(self), mask, &centre, &r, radius);
    else
      hit = CTHitObj::SphereQueryCeilings(Rec(self), mask, &centre, &r, radius);
    if (hit) {
      Put(contact->point, r.point);
      Put(contact->normal, r.normal);
      contact->attribute = r.attribute;
    }
    return hit ? 1 : 0;
  }
  int32_t QueryGround(void* self, uint32_t mask, const VtgVector& start, const VtgVector& vector,
                      CTActorContact* hit) override {
    CTHitResult r{};
    if (!CTHitObj::QueryGround(Rec(self), mask, &start, &vector, &r)) return 0;
    Put(hit->point, r.HitPoint());
    Put(hit->normal, r.HitNormal());
    // The attribute comes from the registry's shared state, not from the local result, so it is
    // read straight after the query, before another one can replace it.
    hit->attribute = HitRegistryState().lastAttribute;
    return 1;
  }
  int32_t QuerySegment(void* self, uint32_t mask, const VtgVector& start, const VtgVector& vector) override {
    // The query needs somewhere to write its result, but only hit or miss is reported to the
    // caller.
    CTHitResult r{};
    return CTHitObj::QuerySegment(Rec(self), mask, &start, &vector, &r) ? 1 : 0;
  }
  int32_t SweepSphere(void* self, uint32_t mask, const VtgVector& start, const VtgVector& vector,
                      float* fraction) override {
    // The fraction is written in both cases: from the registry's shared state right after a hit,
    // and as 1.0 on a miss, meaning the whole vector is free.
    CTHitResult r{};
    const int32_t hit = CTHitObj::SweepSphere(Rec(self), mask, &start, &vector, &r);
    *fraction = hit ? HitRegistryState().best : 1.0f;
    return hit ? 1 : 0;
  }
  // The record's own references clear themselves when it is freed.
  void* HoldRecord(void* record) override { return record ? new HitRef(Rec(record)) : nullptr; }
  void* HeldRecord(void* hold) override { return hold ? static_cast<HitRef*>(hold)->Get() : nullptr; }
  // Frees the hold that HoldRecord allocated, not the record. Each hold needs one drop; a null
  // hold does nothing.
  void DropHold(void* hold) override { delete static_cast<HitRef*>(hold); }
};

}  // namespace

CMActorHits* GetFieldActorHits() {
  // Built on the first call and shared by all callers, who must not delete it.
  static CTActorHitsImp hits;
  return &hits;
}
