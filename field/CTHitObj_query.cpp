// The collision queries: sphere contacts filtered into walls, floors and
// ceilings, the ground ray, segments, sphere sweeps, the capsule and sphere
// attacks, and the target searches.
#include <cmath>

#include "field/CTHitObj.h"
#include "field/HitQueryLocal.h"
#include "math/MathUtil.h"
#include "vtg/VtgCollide.h"

using namespace hitquery;

namespace {

// Pass w as 1 for a point and 0 for a direction, which the matrix must turn but not move.
VtgVector Apply(const VtgMatrix* m, const VtgVector& v, float w) {
  VtgVector in{v.x, v.y, v.z, w}, out;
  VtgMath__MtxApplyVec4(&out, m, &in);
  return out;
}

// A zero or NaN length gives the zero vector instead of a division by zero.
VtgVector Unit(const VtgVector& v) {
  const float len = std::sqrt(Dot(v, v));
  if (!(len > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
  return {v.x / len, v.y / len, v.z / len, 0.0f};
}

// The common rules: active, kind in the mask, neither the querying record nor
// its partner, none of the excluding flags.
bool Takes(const CTHitObj& r, const CTHitObj* self, uint32_t mask, uint32_t excluding) {
  if (!(r.flags & kHitActive) || (r.flags & excluding)) return false;
  if (!KindSelected(r, mask)) return false;
  if (self && (&r == self || &r == self->partner)) return false;
  return true;
}

// Sphere queries.
enum SphereVariant { kAny, kNoFloors, kFloors, kCeilings };

// Reaches SphereContact through the query's user pointer. The centre is in world space, and so are
// the contacts once transformed.
struct SphereContext {
  CTHitResult* result;
  VtgVector centre;
  SphereVariant variant;
};

// uy is the vertical part of the unit vector from the contact to the sphere's centre. Since y
// grows downwards, a floor below the centre gives a negative value: -1 is flat ground and -0.5 a
// direction 60 degrees off the vertical. kNoFloors and kFloors split at that value, while
// kCeilings is a subset of kNoFloors.
bool Passes(SphereVariant v, float uy) {
  switch (v) {
    case kNoFloors:
      return uy > -0.5f;
    case kFloors:
      return uy <= -0.5f;
    case kCeilings:
      return uy >= 0.3f;
    default:
      return true;
  }
}

int SphereContact(VtgCollisionQuery* q, uint32_t, const VtgCollisionTriangle*, const VtgVector*, const VtgVector*,
                  const VtgVector* b) {
  auto* c = static_cast<SphereContext*>(q->user);
  if (!(b->w < 0.9999f)) return 1;
  CTHitRegistryState& st = HitRegistryState();
  VtgVector p = *b;
  // Contacts arrive in the model's space and are moved to world space before being measured
  // against the centre. Without an owner matrix they are taken as they are.
  if (st.ownerMatrix) p = Apply(st.ownerMatrix, p, 1.0f);
  // The normal reported is this push direction from contact to centre, not the triangle's own
  // normal.
  const VtgVector d = Sub(c->centre, p);
  const float dist2 = Dot(d, d);
  // A contact at the centre gives no direction to push along.
  if (!(dist2 > 0.0f)) return 1;
  const float dist = std::sqrt(dist2);
  const VtgVector u{d.x / dist, d.y / dist, d.z / dist, 0.0f};
  if (!Passes(c->variant, u.y)) return 1;
  // Counts each contact that passes the variant, including those that turn out not to be the
  // nearest.
  st.contacts++;
  if (!(dist2 < c->result->best)) return 1;
  c->result->point = p;
  c->result->normal = u;
  c->result->best = dist2;
  c->result->attribute = st.slot;
  return 1;
}

// Shared body of the four sphere queries. It resets the registry state and the result, walks the
// records, and lets SphereContact keep the nearest contact that suits the variant. Returns 1 when
// something was kept.
int32_t SphereQuery(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result, float radius,
                    SphereVariant variant) {
  CTHitRegistryState& st = HitRegistryState();
  st.contacts = 0;
  result->best = kNothing;
  result->point.w = kNothing;
  result->origin = *centre;
  SphereContext ctx{result, *centre, variant};
  ForEachRecord([&](CTHitObj& r) {
    if (!(r.flags & kHitModelOrPlane) || !Takes(r, self, mask, kHitIgnored | kHitNoShape)) return true;
    if (r.kind == kKindPlane) {
      // Infinite planes answer the kNoFloors variant alone. The radius test also guards the
      // division below.
      if (variant != kNoFloors || !(radius > 0.0f)) return true;
      // With a unit normal this is the height of the centre over the plane. A centre behind the
      // plane or further off than the radius does not touch it.
      const float s = Dot(Sub(*centre, r.point), r.vector);
      if (!(s >= 0.0f && s <= radius)) return true;
      // With radius 10 and a height of 4 the fraction is 0.4, and the point is the centre moved 4
      // against the normal. The fraction goes into point.w after the point is written, or it would
      // be overwritten.
      const float f = s / radius;
      if (f <= result->point.w) {
        result->point = At(*centre, r.vector, -s);
        result->point.w = f;
        result->best = f;
        result->normal = r.vector;
        result->attribute = (r.flags & kHitPlaneWall) ? kAttrWall : kAttrInfinity;
      }
      return true;
    }
    const float rr = radius * r.invScale;
    // A coarse test that skips distant models before their triangles are looked at. A record with
    // radius 0 or without a matrix is not culled.
    if (r.radius != 0.0f && r.ownerMatrix.get()) {
      const VtgVector d = Sub(r.Position(), *centre);
      if (std::sqrt(Dot(d, d)) > r.radius + rr) return true;
    }
    // SphereContact reads the matrix from the shared state, so it must be set before the query;
    // otherwise contacts would be placed by the previous record's matrix.
    st.ownerMatrix = r.ownerMatrix.get();
    VtgCollisionQuery q;
    q.hit = SphereContact;
    q.user = &ctx;
    const VtgVector shape[2] = {{centre->x, centre->y, centre->z, rr}, {0.0f, 0.0f, 0.0f, 0.0f}};
    ForEachAttribute(r, q, MaskPick(mask), [&](VtgCollisionQuery& query) {
      VtgCollide__QuerySphere(&query, shape, Placement(r));
      return true;
    });
    return true;
  });
  return result->best != kNothing ? 1 : 0;
}

// Ray and segment queries.
struct LineContext {
  CTHitResult* result;
};

// Keeps the contact with the smallest t over all records, because st.best is shared and reset only
// in LineQuery. The first of two equal contacts stays.
int LineHit(VtgCollisionQuery* q, uint32_t, const VtgCollisionTriangle*, const VtgVector*, const VtgVector* a,
            const VtgVector* b) {
  auto* c = static_cast<LineContext*>(q->user);
  CTHitRegistryState& st = HitRegistryState();
  const float t = b->w;
  if (!(t < st.best)) return 1;
  st.best = t;
  const VtgMatrix* m = st.ownerMatrix;
  if (m) {
    // The normal is turned with w 0 and brought back to length 1, since the matrix may carry a
    // scale.
    c->result->HitNormal() = Unit(Apply(m, *a, 0.0f));
    c->result->HitPoint() = Apply(m, *b, 1.0f);
  } else {
    c->result->HitPoint() = *b;
    c->result->HitNormal() = Unit(*a);
  }
  st.lastAttribute = st.slot;
  return 1;
}

// Plane test of the ray, segment and sweep queries from start along vector;
// limit bounds t (the sweeps' 1.0).
void PlaneRay(const CTHitObj& r, const VtgVector* start, const VtgVector* vector, CTHitResult* result, float limit) {
  // Both values must be negative: the vector runs against the normal and the start lies in front
  // of the plane. That also rules out a parallel vector and its division by zero. With dn -2 and
  // front -1 the plane is met at t 0.5.
  const float dn = Dot(*vector, r.vector);
  const float front = Dot(Sub(r.point, *start), r.vector);
  if (!(dn < 0.0f) || !(front < 0.0f)) return;
  const float t = front / dn;
  if (!(t <= limit) || !(t <= result->HitPoint().w)) return;
  result->HitPoint() = At(*start, *vector, t);
  result->HitPoint().w = t;
  // Shared with the triangle callbacks, so a later model contact must lie nearer than this plane
  // to replace it.
  HitRegistryState().best = t;
  result->HitNormal() = r.vector;
}

// Measures from the start alone. For a vertical ray the height is dropped, or a ray starting far
// above a model would miss it. Records with radius 0 or no matrix are kept.
bool Culled(const CTHitObj& r, const VtgVector* start, bool vertical) {
  if (r.radius == 0.0f || !r.ownerMatrix.get()) return false;
  VtgVector d = Sub(r.Position(), *start);
  if (vertical) d.y = 0.0f;
  return std::sqrt(Dot(d, d)) > r.radius;
}

// Serves the ground ray and the segment. With ground set it casts a ray that also meets infinite
// planes; otherwise a segment against models only. Returns 1 when st.best was lowered.
int32_t LineQuery(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector, CTHitResult* result,
                  bool ground) {
  CTHitRegistryState& st = HitRegistryState();
  st.best = kNothing;
  result->HitPoint().w = kNothing;
  // Only a ray with no sideways part can ignore height when culling.
  const bool vertical = ground && vector->x == 0.0f && vector->z == 0.0f;
  LineContext ctx{result};
  ForEachRecord([&](CTHitObj& r) {
    if (!(r.flags & kHitModelOrPlane) || !Takes(r, self, mask, kHitIgnored | kHitNoShape)) return true;
    if (r.kind == kKindPlane) {
      // The segment query never sees planes, whatever the mask.
      if (ground) PlaneRay(r, start, vector, result, kNothing);
      return true;
    }
    if (Culled(r, start, vertical)) return true;
    // Must precede the query, because LineHit takes the matrix from the shared state.
    st.ownerMatrix = r.ownerMatrix.get();
    VtgCollisionQuery q;
    q.hit = LineHit;
    q.user = &ctx;
    const VtgVector shape[2] = {{start->x, start->y, start->z, 0.0f}, {vector->x, vector->y, vector->z, 0.0f}};
    ForEachAttribute(r, q, MaskPick(mask), [&](VtgCollisionQuery& query) {
      if (ground)
        VtgCollide__QueryRay(&query, shape, Placement(r));
      else
        VtgCollide__QuerySegment(&query, shape, Placement(r));
      return true;
    });
    return true;
  });
  return st.best != kNothing ? 1 : 0;
}

// Sweeps.
struct SweepContext {
  CTHitResult* result;
  VtgVector direction;
  bool facing;
};

// Keeps the earliest contact. The facing test comes before st.best is written, so a contact it
// rejects cannot hide a later one that qualifies.
int SweepHit(VtgCollisionQuery* q, uint32_t, const VtgCollisionTriangle*, const VtgVector*, const VtgVector* a,
             const VtgVector* b) {
  auto* c = static_cast<SweepContext*>(q->user);
  CTHitRegistryState& st = HitRegistryState();
  if (!(b->w < st.best)) return 1;
  VtgVector n = Unit(*a);
  if (st.ownerMatrix) n = Unit(Apply(st.ownerMatrix, n, 0.0f));
  // Requires the normal to have a part of more than 0.001 along the movement, which leaves out
  // surfaces the sweep merely runs along.
  if (c->facing && !(Dot(n, c->direction) > 0.001f)) return 1;
  st.best = b->w;
  c->result->HitPoint() = st.ownerMatrix ? Apply(st.ownerMatrix, *b, 1.0f) : *b;
  c->result->HitNormal() = n;
  return 1;
}

// Moves a sphere from start along vector. t runs from 0 to 1, and as st.best begins at 1, a
// contact exactly at the end does not count as a hit.
int32_t Sweep(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector, CTHitResult* result,
              bool facing) {
  CTHitRegistryState& st = HitRegistryState();
  st.best = 1.0f;
  result->HitPoint().w = 1.0f;
  const float len = std::sqrt(Dot(*vector, *vector));
  // Written before the early return below, so a caller of the facing sweep gets a zero direction
  // for a sweep without movement rather than an old value.
  if (facing)
    result->Direction() = len > 0.0f ? VtgVector{vector->x / len, vector->y / len, vector->z / len, 0.0f}
                                     : VtgVector{0.0f, 0.0f, 0.0f, 0.0f};
  // A sweep that does not move meets nothing.
  if (!(len > 0.0f)) return 0;
  SweepContext ctx{result, result->Direction(), facing};
  ForEachRecord([&](CTHitObj& r) {
    if (!(r.flags & kHitModelOrPlane) || !Takes(r, self, mask, kHitIgnored | kHitNoShape)) return true;
    if (r.kind == kKindPlane) {
      PlaneRay(r, start, vector, result, 1.0f);
      return true;
    }
    if (Culled(r, start, false)) return true;
    st.ownerMatrix = r.ownerMatrix.get();
    VtgCollisionQuery q;
    q.hit = SweepHit;
    q.user = &ctx;
    // start is copied whole because its w carries the sphere's radius; LineQuery puts 0 there.
    const VtgVector shape[2] = {*start, {vector->x, vector->y, vector->z, 0.0f}};
    ForEachAttribute(r, q, MaskPick(mask), [&](VtgCollisionQuery& query) {
      VtgCollide__QueryThickSegment(&query, shape, Placement(r));
      return true;
    });
    return true;
  });
  return st.best < 1.0f ? 1 : 0;
}

}  // namespace

int32_t CTHitObj::SphereQueryAny(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result,
                                 float radius) {
  return SphereQuery(self, mask, centre, result, radius, kAny);
}
// The one sphere query that also meets infinite planes.
int32_t CTHitObj::SphereQueryNoFloors(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result,
                                      float radius) {
  return SphereQuery(self, mask, centre, result, radius, kNoFloors);
}
int32_t CTHitObj::SphereQueryFloors(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result,
                                    float radius) {
  return SphereQuery(self, mask, centre, result, radius, kFloors);
}
int32_t CTHitObj::SphereQueryCeilings(CTHitObj* self, uint32_t mask, const VtgVector* centre, CTHitResult* result,
                                      float radius) {
  return SphereQuery(self, mask, centre, result, radius, kCeilings);
}
// The vector gives the direction and the unit of t, but does not end the ray.
int32_t CTHitObj::QueryGround(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector,
                              CTHitResult* result) {
  return LineQuery(self, mask, start, vector, result, true);
}
int32_t CTHitObj::QuerySegment(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector,
                               CTHitResult* result) {
  return LineQuery(self, mask, start, vector, result, false);
}
int32_t CTHitObj::SweepSphere(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector,
                              CTHitResult* result) {
  return Sweep(self, mask, start, vector, result, true);
}
// Leaves out the facing test and does not write the result's Direction().
int32_t CTHitObj::SweepSphereBothSides(CTHitObj* self, uint32_t mask, const VtgVector* start, const VtgVector* vector,
                                       CTHitResult* result) {
  return Sweep(self, mask, start, vector, result, false);
}

// Reports the model-less records whose spheres overlap that of self, and returns the last one, or
// null. Each is flagged as touched and told the kind of self.
CTHitObj* CTHitObj::QuerySpheres(CTHitObj* self, uint32_t mask, CTQueryCallback callback, void* argument) {
  if (!self) return nullptr;
  CTHitObj* last = nullptr;
  const VtgVector own = self->Position();
  ForEachRecord([&](CTHitObj& r) {
    if (!Takes(r, self, mask, kHitIgnored | kHitNoShape | kHitModelOrPlane)) return true;
    const VtgVector pos = r.Position();
    // Equal positions give no direction, and the division by dist below would be by zero.
    if (pos.x == own.x && pos.y == own.y && pos.z == own.z) return true;
    const VtgVector d = Sub(own, pos);
    const float reach = r.radius + self->radius;
    if (!(Dot(d, d) <= reach * reach)) return true;
    const float dist = std::sqrt(Dot(d, d));
    // The point lies on the line from r towards self. For a radius of 10 it is on the surface at
    // distance 12, but halfway, at 2, when self is 4 from the centre.
    const float length = dist < r.radius ? dist * 0.5f : r.radius;
    // Rewritten for each overlap and before the callback, so the callback sees its own point and
    // the caller afterwards sees the last one.
    self->point = At(pos, d, length / dist);
    self->point.w = 0.0f;
    r.flags |= kHitTouched;
    r.touchedBy = self->kind;
    if (callback) callback(&r, argument);
    last = &r;
    return true;
  });
  return last;
}
