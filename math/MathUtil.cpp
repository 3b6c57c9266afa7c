// Angle, matrix, quaternion, spline, plane and debug-line helpers shared by
// the game code.
#include "math/MathUtil.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
// A touch above 2 pi: the degree helpers have always divided by this.
constexpr float kDegreeCircle = 6.2832f;

VtgVector Sub3(const VtgVector &a, const VtgVector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

VtgVector Normalized(const VtgVector &v)
{
    VtgVector r;
    VtgMath__Vec3Normalize(&r, &v);
    return r;
}

VtgVector Cross(const VtgVector &a, const VtgVector &b)
{
    VtgVector r;
    VtgMath__Vec3Cross(&r, &a, &b);
    return r;
}

float Dot3(const VtgVector &a, const VtgVector &b) { return VtgMath__Vec3Dot(&a, &b); }

// f, s = normalize(k x f), u = f x s.
void AxisTriple(const VtgVector &f, const VtgVector &k, VtgVector *s, VtgVector *u)
{
    *s = Normalized(Cross(k, f));
    *u = Cross(f, *s);
}

// Both values are read before either is written, since the second line needs the old a. A positive
// angle turns the first axis toward the second: (1, 0) becomes (co, si).
void RotatePair(float *a, float *b, float co, float si)
{
    float x = *a, y = *b;
    *a = x * co - y * si;
    *b = x * si + y * co;
}

// The four weights sum to 1. At k = 0 they are 1/6, 4/6, 1/6, 0 and at k = 16 they are 0, 1/6,
// 4/6, 1/6, so the curve is drawn toward its points without having to pass through them, and a
// segment's end matches the next one's start.
constexpr float SplineWeight(int k, int i)
{
    double t = k / 16.0;
    switch (i) {
    case 0: return float((1 - t) * (1 - t) * (1 - t) / 6);
    case 1: return float((3 * t * t * t - 6 * t * t + 4) / 6);
    case 2: return float((-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6);
    default: return float(t * t * t / 6);
    }
}

}  // namespace

// Reduces a - b to [0, 2 pi) and turns the sign round. For a = 0, b = pi/2 the remainder is 3
// pi/2, so the result is 2 pi - 3 pi/2 = pi/2; exactly opposite angles give +pi.
float GetAngleDelta(float a, float b)
{
    float d = a - b;
    float r = d - std::trunc(d / kTwoPi) * kTwoPi;
    if (r < 0.0f) r += kTwoPi;
    return r >= kPi ? kTwoPi - r : -r;
}

float WrapAngle(float a)
{
    if (a > kPi) a -= kTwoPi;
    if (a <= -kPi) a += kTwoPi;
    return a;
}

int32_t GetDirectionDeg(float dx, float dy)
{
    if (dx == 0.0f) return dy > 0.0f ? 0 : (dy < 0.0f ? 180 : -1);
    // The swapped atan2 arguments put 0 at +y. The cast cuts toward zero and the divisor is
    // slightly over 2 pi, so (1, 1) comes to 44.9999 and returns 44.
    int32_t d = int32_t(std::atan2(dx, dy) * 360.0f / kDegreeCircle);
    if (d < 0) d += 360;
    if (d >= 361) d -= 360;
    return d;
}

float GetDirectionDegF(float dx, float dy)
{
    if (dx == 0.0f) return dy > 0.0f ? 0.0f : (dy < 0.0f ? 180.0f : -1.0f);
    double d = double(std::atan2(dx, dy)) * (360.0 / 6.2832);
    if (d < 0.0) d += 360.0;
    if (d > 360.0) d -= 360.0;
    return float(d);
}

int32_t GetDirectionDegBetween(float x0, float y0, float x1, float y1)
{
    return GetDirectionDeg(x1 - x0, y1 - y0);
}

float GetDirectionDegBetweenF(float x0, float y0, float x1, float y1)
{
    return GetDirectionDegF(x1 - x0, y1 - y0);
}

// Entries are laid out by rows, with the depth offset in m[11] and -1 in m[14]. Read so, z =
// -nearZ comes out at depth -1 and z = -farZ at 0 after the divide by w. nearZ and farZ must
// differ.
void MakeProjectionMatrix(VtgMatrix *out, float fovDeg, float aspect, float nearZ, float farZ)
{
    float f = 1.0f / std::tan(fovDeg * 0.5f * 0.017453292f);
    VtgMatrix r = {};
    float *m = r.data();
    m[0] = f / aspect;
    m[5] = f;
    m[10] = -nearZ / (farZ - nearZ);
    m[11] = -(farZ * nearZ) / (farZ - nearZ);
    m[14] = -1.0f;
    *out = r;
}

// Also by rows: x from p3..p4 and y from p2..p1 map to -1..1, and z from -p5..-p6 maps to -1..0.
// The two ends of a pair must differ, or the scale divides by zero.
void MakeOrthoMatrix(VtgMatrix *out, float p1, float p2, float p3, float p4, float p5, float p6)
{
    VtgMatrix r = {};
    float *m = r.data();
    m[0] = 2.0f / (p4 - p3);
    m[3] = -(p4 + p3) / (p4 - p3);
    m[5] = 2.0f / (p1 - p2);
    m[7] = -(p1 + p2) / (p1 - p2);
    m[10] = -1.0f / (p6 - p5);
    m[11] = -p6 / (p6 - p5);
    m[15] = 1.0f;
    *out = r;
}

void MakeLookAtMatrix(VtgMatrix *out, const VtgVector *eye, const VtgVector *up, const VtgVector *target)
{
    const VtgVector origin = {0, 0, 0, 0};
    const VtgVector &e = eye ? *eye : origin;
    // f points from the target back to the eye. up must not be parallel to it, because k x f is
    // then zero and gives no side vector.
    VtgVector f = Normalized(Sub3(e, *target)), s, u;
    AxisTriple(f, *up, &s, &u);
    VtgMatrix r = {{{s.x, s.y, s.z, eye ? -Dot3(e, s) : 0.0f},
                    {u.x, u.y, u.z, eye ? -Dot3(e, u) : 0.0f},
                    {f.x, f.y, f.z, eye ? -Dot3(e, f) : 0.0f},
                    {0.0f, 0.0f, 0.0f, 1.0f}}};
    *out = r;
}

// Stores the transpose of the rotation MakeLookAtMatrix builds for the same up and line of sight:
// s, u and f each run across the columns. There is no translation.
void MakeLookAlongMatrix(VtgMatrix *out, const VtgVector *up, const VtgVector *direction)
{
    VtgVector back = {-direction->x, -direction->y, -direction->z, 0.0f};
    VtgVector f = Normalized(back), s, u;
    AxisTriple(f, *up, &s, &u);
    VtgMatrix r = {{{s.x, u.x, f.x, 0.0f},
                    {s.y, u.y, f.y, 0.0f},
                    {s.z, u.z, f.z, 0.0f},
                    {0.0f, 0.0f, 0.0f, 1.0f}}};
    *out = r;
}

void MakeMatrixFromDirection(VtgMatrix *out, const VtgVector *direction)
{
    // A vertical direction is parallel to this vector and leaves no side; MakeMatrixFromDirectionX
    // can take that one, and has the same limit along x.
    const VtgVector down = {0.0f, -1.0f, 0.0f, 0.0f};
    MakeLookAlongMatrix(out, &down, direction);
}

void MakeMatrixFromDirectionX(VtgMatrix *out, const VtgVector *direction)
{
    const VtgVector x = {1.0f, 0.0f, 0.0f, 0.0f};
    MakeLookAlongMatrix(out, &x, direction);
}

void MakeScaleMatrix(VtgMatrix *out, const VtgVector *scale)
{
    VtgMatrix r;
    VtgMath__MtxIdentity(&r);
    r.col[0].x = scale->x;
    r.col[1].y = scale->y;
    r.col[2].z = scale->z;
    *out = r;
}

void MakeUniformScaleMatrix(VtgMatrix *out, float s)
{
    const VtgVector scale = {s, s, s, 1.0f};
    MakeScaleMatrix(out, &scale);
}

void TransposeMatrix(VtgMatrix *out, const VtgMatrix *in) { VtgMath__MtxTranspose(out, in); }

void QuatToMatrix(VtgMatrix *out, const VtgQuat *q)
{
    const VtgVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    VtgQuat__ToMatrix(out, q, &origin);
}

void QuatToMatrixWithPos(VtgMatrix *out, const VtgQuat *q, const VtgVector *position)
{
    VtgQuat__ToMatrix(out, q, position);
}

void TransformVector(VtgVector *out, const VtgMatrix *m, const VtgVector *v) { VtgMath__MtxApplyVec4(out, m, v); }

void MakeQuatAxisAngle(VtgQuat *out, const VtgVector *axis, float angle)
{
    float si = std::sin(angle * 0.5f), co = std::cos(angle * 0.5f);
    *out = {axis->x * si, axis->y * si, axis->z * si, co};
}

// Half a turn about z negates x and y, so a scale of (1, 2, 3) gives a diagonal of about (-1, -2,
// 3).
void MakeAxisMatrix(VtgMatrix *out, const VtgVector *scale)
{
    VtgQuat q;
    const VtgVector z{0.0f, 0.0f, 1.0f, 0.0f};
    MakeQuatAxisAngle(&q, &z, 3.14159265f);
    VtgMatrix r, s;
    QuatToMatrix(&r, &q);
    const VtgVector k{scale->x, scale->y, scale->z, 1.0f};
    MakeScaleMatrix(&s, &k);
    VtgMath__MtxMul(out, &s, &r);
}

void SetQuatIdentity(VtgQuat *out) { *out = {0.0f, 0.0f, 0.0f, 1.0f}; }

void NormalizeQuat(VtgQuat *out, const VtgQuat *q)
{
    float sq = VtgQuat__Dot(q, q);
    // The test is on the squared length, so anything shorter than about 0.003 becomes all zero,
    // which is not the identity rotation.
    if (sq < 1e-5f) {
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    float len = std::sqrt(sq);
    *out = {q->x / len, q->y / len, q->z / len, q->w / len};
}

// The conjugate over the squared length, so a q that is not of unit length is inverted too. A zero
// q stays zero, as sq is set to 1 to avoid dividing by zero.
void InvertQuat(VtgQuat *out, const VtgQuat *q)
{
    float sq = VtgQuat__Dot(q, q);
    if (sq == 0.0f) sq = 1.0f;
    *out = {-q->x / sq, -q->y / sq, -q->z / sq, q->w / sq};
}

void MultiplyByInverseQuat(VtgQuat *out, const VtgQuat *q, const VtgQuat *r)
{
    VtgQuat inverse;
    InvertQuat(&inverse, r);
    VtgQuat__Mul(out, q, &inverse);
}

void MatrixToQuat(VtgQuat *out, const VtgMatrix *m) { VtgQuat__FromMatrix(out, m); }

void MakeQuatFromUnitDirection(VtgQuat *out, const VtgVector *n, float roll)
{
    VtgQuat tilt;
    if (n->x * n->x + n->z * n->z < 0.01f) {
        SetQuatIdentity(&tilt);
    } else {
        // The axis is +y x n, which lies level and square to both; acos of n's y is then the angle
        // from +y.
        VtgVector axis = Normalized({n->z, 0.0f, -n->x, 0.0f});
        // Rounding can leave y slightly past 1, where acos gives NaN.
        float y = n->y > 1.0f ? 1.0f : (n->y < -1.0f ? -1.0f : n->y);
        MakeQuatAxisAngle(&tilt, &axis, std::acos(y));
    }
    const VtgVector up = {0.0f, 1.0f, 0.0f, 0.0f};
    VtgQuat spin;
    MakeQuatAxisAngle(&spin, &up, roll);
    VtgQuat__Mul(out, &spin, &tilt);
}

void MakeQuatFromDirection(VtgQuat *out, VtgVector *direction, float roll)
{
    float w = direction->w;
    VtgMath__Vec3Normalize(direction, direction);
    direction->w = w;
    MakeQuatFromUnitDirection(out, direction, roll);
}

void ReflectDirection(VtgVector *out, const VtgVector *v, const VtgVector *n)
{
    VtgVector vu = Normalized(*v), nu = Normalized(*n);
    // v - 2 (v.n) n on unit vectors: (1, -1, 0) on a floor with normal (0, 1, 0) gives about
    // (0.707, 0.707, 0).
    float twice = 2.0f * Dot3(vu, nu);
    VtgVector r = {vu.x - twice * nu.x, vu.y - twice * nu.y, vu.z - twice * nu.z, 0.0f};
    *out = Normalized(r);
}

void RotateXY(VtgVector *v, float angle) { RotatePair(&v->x, &v->y, std::cos(angle), std::sin(angle)); }
void RotateXZ(VtgVector *v, float angle) { RotatePair(&v->x, &v->z, std::cos(angle), std::sin(angle)); }

void RotateXYScaled(VtgVector *out, const VtgVector *in, float angle, float scale)
{
    // Works on a copy, so out may be in, as the in-place form needs. z and w pass unscaled.
    VtgVector r = *in;
    RotatePair(&r.x, &r.y, std::cos(angle) * scale, std::sin(angle) * scale);
    *out = r;
}

void RotateXZScaled(VtgVector *out, const VtgVector *in, float angle, float scale)
{
    VtgVector r = *in;
    RotatePair(&r.x, &r.z, std::cos(angle) * scale, std::sin(angle) * scale);
    *out = r;
}

void RotateXYScaledInPlace(VtgVector *v, float angle, float scale) { RotateXYScaled(v, v, angle, scale); }
void RotateXZScaledInPlace(VtgVector *v, float angle, float scale) { RotateXZScaled(v, v, angle, scale); }

#define VOSK_SPLINE_ROW(k) {SplineWeight(k, 0), SplineWeight(k, 1), SplineWeight(k, 2), SplineWeight(k, 3)}
// The header's extern declaration gives this constant external linkage; without that include it
// would be local to this file.
constexpr float kSplineTable[kSplineRows][4] = {
    VOSK_SPLINE_ROW(0),  VOSK_SPLINE_ROW(1),  VOSK_SPLINE_ROW(2),  VOSK_SPLINE_ROW(3),
    VOSK_SPLINE_ROW(4),  VOSK_SPLINE_ROW(5),  VOSK_SPLINE_ROW(6),  VOSK_SPLINE_ROW(7),
    VOSK_SPLINE_ROW(8),  VOSK_SPLINE_ROW(9),  VOSK_SPLINE_ROW(10), VOSK_SPLINE_ROW(11),
    VOSK_SPLINE_ROW(12), VOSK_SPLINE_ROW(13), VOSK_SPLINE_ROW(14), VOSK_SPLINE_ROW(15),
    VOSK_SPLINE_ROW(16),
};
#undef VOSK_SPLINE_ROW

void EvalSplineRow(VtgVector *out, const VtgVector *points, int row)
{
    row = row < 0 ? 0 : (row >= kSplineRows ? kSplineRows - 1 : row);
    const float *w = kSplineTable[row];
    VtgVector r = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        r.x += w[i] * points[i].x;
        r.y += w[i] * points[i].y;
        r.z += w[i] * points[i].z;
        r.w += w[i] * points[i].w;
    }
    *out = r;
}

void EvalSplineStep(VtgVector *out, const VtgVector *points, int step)
{
    step = step < 0 ? 0 : (step > 4 ? 4 : step);
    EvalSplineRow(out, points, step * 4);
}

float DistanceAlongNormal(const VtgVector *p, const VtgVector *q, const VtgVector *n)
{
    return Dot3(Sub3(*p, *q), *n);
}

int ClipToPlaneNearest(const VtgVector *segment, const VtgVector *planePoint, const VtgVector *normal,
                       VtgVector *best)
{
    const VtgVector &start = segment[0], &dir = segment[1];
    float d = DistanceAlongNormal(&start, planePoint, normal);
    float length = start.w;
    if (!(d >= 0.0f && d <= length)) return 0;
    float fraction = d / length;
    // best->w must hold a starting bound before the first call. With length 10 and d 4 the
    // fraction is 0.4 and replaces only a larger one; a tie keeps the earlier hit. Zero length
    // with d 0 gives NaN, which the negated test rejects.
    if (!(fraction < best->w)) return 0;
    *best = {start.x - dir.x * d, start.y - dir.y * d, start.z - dir.z * d, fraction};
    return 1;
}

void TriangleNormal(const VtgVector *vertices, VtgVector *out)
{
    *out = Normalized(Cross(Sub3(vertices[1], vertices[0]), Sub3(vertices[2], vertices[1])));
}

void DebugVectorHook(const VtgVector *) {}

void CMDebugLineList::AddLine(const VtgVector *from, const VtgVector *to, uint32_t colour, uint32_t flag)
{
    if (m_count >= kMaxLines) return;
    CMDebugLine *line = new CMDebugLine{{from->x, from->y, from->z, 1.0f}, {to->x, to->y, to->z, 1.0f},
                                        colour, flag, kKindLine, nullptr};
    if (m_tail)
        m_tail->next = line;
    else
        m_head = line;
    m_tail = line;
    ++m_count;
}

void CMDebugLineList::AddRay(const VtgVector *from, const VtgVector *direction, uint32_t colour, uint32_t flag)
{
    VtgVector to;
    VtgMath__Vec4Add(&to, from, direction);
    AddLine(from, &to, colour, flag);
}

void CMDebugLineList::Clear()
{
    while (m_head) {
        CMDebugLine *next = m_head->next;
        delete m_head;
        m_head = next;
    }
    // A stale tail would make the next AddLine link its line to a deleted one.
    m_tail = nullptr;
    m_count = 0;
}
