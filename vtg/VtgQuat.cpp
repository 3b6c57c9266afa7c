// Unit quaternions of the 3D library: product, slerps, squad and conversion
// to and from rotation matrices.
#include "vtg/VtgMath.h"

#include <cmath>

#include "vtg/VtgLanes.h"

namespace {

using vtglanes::V4;

// Copying the bytes asks no more alignment of the quaternion than its own type has.
V4 Lanes(const VtgQuat &q)
{
    V4 r;
    std::memcpy(&r, &q, 16);
    return r;
}

VtgQuat FromLanes(V4 v)
{
    VtgQuat q;
    std::memcpy(&q, &v, 16);
    return q;
}

// Products lane by lane, summed x, y, z, w as the scalar dot product.
[[gnu::always_inline]] inline float Dot4(V4 a, V4 b)
{
    const V4 p = a * b;
    return p[0] + p[1] + p[2] + p[3];
}

// Slerps of nearby keys end here on every track of every pose: kept inline.
[[gnu::always_inline]] inline V4 Normalized(V4 q)
{
    // q must not be zero: the division would give infinity and the product NaN.
    const float r = 1.0f / std::sqrt(Dot4(q, q));
    return q * vtglanes::Splat(r);
}

// The weights are used as given, so the result need not have unit length.
VtgQuat Blend(const VtgQuat &a, float wa, const VtgQuat &b, float wb)
{
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// t is the share of a: 1 gives a, 0 gives b. d is the cosine between them and must stay away from
// 1 and -1, where s nears zero; the callers come here only within 0.9. With d = 0 and t = 0.5 both
// weights are 0.707.
VtgQuat Spherical(const VtgQuat &a, const VtgQuat &b, float d, float t)
{
    float angle = std::acos(d);
    float s = std::sin(angle);
    VtgQuat r = Blend(a, std::sin(angle * t), b, std::sin(angle * (1.0f - t)));
    return {r.x / s, r.y / s, r.z / s, r.w / s};
}

}  // namespace

void VtgQuat__Identity(VtgQuat *out) { *out = {0, 0, 0, 1}; }

void VtgQuat__Mul(VtgQuat *out, const VtgQuat *a, const VtgQuat *b)
{
    // Both factors are copied first, so out may be a or b.
    VtgQuat p = *a, q = *b;
    *out = {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
            p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

float VtgQuat__Dot(const VtgQuat *a, const VtgQuat *b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

void VtgQuat__Normalize(VtgQuat *out, const VtgQuat *q) { *out = FromLanes(Normalized(Lanes(*q))); }

void VtgQuat__Slerp(VtgQuat *out, const VtgQuat *a, const VtgQuat *b, float t)
{
    V4 p = Lanes(*a);
    const V4 q = Lanes(*b);
    float d = Dot4(p, q);
    // q and -q are the same rotation, so flipping one takes the shorter arc: d = -0.95 becomes
    // 0.95 and goes on to the linear blend.
    if (d < 0.0f) {
        p = -p;
        d = -d;
    }
    if (d < 0.9f) {
        *out = Spherical(FromLanes(p), *b, d, t);
    } else {
        *out = FromLanes(Normalized(p * vtglanes::Splat(t) + q * vtglanes::Splat(1.0f - t)));
    }
}

// Unlike Slerp, this keeps the signs as given, so a pair with a negative dot product is not turned
// to the shorter arc. The linear blend serves both ends of the range, beyond 0.9 either way.
void VtgQuat__SlerpDirect(VtgQuat *out, const VtgQuat *a, const VtgQuat *b, float t)
{
    float d = VtgQuat__Dot(a, b);
    VtgQuat r = (d < -0.9f || d > 0.9f) ? Blend(*a, t, *b, 1.0f - t) : Spherical(*a, *b, d, t);
    VtgQuat__Normalize(out, &r);
}

// The result is not normalized: halfway between two perpendicular unit quaternions its length is
// 0.707.
void VtgQuat__LerpShortest(VtgQuat *out, const VtgQuat *a, const VtgQuat *b, float t)
{
    VtgQuat p = *a;
    if (VtgQuat__Dot(a, b) < 0.0f) p = {-p.x, -p.y, -p.z, -p.w};
    *out = Blend(p, t, *b, 1.0f - t);
}

void VtgQuat__Squad(VtgQuat *out, const VtgQuat *a, const VtgQuat *b, const VtgQuat *c1,
                    const VtgQuat *c2, float t)
{
    VtgQuat inner, outer;
    VtgQuat__SlerpDirect(&inner, c1, c2, t);
    VtgQuat__SlerpDirect(&outer, a, b, t);
    // The weight of inner is 0 at both ends and peaks at 0.5 for t = 0.5, so the curve meets b at
    // t = 0 and a at t = 1, while c1 and c2 only bend it in between.
    VtgQuat__SlerpDirect(out, &inner, &outer, 2.0f * t * (1.0f - t));
}

void VtgQuat__ToMatrix(VtgMatrix *out, const VtgQuat *q, const VtgVector *position)
{
    float x = q->x, y = q->y, z = q->z, w = q->w;
    // The matrix is built whole before out is written. The position goes in with its w, which
    // FromMatrix later reads as the (3, 3) term.
    VtgMatrix m = {{{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f},
                    {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f},
                    {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f},
                    *position}};
    *out = m;
}

void VtgQuat__FromMatrix(VtgQuat *out, const VtgMatrix *m)
{
    auto M = [m](int i, int j) { return m->at(i, j); };
    // For a rotation matrix with 1 at (3, 3), these four are the squares of the quaternion's
    // components and add up to 1. The identity gives W = 4 / 4 = 1 and zero for the others.
    float W = (M(0, 0) + M(1, 1) + M(2, 2) + M(3, 3)) / 4.0f;
    float X = (M(0, 0) - M(1, 1) - M(2, 2) + M(3, 3)) / 4.0f;
    float Y = (-M(0, 0) + M(1, 1) - M(2, 2) + M(3, 3)) / 4.0f;
    float Z = (-M(0, 0) - M(1, 1) + M(2, 2) + M(3, 3)) / 4.0f;

    VtgQuat q;
    // The root of the chosen square becomes a divisor, so w is used only from 0.1 upwards. The
    // off-diagonal differences equal 4w times a component, hence k = 0.25 / w.
    if (W >= 0.01f) {
        q.w = std::sqrt(W);
        float k = 0.25f / q.w;
        q.x = (M(2, 1) - M(1, 2)) * k;
        q.y = (M(0, 2) - M(2, 0)) * k;
        q.z = (M(1, 0) - M(0, 1)) * k;
    } else {
        // Largest diagonal term; on ties the later axis wins.
        int axis = Y >= X ? 1 : 0;
        // With W below 0.01 the other three squares share at least 0.99, so the largest is 0.33 or
        // more and its root divides well.
        if (Z >= (axis == 1 ? Y : X)) axis = 2;
        if (axis == 0) {
            q.x = std::sqrt(X);
            float k = 0.25f / q.x;
            q.y = (M(1, 0) + M(0, 1)) * k;
            q.z = (M(0, 2) + M(2, 0)) * k;
            q.w = (M(2, 1) - M(1, 2)) * k;
        } else if (axis == 1) {
            q.y = std::sqrt(Y);
            float k = 0.25f / q.y;
            q.x = (M(1, 0) + M(0, 1)) * k;
            q.z = (M(2, 1) + M(1, 2)) * k;
            q.w = (M(0, 2) - M(2, 0)) * k;
        } else {
            q.z = std::sqrt(Z);
            float k = 0.25f / q.z;
            q.x = (M(0, 2) + M(2, 0)) * k;
            q.y = (M(2, 1) + M(1, 2)) * k;
            q.w = (M(1, 0) - M(0, 1)) * k;
        }
    }
    // Only the axis cases can reach this with a negative w; the flip keeps the rotation and gives
    // results one sign.
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    VtgQuat__Normalize(out, &q);
}

void VtgQuat__FromEuler(VtgQuat *out, const VtgVector *angles)
{
    // The angles are in radians and halved, as a quaternion holds half angles: x = pi alone gives
    // (1, 0, 0, 0), up to rounding.
    float sx = std::sin(angles->x / 2.0f), cx = std::cos(angles->x / 2.0f);
    float sy = std::sin(angles->y / 2.0f), cy = std::cos(angles->y / 2.0f);
    float sz = std::sin(angles->z / 2.0f), cz = std::cos(angles->z / 2.0f);
    *out = {sx * cy * cz - cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz - sx * sy * sz};
}
