// 3D library math under the game thread's rounding mode (toward zero).
#include "vtg/VtgMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "tests/common/GameRounding.h"

namespace {

using VtgMathTest = testutil::GameRoundingTest;

// Largest absolute difference over the four components, so a tolerance bounds each one separately.
// fmax skips a NaN operand, which is why cases about non-finite results use isfinite or SameBits
// instead.
float Diff(const VtgVector &a, const VtgVector &b)
{
    return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)),
                     std::fmax(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
}

// The sign counts here: q and -q differ although they describe the same rotation. Tests that do
// not care about the sign compare the matrices instead.
float Diff(const VtgQuat &a, const VtgQuat &b) { return Diff(VtgVector{a.x, a.y, a.z, a.w}, VtgVector{b.x, b.y, b.z, b.w}); }

float Diff(const VtgMatrix &a, const VtgMatrix &b)
{
    float d = 0.0f;
    for (int i = 0; i < 16; ++i) d = std::fmax(d, std::fabs(a.data()[i] - b.data()[i]));
    return d;
}

VtgMatrix Identity()
{
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    return m;
}

// The same rotation with the opposite sign, used to drive the sign handling in slerp, the shortest
// lerp and the conversion from a matrix.
VtgQuat Neg(const VtgQuat &q) { return {-q.x, -q.y, -q.z, -q.w}; }

// The axis must have unit length, since the result is not normalised. The half angle goes into the
// sine and cosine, so a half turn about z gives (0, 0, 1, 0) up to rounding.
VtgQuat AxisAngle(float x, float y, float z, float angle)
{
    float s = std::sin(angle / 2);
    return {x * s, y * s, z * s, std::cos(angle / 2)};
}

VtgMatrix QuatMatrix(const VtgQuat &q)
{
    // The w of 1 makes this a point, so the result is a pure rotation with an ordinary last column
    // and can be compared with whole matrices.
    const VtgVector origin = {0, 0, 0, 1};
    VtgMatrix m;
    VtgQuat__ToMatrix(&m, &q, &origin);
    return m;
}

