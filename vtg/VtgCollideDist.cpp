// Collision kernel: squared distances between points, lines, rays and
// segments, the box tests of the tree walk, and the overlap tests.
#include "vtg/VtgCollide.h"

#include <cmath>

#include "vtg/VtgCollideLocal.h"

using namespace vtgcollide;

namespace {

// Which ends of a parameter range are closed: a line has none, a ray 0, a
// segment 0 and 1.
struct Range {
    // A closed end clamps the parameter there; an open end lets it run on without limit.
    bool lo, hi;
};
constexpr Range kLine{false, false}, kRay{true, false}, kSegment{true, true};

// Open ends pass through: for kRay, -2 becomes 0 while 7 stays 7. Closest also relies on an
// in-range value coming back exactly unchanged.
float Clamp(float v, Range r)
{
    if (r.lo && v < 0.0f) v = 0.0f;
    if (r.hi && v > 1.0f) v = 1.0f;
    return v;
}

void Put(float *out, float v)
{
    if (out) *out = v;
}

float PairDistSq(const VtgVector &o0, const VtgVector &d0, float s, const VtgVector &o1, const VtgVector &d1, float t)
{
    VtgVector p = Sub(At(o0, d0, s), At(o1, d1, t));
    return Dot(p, p);
}

// Parallel test shared by every pair distance. Relative to the lengths, so
// short directions are not all taken for parallel.
bool NotParallel(float den, float a, float cc) { return den >= 0.0001f * a * cc && den > 0.0f; }

// Exact closest pair over the two parameter ranges. The unconstrained minimum
// when it lies inside both; else the best point of the range boundaries, each
// found by clamping the other parameter (the distance is convex).
float Closest(const VtgVector &o0, const VtgVector &d0, Range r0, const VtgVector &o1, const VtgVector &d1, Range r1,
              float *sOut, float *tOut)
{
    VtgVector w = Sub(o1, o0);
    // Setting both derivatives of |w + t*d1 - s*d0|^2 to zero gives s*a - t*b = dd and s*b - t*cc
    // = e, with den as the determinant.
    float a = Dot(d0, d0), b = Dot(d0, d1), cc = Dot(d1, d1), dd = Dot(w, d0), e = Dot(w, d1);
    float den = a * cc - b * b;
    if (NotParallel(den, a, cc)) {
        // With o0 = (0,0,0), d0 = (2,0,0), o1 = (1,1,3), d1 = (0,-2,0): a = cc = 4, b = 0, dd = 2,
        // e = -2, den = 16, so s = t = 0.5 and the squared distance is 9.
        float s = (cc * dd - b * e) / den, t = (b * dd - a * e) / den;
        // Clamping is used as the range test here: a value that would move lies outside, and then
        // the minimum must be on a boundary.
        if (Clamp(s, r0) == s && Clamp(t, r1) == t) {
            Put(sOut, s), Put(tOut, t);
            return PairDistSq(o0, d0, s, o1, d1, t);
        }
    }
    float best = INFINITY, bs = 0.0f, bt = 0.0f;
    auto tryPair = [&](float s, float t) {
        float dist = PairDistSq(o0, d0, s, o1, d1, t);
        // The strict comparison keeps the earlier candidate on a tie, so for parallel overlapping
        // primitives the order of the tryPair calls below decides which parameters are reported.
        if (dist < best) best = dist, bs = s, bt = t;
    };
    // Projects a point of the first primitive onto the second, limited to its range. A zero-length
    // direction has only its origin, hence parameter 0 and no division.
    auto footOn1 = [&](float s) { return cc > 0.0f ? Clamp(Dot(Sub(At(o0, d0, s), o1), d1) / cc, r1) : 0.0f; };
    auto footOn0 = [&](float t) { return a > 0.0f ? Clamp(Dot(Sub(At(o1, d1, t), o0), d0) / a, r0) : 0.0f; };
    // Each closed end fixes one parameter at 0 or 1 and pairs it with the nearest allowed point of
    // the other primitive. Open ends add no candidate.
    if (r1.lo) tryPair(footOn0(0.0f), 0.0f);
    if (r1.hi) tryPair(footOn0(1.0f), 1.0f);
    if (r0.lo) tryPair(0.0f, footOn1(0.0f));
    if (r0.hi) tryPair(1.0f, footOn1(1.0f));
    // Without closed ends nothing has been tried yet, so the second line's origin is projected
    // onto the first.
    if (best == INFINITY) tryPair(a > 0.0f ? dd / a : 0.0f, 0.0f);   // two parallel lines
    Put(sOut, bs), Put(tOut, bt);
    return best;
}

}  // namespace

