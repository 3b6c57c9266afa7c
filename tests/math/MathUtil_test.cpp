// Shared math helpers under the game thread's rounding mode (toward zero).
#include "math/MathUtil.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>

#include "tests/common/GameRounding.h"

namespace {

// Compares the math helpers with hand-worked values: angles and headings, view and projection
// matrices, quaternions, spline weights, plane clipping and the debug line list. Diff reduces two
// vectors to their largest difference and Rotate sends a quaternion through its matrix, so the
// quaternion tests lean on the matrix helpers too. Tests declared with TEST_F run in the game's
// rounding fixture; the line list uses plain TEST. Random inputs have fixed seeds.
constexpr float kPi = 3.14159265f;

using MathUtilTest = testutil::GameRoundingTest;

float Diff(const VtgVector &a, const VtgVector &b)
{
    return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)),
                     std::fmax(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
}

VtgVector Rotate(const VtgQuat &q, const VtgVector &v)
{
    VtgMatrix m;
    QuatToMatrix(&m, &q);
    VtgVector o;
    TransformVector(&o, &m, &v);
    return o;
}

TEST_F(MathUtilTest, AngleDelta)
{
    // The second angle minus the first, taken the short way round: 3 pi / 2 - 0 = 4.712, less a
    // full turn of 6.283, is -1.571.
    EXPECT_NEAR(GetAngleDelta(0.0f, 3 * kPi / 2), -kPi / 2, 1e-6f);
    float same = GetAngleDelta(1.25f, 1.25f);
    EXPECT_EQ(same, 0.0f);
    // Equal angles give negative zero. EXPECT_EQ holds 0.0 and -0.0 equal, so the sign bit needs
    // its own check.
    EXPECT_TRUE(std::signbit(same));
    EXPECT_NEAR(GetAngleDelta(0.1f, -0.1f), -0.2f, 1e-6f);
    EXPECT_NEAR(GetAngleDelta(3.0f, -3.0f), 2 * kPi - 6.0f, 1e-5f);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> any(-20.0f, 20.0f);
    for (int i = 0; i < 1000; ++i) {
        float d = GetAngleDelta(any(rng), any(rng));
        ASSERT_GT(d, -kPi - 1e-6f);
        ASSERT_LE(d, kPi + 1e-6f);
    }
}

TEST_F(MathUtilTest, DirectionInDegrees)
{
    struct Case { float dx, dy; int32_t deg; };
    const Case cases[] = {
        {0, 0, -1}, {0, 5, 0}, {0, -5, 180},
        // 6.2832 is a hair above 2 pi: due east truncates to 89, west
        // (-89.9998 + 360) to 271.
        {1, 0, 89}, {-1, 0, 271}, {1, 1, 44}, {-1, -1, 226},
    };
    // Headings run from +y towards +x, and -1 means no direction. West gives 271 here but 270.0002
    // in the float form: -89.9998 is cut to -89 before 360 is added. Likewise (-1, -1) goes from
    // -134.9997 to -134 and then 226.
    for (const Case &c : cases) EXPECT_EQ(GetDirectionDeg(c.dx, c.dy), c.deg) << c.dx << "," << c.dy;
    EXPECT_EQ(GetDirectionDegBetween(1, 1, 1, 6), 0);
    EXPECT_EQ(GetDirectionDegF(0, 0), -1.0f);
    EXPECT_EQ(GetDirectionDegF(0, -2), 180.0f);
    EXPECT_NEAR(GetDirectionDegF(1, 0), 89.9998, 1e-3);
    EXPECT_NEAR(GetDirectionDegBetweenF(0, 0, -1, 0), 270.0002, 1e-3);
}

TEST_F(MathUtilTest, LookAtTransposedPutsTheEyeAtTheOrigin)
{
    const VtgVector eye = {10, 5, -3, 1}, up = {0, 1, 0, 0}, target = {2, 0, 4, 1};
    VtgMatrix m, view;
    MakeLookAtMatrix(&m, &eye, &up, &target);
    // The matrix is stored transposed: the translation sits in elements 3, 7 and 11, so 12 is 0
    // until TransposeMatrix moves it into the last column, where TransformVector reads it.
    EXPECT_EQ(m.data()[12], 0.0f);
    EXPECT_EQ(m.data()[15], 1.0f);
    TransposeMatrix(&view, &m);
    VtgVector o;
    TransformVector(&o, &view, &eye);
    EXPECT_LE(Diff(o, VtgVector{0, 0, 0, 1}), 1e-5f);
    // The target lies straight ahead on -z.
    TransformVector(&o, &view, &target);
    EXPECT_LE(std::fabs(o.x) + std::fabs(o.y), 1e-5f);
    EXPECT_LT(o.z, 0.0f);

    // Without an eye: columns s, u, f and no translation.
    VtgMatrix basis;
    MakeLookAtMatrix(&basis, nullptr, &up, &target);
    EXPECT_EQ(basis.data()[3], 0.0f);
    EXPECT_EQ(basis.data()[7], 0.0f);
    EXPECT_EQ(basis.data()[11], 0.0f);
    VtgVector f = {basis.data()[8], basis.data()[9], basis.data()[10], 0};
    float len = std::sqrt(target.x * target.x + target.y * target.y + target.z * target.z);
    EXPECT_LE(Diff(f, VtgVector{-target.x / len, -target.y / len, -target.z / len, 0}), 1e-6f);
}

