// The collision kernel: the numeric cases of the box, overlap and
// intersection tests, and the distance functions against brute-force sampling.
#include "vtg/VtgCollide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Checks the collision functions against cases worked out by hand and, for distances between
// lines, rays and segments, against random input and a grid search. A vector's w holds the radius
// where it stands for a sphere, a capsule's start or the origin of a thick line, and is 0
// otherwise. The box tests share one signature and run from a table through a function pointer.
// The cylinder and capsule tables go through ExpectCrossings, with a lambda that binds the shape.
VtgVector V(float x, float y, float z, float w = 0) { return {x, y, z, w}; }

// A line from o along d, what a shape answers for it and, where it
// crosses, the parameters at which it enters and leaves.
struct LineCase {
    // d need not have unit length, and the crossing parameters count in multiples of it: from x =
    // -3 to a surface at x = -1, d.x = 1 enters at 2 and d.x = 2 at 1.
    VtgVector o, d;
    // 0 is a miss. 0x111 comes with both parameters, 0x101 with an entry only and 0x110 with an
    // exit only, as the segment cases further down show.
    int result;
    float tIn, tOut;
};

// Both parameters are compared on any nonzero result, so a case that reports just one end, such as
// 0x101, needs its own assertions outside the table.
template <class Cross>
void ExpectCrossings(const std::vector<LineCase> &cases, Cross cross)
{
    for (const auto &c : cases) {
        // No case expects -9, so a function that returns a hit without writing its parameters
        // fails the comparison.
        float tIn = -9, tOut = -9;
        EXPECT_EQ(cross(&c.o, &c.d, &tIn, &tOut), c.result) << c.o.x << " " << c.o.z;
        if (c.result) {
            EXPECT_NEAR(tIn, c.tIn, 1e-5f);
            EXPECT_NEAR(tOut, c.tOut, 1e-5f);
        }
    }
}

TEST(VtgCollideKernel, BoxTests)
{
    // unit holds the half extents, so the box spans -1 to 1 on each axis. The sphere cases pass
    // any because the shared signature asks for a direction.
    VtgVector unit = V(1, 1, 1), any = V(0, 0, 0);
    const struct {
        const char *what;
        VtgBoxTest test;
        // The start or centre relative to the box centre. At an edge the true distance counts, not
        // a box grown by the radius: 1.6 leaves 0.36 + 0.36 = 0.72, below 1, while 1.8 leaves 0.64
        // + 0.64 = 1.28.
        VtgVector rel, d;
        // The thick segments differ only in length: from -3, a length of 1.4 plus the radius 0.5
        // reaches -1.1, short of the face at -1, while 1.6 reaches -0.9.
        int expect;
    } cases[] = {
        {"sphere face reach", VtgCollide__SphereBox, V(1.9f, 0, 0, 1), any, 1},
        {"sphere face miss", VtgCollide__SphereBox, V(2.1f, 0, 0, 1), any, 0},
        {"sphere edge reach", VtgCollide__SphereBox, V(1.6f, 1.6f, 0, 1), any, 1},
        {"sphere edge miss", VtgCollide__SphereBox, V(1.8f, 1.8f, 0, 1), any, 0},
        {"sphere inside", VtgCollide__SphereBox, V(0.2f, 0.1f, 0, 0), any, 1},
        {"segment ends before", VtgCollide__SegmentBox, V(-3, 0, 0), V(1, 0, 0), 0},
        {"segment crosses", VtgCollide__SegmentBox, V(-3, 0, 0), V(6, 0, 0), 1},
        {"segment passes beside", VtgCollide__SegmentBox, V(-3, 1.5f, 0), V(6, 0, 0), 0},
        {"ray away", VtgCollide__RayBox, V(-3, 0.5f, 0), V(-1, 0, 0), 0},
        {"ray toward", VtgCollide__RayBox, V(-3, 0.5f, 0), V(1, 0, 0), 1},
        {"line either way", VtgCollide__LineBox, V(-3, 0.5f, 0), V(-1, 0, 0), 1},
        {"line beside", VtgCollide__LineBox, V(-3, 1.5f, 0), V(1, 0, 0), 0},
        {"thick line grown", VtgCollide__ThickLineBox, V(-3, 1.5f, 0, 0.6f), V(1, 0, 0), 1},
        {"thick ray away", VtgCollide__ThickRayBox, V(-3, 1.5f, 0, 0.6f), V(-1, 0, 0), 0},
        {"thick segment short", VtgCollide__ThickSegmentBox, V(-3, 0, 0, 0.5f), V(1.4f, 0, 0), 0},
        {"thick segment reaches", VtgCollide__ThickSegmentBox, V(-3, 0, 0, 0.5f), V(1.6f, 0, 0), 1},
    };
    for (const auto &c : cases) EXPECT_EQ(c.test(&c.rel, &c.d, &unit), c.expect) << c.what;
}

