// Helpers of the collision queries, shared by CTHitObj_query.cpp and
// CTHitObj_attack.cpp only.
#pragma once

#include <bit>
#include <cmath>
#include <vector>

#include "field/CTHitObj.h"
#include "vtg/VtgCollide.h"

namespace hitquery {

inline VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline float Dot(const VtgVector& a, const VtgVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VtgVector At(const VtgVector& o, const VtgVector& d, float t) {
  return {o.x + d.x * t, o.y + d.y * t, o.z + d.z * t, 0.0f};
}

// Kinds 0..19 are mask bits; higher kinds are never selected.
inline bool KindSelected(const CTHitObj& r, uint32_t mask) { return r.kind < 20 && (mask >> r.kind & 1u); }

inline const VtgMatrix* Placement(const CTHitObj& r) {
  const VtgMatrix* m = r.ownerMatrix.get();
  return m ? m : VtgMath__GetIdentityMatrix();
}

// The snapshot behind RegisteredRecords, kept by CTHitObj.cpp.
namespace snapshot {
extern HitObjList* registry;  // the list CTHitObj::InitRegistry set
extern const HitObjList* seen;
extern uint32_t seenVersion;
extern bool stale;
extern std::vector<CTHitObj*>* records;
const std::vector<CTHitObj*>& Rebuild();
}  // namespace snapshot

// The registry's records in list order, converted from guest addresses once
// per change of the list rather than at every step of every query. Checked
// inline: every step of every query asks.
inline const std::vector<CTHitObj*>& RegisteredRecords() {
  using namespace snapshot;
  if (stale || registry != seen || (registry && registry->version != seenVersion)) return Rebuild();
  return *records;
}

// f(record) for each registered record until it returns false. Indexed
// afresh at every step: a callback may run a query of its own, or register a
// record, which rebuilds the table (records are only ever appended between
// the field's RemoveDead calls, so the order before stays).
template <class F>
void ForEachRecord(F f) {
  for (size_t i = 0;; i++) {
    const std::vector<CTHitObj*>& records = RegisteredRecords();
    if (i >= records.size()) return;
    CTHitObj* r = records[i];
    if (r && !f(*r)) return;
  }
}

// run(query) once per attribute a below the record's slot count that the
// record has and pick(a) chooses, the query restricted to the triangles of
// name index nameOfAttribute[a] (every triangle for -1, "no name"). A name
// index past the file's names is never queried. run returns false to stop.
template <class Pick, class Run>
void ForEachAttribute(const CTHitObj& r, VtgCollisionQuery& q, Pick pick, Run run) {
  const VtgCollision* file = r.collision.get();
  if (!file) return;
  const int32_t names = int32_t(VtgCollision__GetNameCount(file));
  const int32_t slots = r.slotCount < kAttrCount ? r.slotCount : kAttrCount;
  q.collision = file;
  // The attributes the record has, lowest first.
  static_assert(kAttrCount < 32);
  const uint32_t below = slots > 0 ? (1u << slots) - 1u : 0u;
  for (uint32_t has = r.attributeMask & below; has != 0; has &= has - 1) {
    const int32_t a = std::countr_zero(has);
    if (!pick(a)) continue;
    const int32_t name = r.nameOfAttribute[a];
    if (name >= names) continue;
    q.filter = uint32_t(name);
    q.testAll = name < 0 ? 1 : 0;
    HitRegistryState().slot = uint32_t(a);
    if (!run(q)) return;
  }
}

// The attribute bits of a query mask.
inline auto MaskPick(uint32_t mask) {
  return [mask](int32_t a) { return (mask >> (20 + a) & 1u) != 0; };
}

}  // namespace hitquery