TEST_F(VtgMathTest, EdgeCases)
{
    const VtgVector a = {1.5f, -2.0f, 3.25f, 1.0f}, b = {-4.0f, 0.5f, 7.0f, 0.0f};
    const VtgQuat qa = AxisAngle(0, 1, 0, 0.7f), qb = AxisAngle(1, 0, 0, -0.4f);
    // The two rotations are 2.3 radians apart and the second is negated, so their dot product is
    // -cos(1.15), about -0.41. That is what makes slerp and direct slerp take different paths
    // below.
    const VtgQuat far = AxisAngle(0, 0, 1, 2.5f), farB = Neg(AxisAngle(0, 0, 1, 0.2f));    // dot < 0
    // Each case returns its error as a number to hold against its tolerance. Yes-or-no checks
    // return 0 for the wanted outcome and 1 otherwise, with tolerance 0.
    struct Case {
        const char *name;
        std::function<float()> error;
        float tolerance;
    };
    // In all the blends t is the weight of the first operand: t = 1 yields a and t = 0 yields b,
    // the reverse of the common lerp convention. Swapping the operands or the weight would break
    // every caller that relies on it.
    const Case cases[] = {
        {"lerp t=1 gives a", [&] { VtgVector o; VtgMath__Vec4Lerp(&o, &a, &b, 1.0f); return Diff(o, a); }, 0.0f},
        {"lerp t=0 gives b", [&] { VtgVector o; VtgMath__Vec4Lerp(&o, &a, &b, 0.0f); return Diff(o, b); }, 0.0f},
        {"slerp t=1 gives a", [&] { VtgQuat o; VtgQuat__Slerp(&o, &qa, &qb, 1.0f); return Diff(o, qa); }, 1e-6f},
        {"slerp t=0 gives b", [&] { VtgQuat o; VtgQuat__Slerp(&o, &qa, &qb, 0.0f); return Diff(o, qb); }, 1e-6f},
        {"direct slerp t=1 gives a", [&] { VtgQuat o; VtgQuat__SlerpDirect(&o, &qa, &qb, 1.0f); return Diff(o, qa); }, 1e-6f},
        {"direct slerp t=0 gives b", [&] { VtgQuat o; VtgQuat__SlerpDirect(&o, &qa, &qb, 0.0f); return Diff(o, qb); }, 1e-6f},
        {"rotate X equals the X quaternion's matrix",
         [&] {
             VtgMatrix r, id = Identity();
             VtgMath__MtxRotateX(&r, &id, 0.9f);
             return Diff(r, QuatMatrix(AxisAngle(1, 0, 0, 0.9f)));
         }, 2e-6f},
        {"translate then apply the origin gives the translation",
         [&] {
             // b has w = 0, yet the moved origin must keep w = 1: the translation's own w does not
             // enter the matrix.
             VtgMatrix m, id = Identity();
             VtgMath__MtxTranslate(&m, &id, &b);
             VtgVector p = {0, 0, 0, 1}, o;
             VtgMath__MtxApplyVec4(&o, &m, &p);
             return Diff(o, VtgVector{b.x, b.y, b.z, 1.0f});
         }, 0.0f},
        {"scale keeps column 3, scale-all scales it by w",
         [&] {
             // MtxScale multiplies columns 0 to 2 by x, y and z and leaves the translation alone.
             // MtxScaleAll also multiplies column 3 by w: (5, 6, 7, 1) * 0.5 = (2.5, 3, 3.5, 0.5).
             VtgMatrix m = Identity(), s, all;
             m.col[3] = {5, 6, 7, 1};
             const VtgVector v = {2, 3, 4, 0.5f};
             VtgMath__MtxScale(&s, &m, &v);
             VtgMath__MtxScaleAll(&all, &m, &v);
             return std::fmax(Diff(s.col[3], m.col[3]), Diff(all.col[3], VtgVector{2.5f, 3, 3.5f, 0.5f})) +
                    Diff(s.col[1], VtgVector{0, 3, 0, 0});
         }, 0.0f},
        {"translate acts on the world side, scale on the local side",
         [&] {
             // The point at x = 1 is doubled and then moved by 1, giving 3. If the translation
             // were applied on the local side, it would be doubled as well and the result would be
             // 4.
             VtgMatrix s, t, id = Identity();
             const VtgVector two = {2, 2, 2, 1}, x1 = {1, 0, 0, 0};
             VtgMath__MtxScale(&s, &id, &two);
             VtgMath__MtxTranslate(&t, &s, &x1);
             VtgVector p = {1, 0, 0, 1}, o;
             VtgMath__MtxApplyVec4(&o, &t, &p);
             return Diff(o, VtgVector{3, 0, 0, 1});
         }, 0.0f},
        {"normalize and cross clear w, vec3 scale keeps it",
         [&] {
             // a has w = 1, so a w that is merely copied would show in the first two terms; the
             // scale must leave that 1 unscaled.
             VtgVector n, c, s;
             VtgMath__Vec3Normalize(&n, &a);
             VtgMath__Vec3Cross(&c, &a, &a);
             VtgMath__Vec3Scale(&s, &a, 2.0f);
             return std::fabs(n.w) + std::fabs(c.w) + std::fabs(s.w - 1.0f) + std::fabs(VtgMath__Vec3Length(&n) - 1.0f);
         }, 1e-6f},
        {"colour to 8888 clamps and truncates",
         [&] {
             // Red is the lowest byte. 0.5 * 255 = 127.5 is cut to 127 and 0.999 * 255 = 254.7 to
             // 254, while 1.5 and -0.2 are clamped to 255 and 0.
             const VtgColor c = {0.5f, 1.5f, -0.2f, 0.999f};
             return float(VtgMath__ColorToRgba8888(&c) != (127u | 255u << 8 | 0u << 16 | 254u << 24));
         }, 0.0f},
        {"colour to 8888 takes NaN to 0 and infinities to the ends",
         [&] {
             const VtgColor c = {NAN, INFINITY, -INFINITY, -0.0f};
             // Values at the edges of truncation: the largest float below 1 must still give 254,
             // 1/255 must come back as exactly 1, and a tiny positive value gives 0.
             const VtgColor d = {1.0f, 0.99999994f, 1.0f / 255.0f, 2e-38f};
             return float(VtgMath__ColorToRgba8888(&c) != (0u | 255u << 8 | 0u << 16 | 0u << 24)) +
                    float(VtgMath__ColorToRgba8888(&d) != (255u | 254u << 8 | 1u << 16 | 0u << 24));
         }, 0.0f},
        {"from matrix returns q for w > 0",
         [&] { VtgQuat o; VtgMatrix m = QuatMatrix(qa); VtgQuat__FromMatrix(&o, &m); return Diff(o, qa); }, 2e-6f},
        {"from matrix returns -q for w < 0",
         [&] { VtgQuat q = Neg(qb), o; VtgMatrix m = QuatMatrix(q); VtgQuat__FromMatrix(&o, &m); return Diff(o, qb); }, 2e-6f},
        {"slerp negates a when the dot is negative",
         [&] {
             // far and its negation are the same rotation, so both calls must follow the same
             // path. The first has a negative dot product and is flipped inside slerp; the second
             // already has the right sign.
             VtgQuat o1, o2, na = Neg(far);
             VtgQuat__Slerp(&o1, &far, &farB, 0.3f);
             VtgQuat__Slerp(&o2, &na, &farB, 0.3f);
             return Diff(o1, o2);
         }, 1e-6f},
        {"direct slerp does not flip",
         [&] {
             // With a negative dot product the direct form goes the long way round, so halfway the
             // results must be at least 0.1 apart. The lambda returns 1, a failure, when they are
             // closer.
             VtgQuat o1, o2;
             VtgQuat__Slerp(&o1, &far, &farB, 0.5f);
             VtgQuat__SlerpDirect(&o2, &far, &farB, 0.5f);
             return float(Diff(o1, o2) < 0.1f);
         }, 0.0f},
        {"normalizing a zero vector is not finite",
         [&] { VtgVector z = {0, 0, 0, 0}, o; VtgMath__Vec3Normalize(&o, &z); return float(std::isfinite(o.x)); }, 0.0f},
        {"inverting a singular matrix is not finite",
         [&] { VtgMatrix z, o; VtgMath__MtxZero(&z); VtgMath__MtxInverse(&o, &z); return float(std::isfinite(o.col[0].x)); }, 0.0f},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the name tells
    // which one it was.
    for (const Case &c : cases) EXPECT_LE(c.error(), c.tolerance) << c.name;
}

TEST_F(VtgMathTest, InverseUndoesRandomAffineMatrices)
{
    // The fixed seed repeats the same matrices on each run. The braced initialisers below evaluate
    // left to right, so the order of the draws is fixed too.
    std::mt19937 rng(77);
    // Scales stay at 0.3 or above, which keeps the determinant away from zero and the inverse
    // accurate enough for the 1e-4 tolerance.
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f), scale(0.3f, 3.0f), shift(-100.0f, 100.0f);
    for (int i = 0; i < 200; ++i) {
        VtgMatrix m = Identity();
        const VtgVector s = {scale(rng), scale(rng), scale(rng), 1.0f};
        const VtgVector angles = {angle(rng), angle(rng), angle(rng), 0.0f};
        const VtgVector t = {shift(rng), shift(rng), shift(rng), 0.0f};
        // Scale, rotation and translation are applied in place, each on the world side of the
        // previous one except the scale, so the result is affine with a bottom row of 0, 0, 0, 1.
        // This also exercises output aliasing input.
        VtgMath__MtxScale(&m, &m, &s);
        VtgMath__MtxRotateYXZ(&m, &m, &angles);
        VtgMath__MtxTranslate(&m, &m, &t);
        VtgMatrix inv, product;
        VtgMath__MtxInverse(&inv, &m);
        VtgMath__MtxMul(&product, &inv, &m);
        ASSERT_LE(Diff(product, Identity()), 1e-4f) << i;
        // The bottom row is checked exactly, not within a tolerance: an inverse that is slightly
        // off there would make w drift when matrices are chained.
        EXPECT_EQ(inv.col[3].w, 1.0f);
        EXPECT_EQ(inv.col[0].w, 0.0f);

        // Without scale the rigid inverse is the same.
        VtgMatrix rigid = Identity(), rinv, rprod;
        // The rigid inverse holds only for rotation plus translation, so this matrix is built
        // without the scale. It uses another rotation order to cover a second function.
        VtgMath__MtxRotateZXY(&rigid, &rigid, &angles);
        VtgMath__MtxTranslate(&rigid, &rigid, &t);
        VtgMath__MtxRigidInverse(&rinv, &rigid);
        VtgMath__MtxMul(&rprod, &rinv, &rigid);
        ASSERT_LE(Diff(rprod, Identity()), 1e-4f) << i;
    }
}