TEST_F(MathUtilTest, MatrixFromDirectionFacesAwayFromIt)
{
    const VtgVector dir = {0, 0, 2, 0};
    VtgMatrix m;
    MakeMatrixFromDirection(&m, &dir);
    // Rows s, u, f: f is the negated direction.
    EXPECT_EQ(m.data()[2], 0.0f);
    // The direction of length 2 is normalised, so f is (0, 0, -1). In rows s, u, f its parts are
    // elements 2, 6 and 10.
    EXPECT_EQ(m.data()[10], -1.0f);
    EXPECT_EQ(m.data()[15], 1.0f);
    EXPECT_EQ(m.data()[3], 0.0f);
    VtgMatrix x;
    const VtgVector upDir = {0, 1, 0, 0};
    MakeMatrixFromDirectionX(&x, &upDir);
    EXPECT_EQ(x.data()[6], -1.0f);
}

TEST_F(MathUtilTest, ScaleProjectionAndOrtho)
{
    VtgMatrix m;
    const VtgVector scale = {2, 3, 4, 9};
    MakeScaleMatrix(&m, &scale);
    EXPECT_EQ(m.col[0].x, 2.0f);
    EXPECT_EQ(m.col[2].z, 4.0f);
    EXPECT_EQ(m.col[3].w, 1.0f);
    MakeUniformScaleMatrix(&m, 5);
    EXPECT_EQ(m.col[1].y, 5.0f);
    EXPECT_EQ(m.col[3].w, 1.0f);

    // Stored by rows: 1 / tan(45 degrees) = 1 for y, halved by the aspect of 2 for x. Depth uses
    // -1 / (11 - 1) = -0.1 and -11 / 10 = -1.1, so z = -1 maps to (0.1 - 1.1) / 1 = -1 and z = -11
    // to (1.1 - 1.1) / 11 = 0.
    MakeProjectionMatrix(&m, 90.0f, 2.0f, 1.0f, 11.0f);
    EXPECT_NEAR(m.data()[0], 0.5f, 1e-6f);
    EXPECT_NEAR(m.data()[5], 1.0f, 1e-6f);
    EXPECT_NEAR(m.data()[10], -0.1f, 1e-6f);
    EXPECT_NEAR(m.data()[11], -1.1f, 1e-6f);
    EXPECT_EQ(m.data()[14], -1.0f);
    EXPECT_EQ(m.data()[15], 0.0f);

    // x from 0 to 480 and y from 0 to 272 map to -1..1. Depth matches the projection: z = -1 gives
    // 0.5 - 1.5 = -1 and z = -3 gives 1.5 - 1.5 = 0.
    MakeOrthoMatrix(&m, 272, 0, 0, 480, 1, 3);
    EXPECT_NEAR(m.data()[0], 2.0f / 480, 1e-9f);
    EXPECT_EQ(m.data()[3], -1.0f);
    EXPECT_NEAR(m.data()[5], 2.0f / 272, 1e-9f);
    EXPECT_EQ(m.data()[7], -1.0f);
    EXPECT_EQ(m.data()[10], -0.5f);
    EXPECT_EQ(m.data()[11], -1.5f);
}

