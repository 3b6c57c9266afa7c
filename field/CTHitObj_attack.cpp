// The attack queries (capsule and sphere) and the target searches.
#include <cmath>

#include "field/CTHitObj.h"
#include "field/HitQueryLocal.h"
#include "math/MathUtil.h"
#include "vtg/VtgCollide.h"

using namespace hitquery;

namespace {

// An own centre, when the record has one, overrides the record's position. AttackCapsule and
// AttackSphere aim at this point, while the searches further down measure from Position()
// directly.
VtgVector TargetPoint(const CTHitObj& r) {
  const VtgVector* c = r.centre.get();
  return c ? *c : r.Position();
}

struct AttackState {
  uint32_t hitBits = 0x80;
  bool skip24 = false;
};

// Called once before the records are walked. Clearing kHitStruckSolid here means that afterwards
// the flag speaks for this attack alone, since Mark sets it again on a solid hit. Without an
// attacker the defaults stand.
AttackState BeginAttack(CTHitObj* attacker) {
  AttackState s;
  if (!attacker) return s;
  attacker->flags &= ~kHitStruckSolid;
  if (attacker->flags & kHitMarksTarget) s.hitBits = 0x8080;
  s.skip24 = (attacker->flags & kHitSkips24) != 0;
  return s;
}

// The filter run before any geometry. An attacker can strike neither itself nor its partner, and
// the last two tests let a record opt out of particular attacks.
bool AttackTakes(const CTHitObj& r, const CTHitObj* attacker, uint32_t mask, const CTHitAttack* attack,
                 const AttackState& s) {
  if (!(r.flags & kHitActive) || (r.flags & (kHitNoAttack | kHitIgnored))) return false;
  if (!KindSelected(r, mask)) return false;
  if (attacker && (&r == attacker || &r == attacker->partner)) return false;
  if (attack->kind == 26 && (r.flags & kHitNoKind26)) return false;
  if (s.skip24 && (r.flags & kHitSkippedBy25)) return false;
  return true;
}

// Stores the blow in the struck record before any callback runs, so a callback can already read
// the kind, power and contact point. The record's own callback comes first and needs a live
// ownerObject; the caller's callback follows.
void Mark(CTHitObj& r, CTHitObj* attacker, const CTHitAttack* attack, const AttackState& s, float power,
          const VtgVector& at, CTQueryCallback callback, void* argument) {
  r.flags |= s.hitBits;
  r.attackKind = uint8_t(attack->kind);
  r.attackPower = power;
  r.attacker = attacker;
  r.attackByte = attack->extraByte;
  r.vector = at;
  if (attacker && (r.flags & kHitSolid)) attacker->flags |= kHitStruckSolid;
  if (r.hitCallback && r.ownerObject) r.hitCallback(attacker, r.ownerObject);
  if (callback) callback(&r, argument);
}

struct NearestContact {
  float best = kNothing;
  VtgVector point{};
};

// Returns 1 for each contact so that later ones are still compared. On a tie the earlier contact
// stays. The point is kept in the model's space, and AttackCapsule transforms it afterwards.
int KeepNearest(VtgCollisionQuery* q, uint32_t, const VtgCollisionTriangle*, const VtgVector*, const VtgVector*,
                const VtgVector* b) {
  auto* n = static_cast<NearestContact*>(q->user);
  if (b->w < n->best) n->best = b->w, n->point = *b;
  return 1;
}

int StopAtFirst(VtgCollisionQuery* q, uint32_t, const VtgCollisionTriangle*, const VtgVector*, const VtgVector*,
                const VtgVector* b) {
  // The negated test also turns away a NaN, and contacts at 0.9999 or beyond do not count as a
  // hit.
  if (!(b->w < 0.9999f)) return 1;
  *static_cast<bool*>(q->user) = true;
  return 0;
}

constexpr float kConeReach = 300.0f;
constexpr int32_t kCandidates = 32;

// The kCandidates largest keys seen, so the winner is the true best.
struct Candidates {
  // The item of a pair is its slot in records, so sorting the pairs does not lose track of which
  // record a key belongs to.
  KeyPair pairs[kCandidates];
  CTHitObj* records[kCandidates];
  int32_t count = 0;
  // Appends until the table is full, then replaces the smallest key, and only by a larger one.
  // With 32 keys held and 5 the smallest, an offer of 7 takes its slot and another 5 is dropped.
  void Offer(CTHitObj* r, float key) {
    int32_t at = count;
    if (count == kCandidates) {
      at = 0;
      for (int32_t i = 1; i < count; i++)
        if (pairs[i].key < pairs[at].key) at = i;
      if (!(key > pairs[at].key)) return;
    } else {
      count++;
    }
    pairs[at] = {uint32_t(at), key};
    records[at] = r;
  }
  // Sorting breaks the match between pair index and slot that Offer relies on, so call this once,
  // after the last Offer.
  CTHitObj* Best() {
    if (count == 0) return nullptr;
    SortByKeyDescending(pairs, count);
    return records[pairs[0].item];
  }
};

}  // namespace

