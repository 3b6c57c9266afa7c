// Collision triangle tests: line, sphere, thick line and moving sphere
// against one triangle of a shape, with the hit vectors the callbacks get.
#include "vtg/VtgCollide.h"

#include <cmath>

#include "vtg/VtgCollideLocal.h"
#include "vtg/VtgLanes.h"

using namespace vtgcollide;

namespace {

// Corners, edges and normal of one triangle, in the space the query shape was moved to. Edge e[i]
// runs from q[i] to q[(i + 1) % 3], and the tests rely on that numbering when they name a feature.
// The length of n is twice the triangle's area, so it is zero for a degenerate triangle.
struct Tri {
    VtgVector q[3], e[3], n;    // n = (q1 - q0) x (q2 - q1), not normalised
};

// Every triangle a walk reaches is loaded: four lanes at a time, each lane
// the scalar helpers' own operation (w cleared where they clear it).
Tri Load(const VtgTriangleContext *ctx, const VtgCollisionTriangle *t)
{
    using namespace vtglanes;
    const I4 xyz = {-1, -1, -1, 0};
    auto noW = [&](V4 v) { return (V4)((I4)v & xyz); };
    V4 q[3];
    for (int i = 0; i < 3; i++) {
        q[i] = vtglanes::Load(Vertex(ctx->vertices, t->v[i]));
        // With scale handling the query shape was moved by a matrix whose scale had been taken
        // out, so the corners take the scale here instead. Edges and normal come from the scaled
        // corners and need no correction of their own.
        if (ctx->scale) q[i] = noW(q[i] * vtglanes::Load(*ctx->scale));
    }
    V4 e[3];
    for (int i = 0; i < 3; i++) e[i] = noW(q[(i + 1) % 3] - q[i]);
    // Cross(e0, e1): y z x times z x y, less z x y times y z x.
    const V4 n = __builtin_shufflevector(e[0], e[0], 1, 2, 0, 3) * __builtin_shufflevector(e[1], e[1], 2, 0, 1, 3) -
                 __builtin_shufflevector(e[0], e[0], 2, 0, 1, 3) * __builtin_shufflevector(e[1], e[1], 1, 2, 0, 3);
    Tri r;
    for (int i = 0; i < 3; i++) Store(&r.q[i], q[i]), Store(&r.e[i], e[i]);
    Store(&r.n, noW(n));
    return r;
}

// 1 to go on, -1 when the callback stopped the walk.
int Report(const VtgTriangleContext *ctx, const VtgCollisionTriangle *t, uint32_t feature, const VtgVector &a,
           VtgVector b, bool unscale)
{
    // The contact was found among scaled corners, so the inverse brings it back to the file's
    // units. Its w is a parameter or ratio, not a coordinate, and is kept; the vector a is passed
    // on as it is.
    if (unscale && ctx->inverse) b = With(Mul(b, *ctx->inverse), b.w);
    VtgCollisionQuery *q = ctx->query;
    // Without a callback the hit still counts as 1 and the walk goes on.
    if (!q->hit) return 1;
    return q->hit(q, ctx->group << 16 | feature, t, ctx->vertices, &a, &b) ? 1 : -1;
}

enum LineMode { kLine = 0, kRay = 1, kSegment = 3 };

// Cuts the line o + u d with the triangle's plane, then tests whether the cut point lies inside
// the corners. As d is not normalised, u counts in lengths of d: from z = -2 with d = (0, 0, 4),
// the plane z = 0 is met at u = 0.5.
int LineTriangle(const VtgTriangleContext *ctx, const VtgCollisionTriangle *t, const VtgVector *s, int mode)
{
    Tri tr = Load(ctx, t);
    const VtgVector &o = s[0], &d = s[1];
    float nd = Dot(tr.n, d);
    // A zero nd means a line parallel to the plane or a degenerate triangle, and would divide by
    // zero below. A one-sided triangle is hit only by a line running along its normal, not against
    // it.
    if (nd == 0.0f || (!ctx->twoSided && nd < 0.0f)) return 0;
    float u = Dot(tr.n, Sub(tr.q[0], o)) / nd;
    if (mode != kLine && u < 0.0f) return 0;
    if (mode == kSegment && u > 1.0f) return 0;
    VtgVector P = At(o, d, u), a[3];
    for (int i = 0; i < 3; i++) a[i] = Sub(tr.q[i], P);
    VtgVector x01 = Cross(a[0], a[1]), x12 = Cross(a[1], a[2]), x20 = Cross(a[2], a[0]);
    float eps = -VtgCollide__GetEpsilon();
    // Seen from a point inside, the corners turn the same way, so the three cross products agree
    // in direction. At a corner two of them are zero and the dot products with them are 0, which
    // passes; the negative limit also lets in points slightly outside an edge.
    if (Dot(x01, x12) < eps || Dot(x12, x20) < eps || Dot(x20, x01) < eps) return 0;
    return Report(ctx, t, kVtgHitFace, With(tr.n, nd), With(P, u), false);
}

enum ThickMode { kThickLine = 0, kThickRay = 1, kThickSegment = 2 };

// Picks one point P on the thick line from the heights over the plane, reports a face hit if P
// lies within the edges, and otherwise looks for an edge within the radius.
int ThickLineTriangle(const VtgTriangleContext *ctx, const VtgCollisionTriangle *t, const VtgVector *s, int mode)
{
    Tri tr = Load(ctx, t);
    const VtgVector &o = s[0], &d = s[1];
    float r = o.w, nd = Dot(tr.n, d), nl = std::sqrt(Dot(tr.n, tr.n));
    if (nl == 0.0f) return 0;   // a degenerate triangle has no side
    if (mode == kThickLine && !ctx->twoSided && nd < 0.0f) return 0;
    // h0 and h1 are the heights of o and o + d times nl, as n is not normalised. That is why the
    // radius is multiplied by nl before it is compared with them.
    float h0 = Dot(tr.n, Sub(o, tr.q[0]));
    if (!ctx->twoSided && h0 > 0.0f) return 0;
    float h1 = Dot(tr.n, Sub(At(o, d, 1.0f), tr.q[0]));
    float aw = mode == kThickLine ? nd : -h0;
    float u;
    if (mode == kThickSegment) {
        float a0 = std::fabs(h0), a1 = std::fabs(h1);
        if (h0 * h1 >= 0.0f) {
            if (a0 > r * nl && a1 > r * nl) return 0;
            // Both ends are on one side, so P is the end nearer the plane, the far end on a tie.
            u = a1 <= a0 ? 1.0f : 0.0f;
        } else {
            // The ends are on opposite sides: heights of -1 and 3 put the crossing at u = 1 / (1 +
            // 3) = 0.25.
            u = a0 / (a0 + a1);
        }
    } else {
        u = h0 == h1 ? 0.0f : h0 / (h0 - h1);
    }
    VtgVector P = At(o, d, u);
    int outside = -1;
    // Cross(e, n) points out of the triangle, so a product of zero or more puts P on or beyond
    // that edge. A point exactly on an edge is left to the edge tests.
    for (int i = 0; i < 3 && outside < 0; i++)
        if (Dot(Cross(tr.e[i], tr.n), Sub(P, tr.q[i])) >= 0.0f) outside = i;
    VtgVector m = Scale(tr.n, 1.0f / nl);
    if (outside < 0) {
        VtgVector foot = Sub(P, Scale(m, Dot(m, Sub(P, tr.q[0]))));
        return Report(ctx, t, kVtgHitFace, With(m, aw), With(foot, u), true);
    }
    float eps = VtgCollide__GetEpsilon();
    for (int i = 0; i < 3; i++) {
        VtgVector c = Cross(tr.e[i], d);
        // An edge almost parallel to the line, or a very short one, is skipped. The first
        // remaining edge within the radius is reported, even if a later one is nearer.
        if (Dot(c, c) < eps) continue;
        float sq, se;
        float dist = mode == kThickLine ? VtgCollide__LineSegmentDistSq(&o, &d, &tr.q[i], &tr.e[i], &sq, &se)
                     : mode == kThickRay ? VtgCollide__RaySegmentDistSq(&o, &d, &tr.q[i], &tr.e[i], &sq, &se)
                                         : VtgCollide__SegmentSegmentDistSq(&o, &d, &tr.q[i], &tr.e[i], &sq, &se);
        if (dist > r * r) continue;
        uint32_t feature = (se == 0.0f || se == 1.0f) ? uint32_t(i) : kVtgHitEdge | uint32_t(i);
        return Report(ctx, t, feature, With(tr.n, aw), With(At(tr.q[i], tr.e[i], se), u), true);
    }
    return 0;
}

// Finds when the sphere's foremost point along the normal reaches the plane, then tests the face
// and after it the edges. The sphere must start with its centre on or behind the plane and must
// not move against the normal; twoSided is not consulted.
int SweptSphereTriangle(const VtgTriangleContext *ctx, const VtgCollisionTriangle *t, const VtgVector *s, bool ray)
{
    Tri tr = Load(ctx, t);
    const VtgVector &o = s[0], &d = s[1];
    float r = o.w, nl = std::sqrt(Dot(tr.n, tr.n));
    if (nl == 0.0f || Dot(tr.n, d) < 0.0f) return 0;
    VtgVector m = Scale(tr.n, 1.0f / nl);
    float h0 = Dot(m, Sub(o, tr.q[0]));
    if (h0 > 0.0f) return 0;
    // Heights of the foremost point at the start and after d. With the centre 3 behind, radius 1
    // and a motion of 4 along the normal, a = -2 and b = 2, so u = 0.5 and the centre is then 1
    // behind the plane.
    float a = h0 + r, b = Dot(m, Sub(At(o, d, 1.0f), tr.q[0])) + r;
    if (!ray && a * b >= 0.0f && a < -r && b < -r) return 0;
    // A motion parallel to the plane never reaches it; in the segment form a
    // contact after the motion's end is none either.
    if (a == b) return 0;
    float u = a / (a - b);
    // A negative u means the sphere already reaches through the plane at its start, so contact
    // counts from 0.
    if (u < 0.0f) u = 0.0f;
    if (!ray && u > 1.0f) return 0;
    VtgVector P = At(o, d, u);
    int outside = -1;
    for (int i = 0; i < 3 && outside < 0; i++)
        if (Dot(Cross(tr.e[i], m), Sub(P, tr.q[i])) > 0.0f) outside = i;
    VtgVector A = With(m, 1.0f);
    if (outside < 0) {
        VtgVector foot = Sub(P, Scale(m, Dot(m, Sub(P, tr.q[0]))));
        return Report(ctx, t, kVtgHitFace, A, With(foot, u), true);
    }
    for (int n = 0; n < 3; n++) {
        // Starts at the edge P was found outside of and goes round: from 2 the order is 2, 0, 1.
        int j = (outside + n) % 3;
        float sm, se;
        if (VtgCollide__SegmentSegmentDistSq(&o, &d, &tr.q[j], &tr.e[j], &sm, &se) >= r * r) continue;
        VtgVector contact;
        uint32_t feature;
        if (se <= 0.0f)
            contact = tr.q[j], feature = uint32_t(j);
        else if (se >= 1.0f)
            contact = tr.q[(j + 1) % 3], feature = uint32_t((j + 1) % 3);
        else
            contact = At(tr.q[j], tr.e[j], se), feature = kVtgHitEdge | uint32_t(j);
        // A sphere meets an edge when its centre comes within r of it, so the centre's path is
        // tested against a capsule of radius r around the edge. tIn is used only when the result
        // flags an entry; otherwise the time is 0.
        VtgVector capsule = With(tr.q[j], r);
        float tIn, tOut;
        int hit = ray ? VtgCollide__RayCapsule(&o, &d, &capsule, &tr.e[j], &tIn, &tOut)
                      : VtgCollide__SegmentCapsule(&o, &d, &capsule, &tr.e[j], &tIn, &tOut);
        float entry = (hit & kVtgRangeEntry) ? tIn : 0.0f;
        return Report(ctx, t, feature, A, With(contact, entry), true);
    }
    return 0;
}

}  // namespace