TEST_F(MathUtilTest, QuaternionHelpers)
{
    VtgQuat q, inv, product, id;
    SetQuatIdentity(&id);
    const VtgVector zAxis = {0, 0, 1, 0};
    MakeQuatAxisAngle(&q, &zAxis, kPi / 2);
    EXPECT_LE(Diff(Rotate(q, {1, 0, 0, 1}), VtgVector{0, 1, 0, 1}), 1e-6f);

    const VtgQuat scaled = {0, 0, 2, 0};
    InvertQuat(&inv, &scaled);
    // The conjugate over the squared length: -2 / 4 = -0.5. A zero quaternion gives zero instead
    // of a division by 0.
    EXPECT_EQ(inv.z, -0.5f);
    const VtgQuat zero = {0, 0, 0, 0};
    InvertQuat(&inv, &zero);
    EXPECT_EQ(inv.w, 0.0f);
    MultiplyByInverseQuat(&product, &q, &q);
    EXPECT_LE(std::fabs(product.w - 1.0f) + std::fabs(product.z), 1e-6f);

    NormalizeQuat(&product, &scaled);
    EXPECT_EQ(product.z, 1.0f);
    const VtgQuat tiny = {0.001f, 0, 0, 0.001f};
    NormalizeQuat(&product, &tiny);
    // Components of 0.001 make a squared length of 0.000002, which counts as zero: the result is
    // not scaled up to 0.707, so callers cannot rely on a unit result.
    EXPECT_EQ(product.x, 0.0f);
    EXPECT_EQ(product.w, 0.0f);

    VtgMatrix m;
    const VtgVector position = {1, 2, 3, 1};
    QuatToMatrixWithPos(&m, &q, &position);
    EXPECT_EQ(m.col[3].y, 2.0f);
    VtgQuat back;
    MatrixToQuat(&back, &m);
    EXPECT_LE(std::fabs(back.z - q.z) + std::fabs(back.w - q.w), 1e-6f);
}

TEST_F(MathUtilTest, QuatFromDirectionTakesYOntoTheDirection)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        VtgVector d = {any(rng), any(rng), any(rng), 0.75f};
        // Directions near the vertical can take the pure roll checked after the loop, where the
        // tilt expected here would not hold.
        if (d.x * d.x + d.z * d.z < 0.05f) continue;
        float roll = any(rng) * kPi;
        VtgQuat q;
        MakeQuatFromDirection(&q, &d, roll);
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);     // normalised in place
        EXPECT_EQ(d.w, 0.75f);
        // The roll turns about world +y after the tilt.
        VtgVector expected = d;
        // RotateXZ turns +x towards +z, the opposite of a positive turn about +y, hence the minus
        // sign.
        RotateXZ(&expected, -roll);
        VtgVector got = Rotate(q, {0, 1, 0, 0});
        ASSERT_LE(Diff(VtgVector{got.x, got.y, got.z, 0}, VtgVector{expected.x, expected.y, expected.z, 0}), 2e-5f) << i;
    }
    // Nearly vertical: the pure roll.
    VtgQuat q, roll;
    const VtgVector steep = {0.05f, 0.998f, 0.05f, 0}, yAxis = {0, 1, 0, 0};
    MakeQuatFromUnitDirection(&q, &steep, 0.5f);
    MakeQuatAxisAngle(&roll, &yAxis, 0.5f);
    EXPECT_LE(Diff(VtgVector{q.x, q.y, q.z, q.w}, VtgVector{roll.x, roll.y, roll.z, roll.w}), 0.0f);
}

TEST_F(MathUtilTest, ReflectAndTriangleNormal)
{
    VtgVector r;
    const VtgVector in = {3, -3, 0, 0}, floor = {0, 5, 0, 0};
    ReflectDirection(&r, &in, &floor);
    EXPECT_LE(Diff(r, VtgVector{0.70710678f, 0.70710678f, 0, 0}), 1e-6f);

    const VtgVector ccw[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, -1, 1}};
    TriangleNormal(ccw, &r);
    EXPECT_LE(Diff(r, VtgVector{0, 1, 0, 0}), 1e-6f);
    const VtgVector cw[3] = {ccw[0], ccw[2], ccw[1]};
    TriangleNormal(cw, &r);
    EXPECT_LE(Diff(r, VtgVector{0, -1, 0, 0}), 1e-6f);
}

TEST_F(MathUtilTest, TwoDimensionalRotations)
{
    VtgVector v = {1, 2, 3, 4};
    RotateXY(&v, kPi / 2);
    EXPECT_LE(Diff(v, VtgVector{-2, 1, 3, 4}), 1e-6f);
    v = {1, 2, 3, 4};
    RotateXZ(&v, kPi / 2);
    EXPECT_LE(Diff(v, VtgVector{-3, 2, 1, 4}), 1e-6f);
    VtgVector o;
    const VtgVector unitX = {1, 0, 7, 8};
    RotateXYScaled(&o, &unitX, 0.0f, 3.0f);
    EXPECT_EQ(Diff(o, VtgVector{3, 0, 7, 8}), 0.0f);
    v = {0, 0, 1, 0};
    RotateXZScaledInPlace(&v, kPi / 2, 2.0f);
    EXPECT_LE(Diff(v, VtgVector{-2, 0, 0, 0}), 1e-6f);
}