float VtgCollide__PointDistSq(const VtgVector *a, const VtgVector *b)
{
    VtgVector d = Sub(*a, *b);
    return Dot(d, d);
}

float VtgCollide__PointLineDistSq(const VtgVector *p, const VtgVector *o, const VtgVector *d, float *t)
{
    float dd = Dot(*d, *d);
    // A zero-length direction makes the line a point: u stays 0 and the result is the distance to
    // o.
    float u = dd > 0.0f ? Dot(Sub(*p, *o), *d) / dd : 0.0f;
    Put(t, u);
    VtgVector r = Sub(*p, At(*o, *d, u));
    return Dot(r, r);
}

float VtgCollide__PointRayDistSq(const VtgVector *p, const VtgVector *o, const VtgVector *d, float *t)
{
    VtgVector w = Sub(*p, *o);
    float pr = Dot(w, *d);
    // Besides points behind the origin, this catches a zero-length direction, whose projection is
    // 0, before the division by its squared length.
    if (pr <= 0.0f) {
        Put(t, 0.0f);
        return Dot(w, w);
    }
    float u = pr / Dot(*d, *d);
    Put(t, u);
    VtgVector r = Sub(*p, At(*o, *d, u));
    return Dot(r, r);
}

float VtgCollide__PointSegmentDistSq(const VtgVector *p, const VtgVector *o, const VtgVector *d, float *t)
{
    VtgVector w = Sub(*p, *o);
    float pr = Dot(w, *d), dd = Dot(*d, *d);
    if (pr <= 0.0f) {
        Put(t, 0.0f);
        return Dot(w, w);
    }
    // Same as pr / dd >= 1, but decided before dividing. For p = (3,0,0), o = (0,0,0), d =
    // (2,0,0): pr = 6, dd = 4, so t is 1 and the squared distance 1.
    if (dd <= pr) {
        Put(t, 1.0f);
        VtgVector r = Sub(w, *d);
        return Dot(r, r);
    }
    float u = pr / dd;
    Put(t, u);
    VtgVector r = Sub(*p, At(*o, *d, u));
    return Dot(r, r);
}

float VtgCollide__LineLineDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1, const VtgVector *d1,
                                 float *s, float *t)
{
    VtgVector w = Sub(*o1, *o0);
    float a = Dot(*d0, *d0), b = Dot(*d0, *d1), cc = Dot(*d1, *d1), dd = Dot(w, *d0), e = Dot(w, *d1), f = Dot(w, w);
    float den = a * cc - b * b;
    if (NotParallel(den, a, cc)) {
        float u = (cc * dd - b * e) / den, v = (b * dd - a * e) / den;
        Put(s, u), Put(t, v);
        // This is |w + v*d1 - u*d0|^2 multiplied out, built from the products already at hand.
        // Rounding can push a near-zero sum below 0, which fabs prevents.
        return std::fabs(u * (a * u - b * v - 2.0f * dd) + v * (cc * v - b * u + 2.0f * e) + f);
    }
    // For parallel lines any point of the second will do, so its origin is taken (t = 0). The
    // squared distance is that of w less its part along d0: w = (3,4,0) and d0 = (2,0,0) give u =
    // 1.5 and 25 - 9 = 16.
    float u = a > 0.0f ? dd / a : 0.0f;
    Put(s, u), Put(t, 0.0f);
    return f - dd * u;
}

float VtgCollide__LineRayDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1, const VtgVector *d1,
                                float *s, float *t)
{
    // Locals are needed because v decides the next step even when the caller passes null for s or
    // t.
    float u, v;
    float dist = VtgCollide__LineLineDistSq(o0, d0, o1, d1, &u, &v);
    // The nearest point of the full line lies behind the ray's origin, so the origin is the ray's
    // closest point. The first parameter must then be found again, since the old u belonged to the
    // discarded v.
    if (v < 0.0f) {
        v = 0.0f;
        dist = VtgCollide__PointLineDistSq(o1, o0, d0, &u);
    }
    Put(s, u), Put(t, v);
    return dist;
}

float VtgCollide__LineSegmentDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1,
                                    const VtgVector *d1, float *s, float *t)
{
    return Closest(*o0, *d0, kLine, *o1, *d1, kSegment, s, t);
}

float VtgCollide__RaySegmentDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1, const VtgVector *d1,
                                   float *s, float *t)
{
    return Closest(*o0, *d0, kRay, *o1, *d1, kSegment, s, t);
}