TEST(VtgCollideKernel, PointDistancesAndSphereContact)
{
    VtgVector o = V(0, 0, 0), d = V(2, 0, 0), above = V(0, 1, 0), past = V(3, 0, 0);
    float t = -1;
    EXPECT_FLOAT_EQ(VtgCollide__PointSegmentDistSq(&above, &o, &d, &t), 1);
    EXPECT_EQ(t, 0);
    // On the whole line the nearest point would be at t = 1.5. The segment clamps it to 1, its end
    // at x = 2, which leaves a distance of 1.
    EXPECT_FLOAT_EQ(VtgCollide__PointSegmentDistSq(&past, &o, &d, &t), 1);
    EXPECT_EQ(t, 1);
    VtgVector zero = V(0, 0, 0);
    EXPECT_FLOAT_EQ(VtgCollide__PointLineDistSq(&past, &o, &zero, &t), 9);   // no direction: the origin
    EXPECT_EQ(t, 0);
    VtgVector a = V(0, 0, 0, 1), b = V(3, 0, 0, 2);
    // Touching counts as contact: the centres are 3 apart and the radii add up to 3.
    EXPECT_EQ(VtgCollide__SphereSphere(&a, &b), 1);
    b.x = 3.001f;
    EXPECT_EQ(VtgCollide__SphereSphere(&a, &b), 0);
}

TEST(VtgCollideKernel, LineCylinder)
{
    // The cylinder bound below spans z from -1 to 1 with radius 1. The line along z at x = 0.5
    // therefore goes in at 2 and out at 4, and the one at z = 1.5 passes beyond the flat end.
    VtgVector centre = V(0, 0, 0), axis = V(0, 0, 1);
    ExpectCrossings(
        {
            {V(-3, 0, 0), V(1, 0, 0), 0x111, 2, 4},
            {V(-3, 0, 0), V(2, 0, 0), 0x111, 1, 2},
            {V(0.5f, 0, -3), V(0, 0, 1), 0x111, 2, 4},
            {V(-3, 0, 1.5f), V(1, 0, 0), 0, 0, 0},
            {V(-3, 0, 0), V(0, 0, 0), 0, 0, 0},   // no direction: nothing, not NaN
        },
        [&](const VtgVector *o, const VtgVector *d, float *tIn, float *tOut) {
            return VtgCollide__LineCylinder(o, d, &centre, &axis, tIn, tOut, 2, 1);
        });
}

TEST(VtgCollideKernel, LineCapsule)
{
    // The axis runs from z = 0 to z = 2 and the round ends add 1 at either side. At z = 2.5 the
    // line cuts the end sphere 0.5 off its centre, where the half chord is sqrt(1 - 0.25) = 0.866,
    // giving 3 - 0.866 and 3 + 0.866.
    VtgVector start = V(0, 0, 0, 1), axis = V(0, 0, 2);
    ExpectCrossings(
        {
            {V(-3, 0, 1), V(1, 0, 0), 0x111, 2, 4},
            {V(-3, 0, 1), V(2, 0, 0), 0x111, 1, 2},
            {V(-3, 0, 2.5f), V(1, 0, 0), 0x111, 2.133975f, 3.866025f},
            {V(-3, 0, 10), V(1, 0, 0), 0, 0, 0},
            {V(0.5f, 0, -3), V(0, 0, 1), 0x111, 2.133975f, 5.866025f},
            {V(0.5f, 0, 6), V(0, 0, -1), 0x111, 3.133975f, 6.866025f},
            {V(-3, 0, -0.5f), V(1, 0, 0), 0x111, 2.133975f, 3.866025f},   // the start sphere
        },
        [&](const VtgVector *o, const VtgVector *d, float *tIn, float *tOut) {
            return VtgCollide__LineCapsule(o, d, &start, &axis, tIn, tOut);
        });
    // A segment that stops inside keeps only its entry.
    VtgVector o = V(-3, 0, 1), d = V(3, 0, 0);
    float tIn, tOut;
    // The segment enters at x = -1, after 2 of its 3 units, and ends on the axis at x = 0, so
    // there is no exit to report.
    EXPECT_EQ(VtgCollide__SegmentCapsule(&o, &d, &start, &axis, &tIn, &tOut), 0x101);
    EXPECT_NEAR(tIn, 2.0f / 3, 1e-6f);
}