int VtgCollide__LineTriangleLine(const VtgTriangleContext *c, const VtgCollisionTriangle *t, const VtgVector *s)
{
    return LineTriangle(c, t, s, kLine);
}

int VtgCollide__LineTriangleRay(const VtgTriangleContext *c, const VtgCollisionTriangle *t, const VtgVector *s)
{
    return LineTriangle(c, t, s, kRay);
}

int VtgCollide__LineTriangleSegment(const VtgTriangleContext *c, const VtgCollisionTriangle *t, const VtgVector *s)
{
    return LineTriangle(c, t, s, kSegment);
}

// Uses the centre's signed height d over the plane, then the face, then the nearest point on the
// edges.
int VtgCollide__SphereTriangle(const VtgTriangleContext *ctx, const VtgCollisionTriangle *t, const VtgVector *s)
{
    Tri tr = Load(ctx, t);
    const VtgVector &k = s[0];
    float r = k.w, nl = std::sqrt(Dot(tr.n, tr.n));
    if (nl == 0.0f) return 0;
    VtgVector m = Scale(tr.n, 1.0f / nl);
    float d = Dot(m, Sub(k, tr.q[0]));
    // With radius 2, a one-sided triangle accepts heights from -2 to 0, a two-sided one from -2 to
    // 2.
    if (d < -r || (!ctx->twoSided && d > 0.0f) || (ctx->twoSided && d > r)) return 0;
    VtgVector A = With(m, -d);
    bool inside = true;
    for (int i = 0; i < 3 && inside; i++)
        if (Dot(Cross(tr.e[i], m), Sub(k, tr.q[i])) >= 0.0f) inside = false;
    if (inside) {
        VtgVector foot = Sub(k, Scale(m, d));
        return Report(ctx, t, kVtgHitFace, A, With(foot, r != 0.0f ? std::fabs(d) / r : 0.0f), true);
    }
    // Starting at r * r with <= below makes a point exactly at the radius count; between equal
    // distances the later edge wins.
    float best = r * r;
    int found = -1;
    VtgVector candidate{};
    for (int i = 0; i < 3; i++) {
        // p is the projection times the edge length, so it is compared with len2 and divided only
        // when the nearest point lies between the corners. On an edge of length 4, p = 8 gives 8 /
        // 16, the middle.
        float p = Dot(Sub(k, tr.q[i]), tr.e[i]), len2 = Dot(tr.e[i], tr.e[i]);
        VtgVector c;
        int feature;
        if (p <= 0.0f) {
            c = tr.q[i], feature = i;
        } else if (len2 == 0.0f) {
            continue;
        } else if (p >= len2) {
            c = tr.q[(i + 1) % 3], feature = (i + 1) % 3;
        } else {
            c = At(tr.q[i], tr.e[i], p / len2), feature = int(kVtgHitEdge) | i;
        }
        VtgVector diff = Sub(c, k);
        float dist = Dot(diff, diff);
        if (dist <= best) best = dist, found = feature, candidate = c;
    }
    if (found < 0) return 0;
    // The contact's w is a ratio of squares: a point 1 away with radius 2 gives 0.25. A zero
    // radius gives 0 instead of dividing by zero.
    return Report(ctx, t, uint32_t(found), A, With(candidate, r != 0.0f ? best / (r * r) : 0.0f), true);
}

int VtgCollide__ThickLineTriangleLine(const VtgTriangleContext *c, const VtgCollisionTriangle *t, const VtgVector *s)
{
    return ThickLineTriangle(c, t, s, kThickLine);
}

int VtgCollide__ThickLineTriangleRay(const VtgTriangleContext *c, const VtgCollisionTriangle *t, const VtgVector *s)
{
    return ThickLineTriangle(c, t, s, kThickRay);
}

int VtgCollide__ThickLineTriangleSegment(const VtgTriangleContext *c, const VtgCollisionTriangle *t,
                                         const VtgVector *s)
{
    return ThickLineTriangle(c, t, s, kThickSegment);
}

int VtgCollide__SweptSphereTriangle(const VtgTriangleContext *c, const VtgCollisionTriangle *t, const VtgVector *s)
{
    return SweptSphereTriangle(c, t, s, false);
}

// Here d gives only direction and unit, so a face may be met at u above 1: a centre 3 behind with
// radius 1 and a motion of 1 along the normal gives u = 2, which the segment form refuses.
int VtgCollide__SweptSphereRayTriangle(const VtgTriangleContext *c, const VtgCollisionTriangle *t, const VtgVector *s)
{
    return SweptSphereTriangle(c, t, s, true);
}