// Strikes the records that a thick segment from attack->start along attack->vector meets. Returns
// the last record struck, or null, and overwrites attack->start.w with the radius on the way.
CTHitObj* CTHitObj::AttackCapsule(CTHitObj* attacker, uint32_t mask, CTHitAttack* attack, CTQueryCallback callback,
                                  void* argument) {
  // A field value of 0 or 1 gives radius 3 and 2 gives radius 1; another value keeps the start.w
  // the caller passed. A null attacker counts as 0.
  const uint32_t radiusBits = attacker ? (attacker->flags & kHitRadiusBits) >> 16 : 0;
  if (radiusBits <= 1)
    attack->start.w = 3.0f;
  else if (radiusBits == 2)
    attack->start.w = 1.0f;
  const AttackState s = BeginAttack(attacker);
  CTHitObj* last = nullptr;
  ForEachRecord([&](CTHitObj& r) {
    if (!AttackTakes(r, attacker, mask, attack, s)) return true;
    bool hit = false;
    VtgVector at{};
    if (r.flags & kHitModelOrPlane) {
      NearestContact nearest;
      VtgCollisionQuery q;
      q.hit = KeepNearest;
      q.user = &nearest;
      const VtgVector shape[2] = {attack->start, {attack->vector.x, attack->vector.y, attack->vector.z, 0.0f}};
      // Attribute a is tested when bit 20 + a of the mask is set, so attribute 3 needs bit 23.
      // Walls of kind 10 records and attacks of kind 9 bypass the mask.
      auto pick = [&](int32_t a) {
        return (a == kAttrWall && r.kind == 10) || attack->kind == 9 || (mask >> (20 + a) & 1u);
      };
      ForEachAttribute(r, q, pick, [&](VtgCollisionQuery& query) {
        VtgCollide__QueryThickSegment(&query, shape, Placement(r));
        return true;
      });
      if (nearest.best != kNothing) {
        hit = true;
        // The contact's w held its measure along the segment. It has to become 1 here, or the
        // matrix would not apply its translation properly.
        VtgVector p{nearest.point.x, nearest.point.y, nearest.point.z, 1.0f};
        VtgMath__MtxApplyVec4(&at, Placement(r), &p);
      }
    } else {
      // A record without a model is tested as an upright capsule around its target point. At y 50
      // with radius 5 it runs from 57 to 43 with radius 6.
      VtgVector base = TargetPoint(r);
      base.y += 7.0f;
      base.w = r.radius * 1.2f;
      const VtgVector axis{0.0f, -14.0f, 0.0f, 0.0f};
      const VtgVector attackAxis{attack->vector.x, attack->vector.y, attack->vector.z, 0.0f};
      if (VtgCollide__CapsuleCapsule(&attack->start, &attackAxis, &base, &axis)) {
        hit = true;
        // The reported point is a fifth of the way along the attack vector, not the place where
        // the capsules meet.
        at = {attack->start.x + attack->vector.x * 0.2f, attack->start.y + attack->vector.y * 0.2f,
              attack->start.z + attack->vector.z * 0.2f, 1.0f};
      }
    }
    if (!hit) return true;
    Mark(r, attacker, attack, s, attack->power, at, callback, argument);
    last = &r;
    // Returning false ends the walk, so a kind 9 attack strikes one record at most.
    return attack->kind != 9;
  });
  return last;
}

// Strikes the records within attack->vector.w of attack->start. Kind 35 only asks: it returns the
// first record in reach without marking it or running a callback.
CTHitObj* CTHitObj::AttackSphere(CTHitObj* attacker, uint32_t mask, CTHitAttack* attack, CTQueryCallback callback,
                                 void* argument, uint8_t verticalLimit) {
  const AttackState s = BeginAttack(attacker);
  CTHitObj* last = nullptr;
  CTHitObj* first = nullptr;
  const VtgVector centre{attack->start.x, attack->start.y, attack->start.z, 0.0f};
  const float radius = attack->vector.w;
  ForEachRecord([&](CTHitObj& r) {
    if (!AttackTakes(r, attacker, mask, attack, s)) return true;
    // An object may own several records, and this keeps its attack from landing on its other ones.
    if (attacker && attacker->ownerObject && r.ownerObject == attacker->ownerObject) return true;
    bool hit = false;
    if (r.flags & kHitModelOrPlane) {
      // The model query works in the model's own scale, hence invScale. For kind 4 a small scaled
      // radius is widened: 5 becomes 8.5, while 7 stays 7.
      float rr = radius * r.invScale;
      if (r.kind == 4 && rr < 7.0f) rr *= 1.7f;
      VtgCollisionQuery q;
      q.hit = StopAtFirst;
      q.user = &hit;
      const VtgVector shape[2] = {{centre.x, centre.y, centre.z, rr}, {0.0f, 0.0f, 0.0f, 0.0f}};
      ForEachAttribute(r, q, MaskPick(mask), [&](VtgCollisionQuery& query) {
        VtgCollide__QuerySphere(&query, shape, Placement(r));
        // StopAtFirst writes hit through q.user, and the remaining attributes are skipped once it
        // is set.
        return !hit;
      });
    } else {
      const VtgVector d = Sub(centre, TargetPoint(r));
      if (verticalLimit && std::fabs(d.y) > 7.0f) return true;
      // Squares are compared to spare the root. A record of radius 5 and an attack of radius 4
      // reach 10, so a squared distance of up to 100 hits.
      const float reach = r.radius * 1.2f + radius;
      hit = Dot(d, d) <= reach * reach;
    }
    if (!hit) return true;
    if (attack->kind == 35) {
      first = &r;
      return false;
    }
    float power = attack->power;
    if (attacker && (attacker->flags & 0x4)) {
      const VtgVector d = Sub(TargetPoint(r), centre);
      // With this flag the stored power is no strength but the horizontal angle, in radians, from
      // the attack's centre to the target.
      power = std::atan2(d.z, d.x);
    }
    Mark(r, attacker, attack, s, power, {centre.x, centre.y, centre.z, 1.0f}, callback, argument);
    last = &r;
    return attack->kind != 9;  // kind 9 stops at the first hit, as in the capsule attack
  });
  return first ? first : last;
}