TEST(VtgCollideKernel, SphereIntersectionsAndRangeRules)
{
    VtgVector sphere = V(0, 0, 0, 1), o = V(0.5f, 0, 0), d = V(2, 0, 0);
    float tIn = -9, tOut = -9;
    // The segment starts inside, so there is no entry. It leaves at x = 1, which is 0.5 / 2 = 0.25
    // of the way along.
    EXPECT_EQ(VtgCollide__SegmentSphere(&o, &d, &sphere, &tIn, &tOut), 0x110);
    EXPECT_FLOAT_EQ(tOut, 0.25f);
    VtgVector far = V(-3, 2, 0), along = V(1, 0, 0);
    // Reset so that the checks below prove that a miss leaves both outputs untouched.
    tIn = tOut = -9;
    EXPECT_EQ(VtgCollide__LineSphere(&far, &along, &sphere, &tIn, &tOut), 0);
    EXPECT_EQ(tIn, -9);
    EXPECT_EQ(tOut, -9);
    VtgVector behind = V(3, 0, 0);
    // The full line would cross the sphere at -4 and -2; a ray excludes negative parameters.
    EXPECT_EQ(VtgCollide__RaySphere(&behind, &along, &sphere, &tIn, &tOut), 0);
    // A direction of zero length meets nothing, rather than giving NaN parameters.
    VtgVector zero = V(0, 0, 0), inside = V(0.2f, 0, 0), capsuleAxis = V(0, 0, 2);
    EXPECT_EQ(VtgCollide__LineSphere(&inside, &zero, &sphere, &tIn, &tOut), 0);
    EXPECT_EQ(VtgCollide__LineCapsule(&inside, &zero, &sphere, &capsuleAxis, &tIn, &tOut), 0);
    EXPECT_EQ(VtgCollide__LineCapsule(&far, &along, &sphere, &zero, &tIn, &tOut), 0);   // a capsule without length is its sphere
    // The line runs 1.5 from the centre, outside the radius 1 but within 1 + 0.6, so the thickness
    // alone makes it a hit.
    VtgVector thick = V(-3, 1.5f, 0, 0.6f);
    EXPECT_EQ(VtgCollide__ThickLineSphere(&thick, &along, &sphere, &tIn, &tOut), 0x111);
}

TEST(VtgCollideKernel, CapsuleOverlaps)
{
    // A runs along z from 0 to 4. Against a B of radius 0.5 the axes must come within 1.5: the B
    // that stops short ends at x = -2, and the last one starts at z = 6, 2 beyond A's end.
    VtgVector a = V(0, 0, 0, 1), axisA = V(0, 0, 4);
    const struct {
        VtgVector b, axisB;
        int expect;
    } cases[] = {
        {V(1.5f, 0, 2, 1), V(5, 0, 0), 1},      // quick test: B's start is close
        {V(-5, 0, 2, 0.5f), V(10, 0, 0), 1},    // B crosses A's side
        {V(-5, 0, 2, 0.5f), V(3, 0, 0), 0},     // B stops short
        {V(-5, 3, 2, 0.5f), V(10, 0, 0), 0},    // B passes beside
        {V(0, 0, 6, 0.5f), V(0, 0, 3), 0},      // beyond A's end plane
    };
    for (const auto &c : cases) EXPECT_EQ(VtgCollide__CapsuleCapsule(&a, &axisA, &c.b, &c.axisB), c.expect);
    VtgVector o = V(-5, 0, 2), d = V(3, 0, 0);
    EXPECT_EQ(VtgCollide__CapsuleSegment(&a, &axisA, &o, &d), 0);
    // This moves the segment's end from x = -2, outside A's radius, to x = -0.5, inside it.
    d.x = 4.5f;
    EXPECT_EQ(VtgCollide__CapsuleSegment(&a, &axisA, &o, &d), 1);
}

TEST(VtgCollideKernel, BasisAndBarycentric)
{
    // The zero axis gives no direction to be perpendicular to. Any finite u and v pass for it, as
    // their dot products with it are 0.
    for (VtgVector axis : {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.6f, 0.8f, 0), V(0, 0, 0)}) {
        VtgVector u, v;
        VtgCollide__PerpendicularBasis(&u, &v, &axis);
        EXPECT_FALSE(std::isnan(u.x + u.y + u.z + v.x + v.y + v.z));
        EXPECT_NEAR(VtgMath__Vec3Dot(&u, &axis), 0, 1e-6f);
        EXPECT_NEAR(VtgMath__Vec3Dot(&v, &axis), 0, 1e-6f);
    }
    alignas(16) VtgVector verts[3] = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0)};
    VtgCollisionTriangle tri = {{0, 1, 2}, 0};
    // p is half the first corner plus a quarter of each other one, 0.25 * 2 = 0.5 in x and in y.
    // The weights come back in the order of the triangle's indices and add up to 1.
    VtgVector p = V(0.5f, 0.5f, 0), w;
    VtgCollide__Barycentric(&w, verts, &tri, &p);
    EXPECT_NEAR(w.x, 0.5f, 1e-6f);
    EXPECT_NEAR(w.y, 0.25f, 1e-6f);
    EXPECT_NEAR(w.z, 0.25f, 1e-6f);
}