TEST_F(VtgMathTest, MultiplyAppliesTheRightOperandFirst)
{
    VtgMatrix t = Identity(), r = Identity(), tr, rt;
    const VtgVector shift = {10, 0, 0, 0};
    VtgMath__MtxTranslate(&t, &t, &shift);
    VtgMath__MtxRotateZ(&r, &r, 3.14159265f / 2);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0). Rotating first and then moving gives (10, 1,
    // 0); moving first gives (11, 0, 0), which turns into (0, 11, 0).
    VtgMath__MtxMul(&tr, &t, &r);     // rotate, then move
    VtgMath__MtxMul(&rt, &r, &t);     // move, then rotate
    const VtgVector p = {1, 0, 0, 1};
    VtgVector a, b;
    VtgMath__MtxApplyVec4(&a, &tr, &p);
    VtgMath__MtxApplyVec4(&b, &rt, &p);
    EXPECT_LE(Diff(a, VtgVector{10, 1, 0, 1}), 1e-6f);
    EXPECT_LE(Diff(b, VtgVector{0, 11, 0, 1}), 1e-5f);

    // Out may alias an input.
    VtgMatrix alias = t;
    // The left operand is overwritten by the result, so the product must not read a column after
    // storing over it. It is compared with the product made into a separate matrix.
    VtgMath__MtxMul(&alias, &alias, &r);
    EXPECT_TRUE(VtgMath__MtxEqual(&alias, &tr));
}