float VtgCollide__SegmentSegmentDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1,
                                       const VtgVector *d1, float *s, float *t)
{
    return Closest(*o0, *d0, kSegment, *o1, *d1, kSegment, s, t);
}

// Box tests.

int VtgCollide__SphereBox(const VtgVector *rel, const VtgVector *, const VtgVector *e) { return SphereBox(*rel, *e); }

namespace {

// Rewrites the segment as midpoint m plus or minus half vector h, then looks for a separating
// axis: the three box axes here, the remaining ones in CrossAxes.
int Segment(const VtgVector &rel, const VtgVector &d, const VtgVector &e)
{
    VtgVector h = Scale(d, 0.5f), m = Add(rel, h);
    // On each axis the centres may be apart by at most the two half sizes. With rel.x = 3, d.x =
    // -2, e.x = 1: h.x = -1, m.x = 2, and 2 > 2 fails, so touching is not a separation.
    if (std::fabs(m.x) > e.x + std::fabs(h.x) || std::fabs(m.y) > e.y + std::fabs(h.y) ||
        std::fabs(m.z) > e.z + std::fabs(h.z))
        return 0;
    return CrossAxes(m, h, e);
}

// Growing the box replaces the primitive's thickness. The grown box keeps square corners, so it
// covers every point within r of the box and slightly more: a thick primitive can pass near a
// corner without touching.
VtgVector Grown(const VtgVector &e, float r) { return {e.x + r, e.y + r, e.z + r, 0.0f}; }

}  // namespace

int VtgCollide__LineBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e) { return CrossAxes(*rel, *d, *e); }

int VtgCollide__RayBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e) { return RayBox(*rel, *d, *e); }

int VtgCollide__SegmentBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e) { return Segment(*rel, *d, *e); }

int VtgCollide__ThickLineBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e)
{
    return CrossAxes(*rel, *d, Grown(*e, rel->w));
}

int VtgCollide__ThickRayBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e)
{
    // Leaving takes the plain extents and the radius separately, whereas CrossAxes expects them
    // already added together.
    return Leaving(*rel, *d, *e, rel->w) ? 0 : CrossAxes(*rel, *d, Grown(*e, rel->w));
}

int VtgCollide__ThickSegmentBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e)
{
    return Segment(*rel, *d, Grown(*e, rel->w));
}

// Overlap tests.

namespace {

// Compares squares to avoid a root; equality counts as contact. Radii 1 and 2 with centres 3 apart
// give 9 <= 9.
bool Within(float distSq, float r) { return distSq <= r * r; }

}  // namespace

int VtgCollide__SphereSphere(const VtgVector *a, const VtgVector *b)
{
    // Two round shapes touch when their cores are no further apart than the sum of the radii; the
    // sphere and capsule tests below use the same reduction.
    return Within(VtgCollide__PointDistSq(a, b), a->w + b->w);
}

int VtgCollide__SphereLine(const VtgVector *s, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__PointLineDistSq(s, o, d, nullptr), s->w);
}

int VtgCollide__SphereRay(const VtgVector *s, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__PointRayDistSq(s, o, d, nullptr), s->w);
}

int VtgCollide__SphereSegment(const VtgVector *s, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__PointSegmentDistSq(s, o, d, nullptr), s->w);
}

int VtgCollide__SphereThickLine(const VtgVector *s, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__PointLineDistSq(s, o, d, nullptr), s->w + o->w);
}

int VtgCollide__SphereThickRay(const VtgVector *s, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__PointRayDistSq(s, o, d, nullptr), s->w + o->w);
}

int VtgCollide__SphereCapsule(const VtgVector *s, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__PointSegmentDistSq(s, o, d, nullptr), s->w + o->w);
}

int VtgCollide__CapsuleLine(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    // The capsule's core is the segment c to c + axis. The line goes first because the distance
    // function takes the open primitive before the segment, the reverse of this function's
    // parameter order.
    return Within(VtgCollide__LineSegmentDistSq(o, d, c, axis, nullptr, nullptr), c->w);
}

int VtgCollide__CapsuleRay(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__RaySegmentDistSq(o, d, c, axis, nullptr, nullptr), c->w);
}

int VtgCollide__CapsuleSegment(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__SegmentSegmentDistSq(o, d, c, axis, nullptr, nullptr), c->w);
}

int VtgCollide__CapsuleThickLine(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__LineSegmentDistSq(o, d, c, axis, nullptr, nullptr), c->w + o->w);
}

int VtgCollide__CapsuleThickRay(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__RaySegmentDistSq(o, d, c, axis, nullptr, nullptr), c->w + o->w);
}