// The closest pair of each distance function against dense sampling of its
// parameter ranges (lines and rays sampled over a generous window).
TEST(VtgCollideKernel, DistancesMatchBruteForce)
{
    // The fixed seed lets a failing case number be reproduced with the same compiler and library.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(-2, 2);
    auto vec = [&] { return V(u(rng), u(rng), u(rng)); };
    using Fn = float (*)(const VtgVector *, const VtgVector *, const VtgVector *, const VtgVector *, float *, float *);
    const struct {
        const char *what;
        Fn fn;
        // Sampling limits, which also tell the checks below what the primitive is: a lower limit
        // under 0 means a line, and an upper limit above 1 means no end there.
        float lo0, hi0, lo1, hi1;
    } kinds[] = {
        {"line-line", VtgCollide__LineLineDistSq, -40, 40, -40, 40},
        {"line-ray", VtgCollide__LineRayDistSq, -40, 40, 0, 40},
        {"line-segment", VtgCollide__LineSegmentDistSq, -40, 40, 0, 1},
        {"ray-segment", VtgCollide__RaySegmentDistSq, 0, 40, 0, 1},
        {"segment-segment", VtgCollide__SegmentSegmentDistSq, 0, 1, 0, 1},
    };
    for (const auto &k : kinds)
        for (int n = 0; n < 200; n++) {
            VtgVector o0 = vec(), d0 = vec(), o1 = vec(), d1 = vec();
            float s = 0, t = 0;
            float got = k.fn(&o0, &d0, &o1, &d1, &s, &t);
            // Sample around the best grid point, then refine once.
            float best = INFINITY, bs = 0, bt = 0;
            // best, bs and bt are captured by reference and kept between calls, so the second pass
            // can only improve on the first.
            auto search = [&](float s0, float s1, float t0, float t1) {
                for (int i = 0; i <= 200; i++)
                    for (int j = 0; j <= 200; j++) {
                        float ss = s0 + (s1 - s0) * i / 200, tt = t0 + (t1 - t0) * j / 200;
                        VtgVector p = V(o0.x + d0.x * ss - o1.x - d1.x * tt, o0.y + d0.y * ss - o1.y - d1.y * tt,
                                        o0.z + d0.z * ss - o1.z - d1.z * tt);
                        float dist = p.x * p.x + p.y * p.y + p.z * p.z;
                        if (dist < best) best = dist, bs = ss, bt = tt;
                    }
            };
            search(k.lo0, k.hi0, k.lo1, k.hi1);
            // Two grid steps to either side: a line is sampled every 80 / 200 = 0.4, so the second
            // pass covers 0.8 each way in steps of 0.008. The clamps below keep the samples on the
            // primitive.
            float ws = (k.hi0 - k.lo0) / 100, wt = (k.hi1 - k.lo1) / 100;
            search(std::max(k.lo0, bs - ws), std::min(k.hi0, bs + ws), std::max(k.lo1, bt - wt), std::min(k.hi1, bt + wt));
            EXPECT_LE(got, best + 1e-3f) << k.what << " case " << n;
            // Lines and rays may find a closer pair beyond the sampled window;
            // the pair must still lie on the primitives.
            bool bounded = k.hi0 == 1 && k.hi1 == 1;
            // Only segment-segment is bounded, as the grid covers its whole range. The slack
            // allows for the grid missing the exact minimum.
            EXPECT_TRUE(!bounded || got >= best - 1e-3f - 1e-3f * best) << k.what << " case " << n;
            EXPECT_TRUE((k.lo0 < 0 || s >= 0) && (k.hi0 > 1 || s <= 1)) << k.what << " s " << s;
            EXPECT_TRUE((k.lo1 < 0 || t >= 0) && (k.hi1 > 1 || t <= 1)) << k.what << " t " << t;
            // The reported parameters give the reported distance.
            VtgVector p = V(o0.x + d0.x * s - o1.x - d1.x * t, o0.y + d0.y * s - o1.y - d1.y * t,
                            o0.z + d0.z * s - o1.z - d1.z * t);
            EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, got, 1e-3f + 1e-3f * got) << k.what << " case " << n;
        }
}

}  // namespace