// Bits equal, or both NaN.
bool SameBits(float a, float b)
{
    // Comparing bits tells -0.0 from 0.0, which == does not. NaNs match whatever their sign or
    // payload, since those bits are not part of the requirement.
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

TEST_F(VtgMathTest, ProductsSumTheColumnsLeftToRight)
{
    // Column terms whose sum depends on the order: cancellation, a term lost
    // below the others' precision, signed zeros, infinities and NaN.
    const float big = 16777216.0f, inf = INFINITY, nan = NAN;
    const struct {
        const char *name;
        VtgMatrix m;
        VtgVector p;
    } cases[] = {
        {"cancellation",
         {{{big, 1, -big, 3}, {1, big, 1, -big}, {-big, 1, big, 0.5f}, {1, -big, 1, big}}},
         {1, 1, 1, 1}},
        {"small terms",
         {{{1e-8f, 1, 3, 1e8f}, {1, 1e-8f, 1e8f, 3}, {3, 1e8f, 1e-8f, 1}, {1e8f, 3, 1, 1e-8f}}},
         {1, -1, 1, -1}},
        {"signed zeros",
         {{{-0.0f, 0.0f, -0.0f, 1}, {-0.0f, -0.0f, 0.0f, 1}, {0.0f, -0.0f, -0.0f, 1}, {-0.0f, -0.0f, -0.0f, 1}}},
         {1, 1, -1, 0}},
        {"infinities", {{{inf, 1, 2, 3}, {-inf, 1, inf, 3}, {1, inf, 2, 3}, {1, 2, 3, -inf}}}, {1, 0.5f, 2, 1}},
        {"NaN", {{{nan, 1, 2, 3}, {1, 2, 3, 4}, {1, 2, nan, 4}, {0, 0, 0, 1}}}, {1, 2, 3, 4}},
        {"thirds",
         {{{1 / 3.0f, 2 / 3.0f, 0.1f, 0.7f}, {0.2f, 1 / 7.0f, 0.3f, 0.9f}, {1 / 9.0f, 0.6f, 1 / 11.0f, 0.4f},
           {5, -7, 11, 1}}},
         {3.3f, -1.7f, 0.9f, 1}},
    };
    // The expected sum for one row, in the required order x, y, z, w. The matrix is stored by
    // columns, so the row's elements are 4 floats apart. Regrouping this expression changes the
    // last bits and with them the meaning of the test.
    auto reference = [](const VtgMatrix &m, const VtgVector &p, int row) {
        const float *c = m.data();
        return c[row] * p.x + c[4 + row] * p.y + c[8 + row] * p.z + c[12 + row] * p.w;
    };
    for (const auto &c : cases) {
        VtgVector out;
        VtgMath__MtxApplyVec4(&out, &c.m, &c.p);
        const float got[4] = {out.x, out.y, out.z, out.w};
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(SameBits(got[row], reference(c.m, c.p, row))) << c.name << " row " << row;
        // The product's column j is the matrix applied to the right operand's column j.
        VtgMatrix right = c.m, product;
        // Replacing column 1 with the vector repeats the vector case inside the product; the other
        // columns multiply the matrix by its own columns and bring more awkward terms together.
        right.col[1] = c.p;
        VtgMath__MtxMul(&product, &c.m, &right);
        for (int j = 0; j < 4; ++j)
            for (int row = 0; row < 4; ++row)
                EXPECT_TRUE(SameBits(product.at(row, j), reference(c.m, right.col[j], row)))
                    << c.name << " " << row << "," << j;
    }
}

TEST_F(VtgMathTest, NormaliseAndNearSlerpKeepTheScalarSumsBitForBit)
{
    // The squares summed x, y, z, w in turn: two squares below an ulp of 1
    // are dropped one by one after it, and kept when they meet first.
    const float e = std::ldexp(1.0f, -12), nan = NAN;
    const struct {
        const char *name;
        VtgQuat a, b;
        float t;
    } cases[] = {
        {"small last", {1, 0, e, e}, {1, 0, e, e}, 0.3f},
        {"small first", {0, e, e, 1}, {0, e, e, 1}, 0.7f},
        {"opposite signs", {0.6f, 0.0f, -0.8f, 0.0f}, {-0.6f, 0.1f, 0.8f, -0.0f}, 0.25f},
        {"signed zeros", {-0.0f, 0.0f, -0.0f, 1}, {0.0f, -0.0f, -0.0f, 1}, 0.5f},
        {"not unit", {3, 4, 0, 12}, {3.1f, 4, 0.2f, 12}, 0.9f},
        {"ends", {0.28f, 0.96f, 0, 0}, {0.3f, 0.95f, 0.01f, 0}, 1.0f},
        {"NaN", {nan, 0, 0, 1}, {0, 0, 0, 1}, 0.5f},
    };
    // The reference sum in the order x, y, z, w. Both the length and the near-pair check use it,
    // so it must keep this grouping.
    auto dot = [](const VtgQuat &p, const VtgQuat &q) { return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w; };
    auto normalise = [&](const VtgQuat &q) {
        // One reciprocal is taken and multiplied into each component. Dividing each component by
        // the root rounds differently and would not match bit for bit.
        const float r = 1.0f / std::sqrt(dot(q, q));
        return VtgQuat{q.x * r, q.y * r, q.z * r, q.w * r};
    };
    auto same = [](const VtgQuat &p, const VtgQuat &q) {
        return SameBits(p.x, q.x) && SameBits(p.y, q.y) && SameBits(p.z, q.z) && SameBits(p.w, q.w);
    };
    for (const auto &c : cases) {
        VtgQuat n;
        VtgQuat__Normalize(&n, &c.a);
        EXPECT_TRUE(same(n, normalise(c.a))) << c.name;
        // Every case is a near pair: the blend, normalised.
        const float d = dot(c.a, c.b);
        // Written as "not below" so that the NaN case passes as well: a comparison with NaN is
        // false, whereas checking for at least 0.9 would reject it.
        ASSERT_FALSE(std::fabs(d) < 0.9f) << c.name;
        // The first operand is negated when the dot product is negative, as in the "opposite
        // signs" case. A NaN dot product leaves it unchanged.
        const VtgQuat p = d < 0.0f ? Neg(c.a) : c.a;
        const float u = 1.0f - c.t;
        // t weights the first operand and u the second, in this order of terms. The blend is
        // normalised afterwards, so non-unit input such as (3, 4, 0, 12) also yields a unit
        // result.
        const VtgQuat blend{p.x * c.t + c.b.x * u, p.y * c.t + c.b.y * u, p.z * c.t + c.b.z * u, p.w * c.t + c.b.w * u};
        VtgQuat s;
        VtgQuat__Slerp(&s, &c.a, &c.b, c.t);
        EXPECT_TRUE(same(s, normalise(blend))) << c.name;
    }
    // A sum one ulp off seldom changes the root's bits: many inputs show it.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-3.0f, 3.0f);
    // Mismatches are counted and checked once after the loop, so a failure reports how widespread
    // it is instead of printing a message per input.
    int differ = 0;
    for (int i = 0; i < 2000; ++i) {
        const VtgQuat q{any(rng), any(rng), any(rng), any(rng)};
        VtgQuat n;
        VtgQuat__Normalize(&n, &q);
        differ += !same(n, normalise(q));
    }
    EXPECT_EQ(differ, 0);
}

TEST_F(VtgMathTest, RotationsTurnTheWayTheNamesSay)
{
    // A positive quarter turn takes y to z about X, z to x about Y and x to y about Z. The inputs
    // have w = 0, so they are directions and no translation could affect them.
    const float quarter = 3.14159265f / 2;
    VtgMatrix id = Identity(), m;
    struct Case { void (*rotate)(VtgMatrix *, const VtgMatrix *, float); VtgVector from, to; };
    const Case cases[] = {
        {VtgMath__MtxRotateX, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {VtgMath__MtxRotateY, {0, 0, 1, 0}, {1, 0, 0, 0}},
        {VtgMath__MtxRotateZ, {1, 0, 0, 0}, {0, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        c.rotate(&m, &id, quarter);
        VtgVector o;
        VtgMath__MtxApplyVec4(&o, &m, &c.from);
        EXPECT_LE(Diff(o, c.to), 1e-6f);
    }

    // XYZ applies X first: Rz x Ry x Rx x m.
    const VtgVector angles = {0.3f, -1.1f, 2.0f, 0.0f};
    // The combined rotations must equal the single steps made one after another, each on the world
    // side of the last. MtxRotateZYX is the reverse order and applies Z first; with three
    // different nonzero angles a swapped order shows.
    VtgMatrix seq, step;
    VtgMath__MtxRotateXYZ(&seq, &id, &angles);
    VtgMath__MtxRotateX(&step, &id, angles.x);
    VtgMath__MtxRotateY(&step, &step, angles.y);
    VtgMath__MtxRotateZ(&step, &step, angles.z);
    EXPECT_TRUE(VtgMath__MtxEqual(&seq, &step));
    VtgMath__MtxRotateZYX(&seq, &id, &angles);
    VtgMath__MtxRotateZ(&step, &id, angles.z);
    VtgMath__MtxRotateY(&step, &step, angles.y);
    VtgMath__MtxRotateX(&step, &step, angles.x);
    EXPECT_TRUE(VtgMath__MtxEqual(&seq, &step));
}

TEST_F(VtgMathTest, LookDirPutsTheEyeAtTheOriginLookingAlongZ)
{
    // The direction is neither unit length nor perpendicular to up, so the function has to
    // normalise and straighten its axes itself.
    const VtgVector eye = {3, 4, -5, 1}, dir = {1, -0.5f, 2, 0}, up = {0, 1, 0, 0};
    VtgMatrix view;
    VtgMath__MtxLookDir(&view, &eye, &dir, &up);
    VtgVector o;
    VtgMath__MtxApplyVec4(&o, &view, &eye);
    EXPECT_LE(Diff(o, VtgVector{0, 0, 0, 1}), 1e-5f);
    // A point one step along the view direction must land on the z axis, with x and y near 0, and
    // on its positive side: the view looks along +z.
    const VtgVector ahead = {eye.x + dir.x, eye.y + dir.y, eye.z + dir.z, 1};
    VtgMath__MtxApplyVec4(&o, &view, &ahead);
    EXPECT_LE(std::fabs(o.x) + std::fabs(o.y), 1e-5f);
    EXPECT_GT(o.z, 0.0f);
}

TEST_F(VtgMathTest, ProjectToScreenModes)
{
    VtgMatrix m = Identity();
    // With w = 2, x becomes 10.5 / 2 * 16 = 84 and y becomes -3 / 2 * 16 = -24, in sixteenths of a
    // pixel.
    m.col[3].w = 2.0f;     // w of every point becomes 2
    const VtgVector p = {10.5f, -3.0f, 7.0f, 1.0f};
    struct Case { int mode; int32_t expected[4]; };
    // The mode decides what happens to z and w. Mode 0 gives them in sixteenths as well: 3.5 * 16
    // = 56, and the undivided w, 2 * 16 = 32. Mode 1 gives them as truncated integers, 3 and 2.
    // Mode 2 does not write them, so the -99 set before the call remains.
    const Case cases[] = {
        {0, {84, -24, 56, 32}},
        {1, {84, -24, 3, 2}},
        {2, {84, -24, -99, -99}},
    };
    for (const Case &c : cases) {
        int32_t out[4] = {-99, -99, -99, -99};
        VtgMath__ProjectToScreen(out, &m, &p, c.mode);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << "mode " << c.mode << " [" << i << "]";
    }
}

TEST_F(VtgMathTest, IntegerConversionsTruncateTowardZero)
{
    // Fixed point has 4 fraction bits: 1.9 * 16 = 30.4 is cut to 30, 0.06 * 16 = 0.96 to 0 and
    // -0.07 * 16 = -1.12 to -1. Rounding down instead would give -2 for the last one.
    const VtgVector v = {1.9f, -1.9f, 0.06f, -0.07f};
    int32_t i[4], f[4];
    VtgMath__Vec4ToInt(i, &v);
    VtgMath__Vec4ToFixed4(f, &v);
    EXPECT_EQ(i[0], 1);
    EXPECT_EQ(i[1], -1);
    EXPECT_EQ(f[0], 30);
    EXPECT_EQ(f[1], -30);
    EXPECT_EQ(f[2], 0);
    EXPECT_EQ(f[3], -1);
    // Values beyond the int32 range saturate at its ends; a plain C++ cast of them would be
    // undefined.
    const VtgVector huge = {1e20f, -1e20f, NAN, 0};
    VtgMath__Vec4ToInt(i, &huge);
    EXPECT_EQ(i[0], INT32_MAX);
    EXPECT_EQ(i[1], INT32_MIN);
    // The way back divides by 16, which is exact for these values, so the comparison allows no
    // error.
    const int32_t fixed[4] = {16, -8, 1, 0};
    VtgVector back;
    VtgMath__Fixed4ToVec4(&back, fixed);
    EXPECT_EQ(Diff(back, VtgVector{1, -0.5f, 0.0625f, 0}), 0.0f);
}

TEST_F(VtgMathTest, QuaternionProductMatchesMatrixProduct)
{
    // The product a * b applies b first, like the matrix product. Comparing matrices rather than
    // quaternions leaves the sign of the product open.
    const VtgQuat a = AxisAngle(0, 1, 0, 0.8f), b = AxisAngle(0.6f, 0, 0.8f, -1.3f);
    VtgQuat ab;
    VtgQuat__Mul(&ab, &a, &b);
    VtgMatrix ma = QuatMatrix(a), mb = QuatMatrix(b), mab;
    VtgMath__MtxMul(&mab, &ma, &mb);
    EXPECT_LE(Diff(QuatMatrix(ab), mab), 2e-6f);
}

TEST_F(VtgMathTest, FromMatrixCoversEveryBranch)
{
    // Half turns have w = 0, so the x, y and z branches pick the axis.
    const VtgQuat cases[] = {
        AxisAngle(1, 0, 0, 3.14159265f), AxisAngle(0, 1, 0, 3.14159265f), AxisAngle(0, 0, 1, 3.14159265f),
        AxisAngle(0.48f, 0.6f, 0.64f, 3.1f), AxisAngle(0, 0.6f, 0.8f, 0.4f),
    };
    // The result is turned back into a matrix because the quaternion may come out with the other
    // sign. What is fixed is that w is not negative, which callers can use to tell q from -q.
    for (const VtgQuat &q : cases) {
        VtgMatrix m = QuatMatrix(q);
        VtgQuat o;
        VtgQuat__FromMatrix(&o, &m);
        VtgMatrix back = QuatMatrix(o);
        EXPECT_LE(Diff(back, m), 1e-5f);
        EXPECT_GE(o.w, 0.0f);
    }
}

TEST_F(VtgMathTest, SquadAndFromEuler)
{
    // Both turn about the same axis, 0.8 radians apart, so the expected end points are simply a
    // and b.
    const VtgQuat a = AxisAngle(0, 1, 0, 0.2f), b = AxisAngle(0, 1, 0, 1.0f);
    VtgQuat o;
    // At t = 1 and t = 0 the blend weight 2t(1 - t) is 0: the a-b slerp's end.
    VtgQuat__Squad(&o, &a, &b, &b, &a, 1.0f);
    EXPECT_LE(Diff(o, a), 1e-6f);
    VtgQuat__Squad(&o, &a, &b, &b, &a, 0.0f);
    EXPECT_LE(Diff(o, b), 1e-6f);

    const VtgVector halfTurnZ = {0, 0, 3.14159265f, 0};
    VtgQuat__FromEuler(&o, &halfTurnZ);
    EXPECT_LE(Diff(o, AxisAngle(0, 0, 1, 3.14159265f)), 1e-6f);

    VtgQuat l;
    // nb is on the opposite side of a, so the shortest lerp must negate it. At t = 1 the second
    // operand has no weight and the result is b exactly, which the zero tolerance demands.
    const VtgQuat nb = Neg(b);
    VtgQuat__LerpShortest(&l, &nb, &a, 1.0f);
    EXPECT_LE(Diff(l, b), 0.0f);
}

TEST(VtgMathLayout, TypesAreAlignedAndColumnMajor)
{
    // Vector loads and stores need 16-byte alignment, and code that walks data() relies on the
    // columns lying one after another.
    EXPECT_EQ(alignof(VtgMatrix), 16u);
    VtgMatrix m = Identity();
    m.col[3].x = 9.0f;
    // The x of column 3 is float 3 * 4 + 0 = 12. at() takes the row first and then the column, so
    // the same element is at(0, 3).
    EXPECT_EQ(m.data()[12], 9.0f);
    EXPECT_EQ(m.at(0, 3), 9.0f);
    const VtgMatrix id = Identity();
    EXPECT_TRUE(VtgMath__MtxEqual(VtgMath__GetIdentityMatrix(), &id));
}

TEST(VtgDebugPrintf, CutsLongMessagesAtItsBuffer)
{
    const std::string longText(3000, 'a');
    // 1023 characters plus the terminator fill 1024 bytes. The short text shows that output below
    // this limit is left whole.
    const struct { std::string text; size_t printed; } cases[] = {{"short", 5}, {longText, 1023}};
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        // The text is passed through "%s" so that it is not read as a format. The return value is
        // 0 even for printed or cut text, unlike printf, which returns a length.
        EXPECT_EQ(VtgDebug__Printf("%s", c.text.c_str()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text.substr(0, c.printed));
    }
}

}  // namespace