// Finds the nearest record in front of origin, within 300 units. Returns 1 or 0, and outPosition
// is left untouched when nothing is found.
int32_t CTHitObj::FindInCone(CTHitObj* self, const VtgVector* origin, VtgVector* outPosition, uint32_t mask,
                             float facing) {
  Candidates c;
  ForEachRecord([&](CTHitObj& r) {
    if (!(r.flags & kHitActive) || (r.flags & (kHitNoAttack | kHitIgnored | kHitModelOrPlane))) return true;
    if (!KindSelected(r, mask) || &r == self) return true;
    const VtgVector d = Sub(r.Position(), *origin);
    const float dist = std::sqrt(Dot(d, d));
    if (dist > kConeReach) return true;
    const float key = kConeReach - dist;
    // The allowed angle narrows with distance: about 1.26 radians at distance 0 and about 0.31 at
    // 300.
    const float allowed = (key + 100.0f) * 0.0031415929f;
    if (std::fabs(GetAngleDelta(facing, std::atan2(d.z, d.x))) > allowed) return true;
    c.Offer(&r, key);
    return true;
  });
  CTHitObj* best = c.Best();
  if (!best) return 0;
  // The spine node of an actor target comes with the actors; until then the
  // record's position.
  if (outPosition) *outPosition = best->Position();
  return 1;
}

// Returns the nearest record within maxDistance of self, or of the world origin when self is null.
// The key is the distance left over, so the largest key is the closest record.
CTHitObj* CTHitObj::FindNearby(CTHitObj* self, const VtgVector** outPosition, uint32_t mask, float maxDistance) {
  static const VtgVector kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
  const VtgVector own = self ? self->Position() : kOrigin;
  Candidates c;
  ForEachRecord([&](CTHitObj& r) {
    if (!(r.flags & kHitActive) || (r.flags & (kHitIgnored | kHitModelOrPlane | kHitNotNearby))) return true;
    if (!KindSelected(r, mask)) return true;
    const VtgVector d = Sub(r.Position(), own);
    const float dist = std::sqrt(Dot(d, d));
    if (dist > maxDistance) return true;
    c.Offer(&r, maxDistance - dist);
    return true;
  });
  CTHitObj* best = c.Best();
  if (best && outPosition) {
    // The caller receives a pointer into the record's matrix, not a copy. It follows the matrix as
    // that changes and must not be used after the matrix is gone.
    const VtgMatrix* m = best->ownerMatrix.get();
    *outPosition = m ? &m->col[3] : &kOrigin;
  }
  return best;
}

// Here the angle decides and distance only limits: a record 0.1 radians off at distance 90 beats
// one 0.5 off at distance 5.
CTHitObj* CTHitObj::FindNearbyInCone(CTHitObj* self, uint32_t mask, float maxDistance, float facing) {
  static const VtgVector kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
  const VtgVector own = self ? self->Position() : kOrigin;
  Candidates c;
  ForEachRecord([&](CTHitObj& r) {
    if (!(r.flags & kHitActive) || (r.flags & (kHitIgnored | kHitModelOrPlane))) return true;
    if (!KindSelected(r, mask) || &r == self) return true;
    const VtgVector d = Sub(r.Position(), own);
    if (std::sqrt(Dot(d, d)) > maxDistance) return true;
    // Negated so that the smallest deviation is the largest key; anything more than 1.3 radians
    // off is dropped.
    const float key = -std::fabs(GetAngleDelta(facing, std::atan2(d.z, d.x)));
    if (key < -1.3f) return true;
    c.Offer(&r, key);
    return true;
  });
  return c.Best();
}

// Groups the attack kind that Mark last stored in the record, so it describes the blow received.
// The record must not be null.
int32_t CTHitObj::GetKindClass(const CTHitObj* record) {
  switch (record->attackKind) {
    case 3:
    case 4:
    case 14:
    case 15:
    case 20:
      return 1;
    case 7:
    case 10:
    case 17:
    case 19:
      return 2;
    case 5:
    case 16:
      return 3;
    default:
      return 0;
  }
}