TEST_F(MathUtilTest, SplineTableAndSteps)
{
    EXPECT_FLOAT_EQ(kSplineTable[0][0], 1.0f / 6);
    EXPECT_FLOAT_EQ(kSplineTable[0][1], 2.0f / 3);
    EXPECT_FLOAT_EQ(kSplineTable[0][2], 1.0f / 6);
    EXPECT_EQ(kSplineTable[0][3], 0.0f);
    // Row 16, t = 1, is row 0 moved along by one point: weights 0, 1/6, 2/3, 1/6. The match has to
    // be exact for the joint check below to ask for a difference of 0.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(kSplineTable[16][k], k == 0 ? 0.0f : kSplineTable[0][k - 1]);

    const VtgVector p[6] = {{0, 0, 0, 1}, {3, 1, 0, 1}, {5, 4, 2, 1}, {4, 9, 1, 1}, {8, 2, 6, 1}, {1, 1, 1, 1}};
    VtgVector end, next, mid;
    EvalSplineRow(&end, &p[0], 16);
    EvalSplineRow(&next, &p[1], 0);
    EXPECT_EQ(Diff(end, next), 0.0f);

    // Steps 0..3 of a segment are t = 0, 1/4, 1/2, 3/4; the next segment's
    // step 0 is this one's t = 1, so a trail of segments has no seams.
    for (int s = 0; s < 2; ++s) {
        EvalSplineStep(&end, &p[s], 4);
        EvalSplineStep(&next, &p[s + 1], 0);
        EXPECT_LE(Diff(end, next), 1e-6f) << s;
    }
    EvalSplineStep(&mid, &p[0], 2);
    EvalSplineRow(&end, &p[0], 8);
    EXPECT_EQ(Diff(mid, end), 0.0f);
    EvalSplineStep(&mid, &p[0], 99);     // out of range clamps to the end
    EvalSplineRow(&end, &p[0], 16);
    EXPECT_EQ(Diff(mid, end), 0.0f);
}

TEST_F(MathUtilTest, PlaneHelpers)
{
    const VtgVector plane = {0, 2, 0, 1}, up = {0, 1, 0, 0};
    const VtgVector above = {5, 7, 1, 1};
    EXPECT_EQ(DistanceAlongNormal(&above, &plane, &up), 5.0f);

    // Start 6 above the plane with length 10, heading down.
    const VtgVector segment[2] = {{1, 8, 1, 10}, {0, 1, 0, 0}};
    // w carries the nearest fraction so far, 1 for the whole length. The start's w is the length
    // and the direction is subtracted: y goes 8 - 6 = 2 at fraction 6 / 10, stored because 0.6 <
    // 1.
    VtgVector best = {0, 0, 0, 1.0f};
    EXPECT_EQ(ClipToPlaneNearest(segment, &plane, &up, &best), 1);
    // volatile keeps the compiler from folding the division, which could use another rounding mode
    // and miss the last bit.
    volatile float d = 6.0f, length = 10.0f;     // the fraction as rounded at run time
    EXPECT_EQ(Diff(best, VtgVector{1, 2, 1, d / length}), 0.0f);
    EXPECT_EQ(ClipToPlaneNearest(segment, &plane, &up, &best), 0);     // not nearer than 0.6
    const VtgVector shortSeg[2] = {{1, 8, 1, 5}, {0, 1, 0, 0}};
    // Back to 1, so that only the length can refuse the hit: 6 / 5 = 1.2 is past the end.
    best.w = 1.0f;
    EXPECT_EQ(ClipToPlaneNearest(shortSeg, &plane, &up, &best), 0);     // plane beyond its length
}

TEST(CMDebugLineList, CapsAtTheLimitAndClears)
{
    CMDebugLineList list;
    const VtgVector a = {1, 2, 3, 0}, d = {1, 1, 1, 0};
    list.AddRay(&a, &d, 0xFF00FF00u, 7);
    const CMDebugLine *line = list.First();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Diff(line->from, VtgVector{1, 2, 3, 1}), 0.0f);
    EXPECT_EQ(Diff(line->to, VtgVector{2, 3, 4, 1}), 0.0f);
    EXPECT_EQ(line->colour, 0xFF00FF00u);
    EXPECT_EQ(line->flag, 7u);
    EXPECT_EQ(line->kind, CMDebugLineList::kKindLine);
    // The ray already holds one place, so 8095 of these lines fit and the rest are dropped.
    for (int i = 0; i < 9000; ++i) list.AddLine(&a, &d, 0);
    EXPECT_EQ(list.Count(), 8096u);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.First(), nullptr);
}

}  // namespace