int VtgCollide__CapsuleThickSegment(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    return Within(VtgCollide__SegmentSegmentDistSq(o, d, c, axis, nullptr, nullptr), c->w + o->w);
}

// Tests only B's start sphere against A, so B's axis is ignored. A 0 does not rule out contact
// further along B; the callers that need that go on to GrownCylinder.
int VtgCollide__CapsuleQuickTest(const VtgVector *a, const VtgVector *axisA, const VtgVector *b, const VtgVector *)
{
    float rb = b->w;
    if (!Within(VtgCollide__PointSegmentDistSq(b, a, axisA, nullptr), a->w + rb)) return 0;
    float len = std::sqrt(Dot(*axisA, *axisA));
    // Without a length there are no end planes to check, and dividing by it must be avoided.
    if (len == 0.0f) return 1;
    VtgVector k = Scale(*axisA, 1.0f / len);
    // Rejects a centre more than rb outside either end plane of A, so A's round caps do not count.
    // With A at the origin, radius 2, axis (4,0,0), and B at (-2.5,0,0), radius 1: 6.25 <= 9
    // passes above, but 2.5 > 1 gives 0.
    if (Dot(k, Sub(*a, *b)) > rb) return 0;
    if (Dot(k, Sub(*b, Add(*a, *axisA))) > rb) return 0;
    return 1;
}

namespace {

// B's line against A's cylinder grown by B's radius, its ends pushed out by it.
int GrownCylinder(const VtgVector *a, const VtgVector *axisA, const VtgVector *b, const VtgVector *axisB, float *tIn,
                  float *tOut)
{
    // LineCylinder takes the middle of the axis, which lets the added length spread evenly to both
    // ends. Axis length 4 with radii 1 and 0.5 gives length 5 and radius 1.5.
    VtgVector centre = At(*a, *axisA, 0.5f);
    float len = std::sqrt(Dot(*axisA, *axisA));
    return VtgCollide__LineCylinder(b, axisB, &centre, axisA, tIn, tOut, len + 2.0f * b->w, a->w + b->w);
}

}  // namespace

int VtgCollide__CapsuleCapsule(const VtgVector *a, const VtgVector *axisA, const VtgVector *b, const VtgVector *axisB)
{
    if (VtgCollide__CapsuleQuickTest(a, axisA, b, axisB)) return 1;
    float tIn, tOut;
    // tIn and tOut are read only after a non-zero result. They are in units of axisB, so B reaches
    // the cylinder when [tIn, tOut] meets [0, 1]: -0.5 to 0.3 does, 1.2 to 1.5 does not.
    if (!GrownCylinder(a, axisA, b, axisB, &tIn, &tOut) || tIn > 1.0f) return 0;
    return tOut >= 0.0f;
}

int VtgCollide__CapsuleThickRayTest(const VtgVector *a, const VtgVector *axisA, const VtgVector *b,
                                    const VtgVector *axisB)
{
    if (VtgCollide__CapsuleQuickTest(a, axisA, b, axisB)) return 1;
    float tIn, tOut;
    if (!GrownCylinder(a, axisA, b, axisB, &tIn, &tOut)) return 0;
    // The ray has no far end, so tIn needs no limit; it is enough that the line leaves the
    // cylinder at or after the ray's start.
    return tOut >= 0.0f;
}

int VtgCollide__CapsuleThickLineTest(const VtgVector *a, const VtgVector *axisA, const VtgVector *b,
                                     const VtgVector *axisB)
{
    float tIn, tOut;
    // An infinite line has no start to favour, so the quick test is left out and any crossing
    // counts, whatever its parameters.
    return GrownCylinder(a, axisA, b, axisB, &tIn, &tOut) != 0;
}

int VtgCollide__CylinderLineTest(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    float tIn, tOut;
    // The intersection functions take the primitive first and the cylinder second, the reverse of
    // this order. Comparing with 0 turns their range flags into the 1 or 0 of an overlap test; the
    // parameters are dropped.
    return VtgCollide__LineCylinderSeg(o, d, c, axis, &tIn, &tOut) != 0;
}

int VtgCollide__CylinderRayTest(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    float tIn, tOut;
    return VtgCollide__RayCylinder(o, d, c, axis, &tIn, &tOut) != 0;
}

int VtgCollide__CylinderSegmentTest(const VtgVector *c, const VtgVector *axis, const VtgVector *o, const VtgVector *d)
{
    float tIn, tOut;
    return VtgCollide__SegmentCylinder(o, d, c, axis, &tIn, &tOut) != 0;
}
