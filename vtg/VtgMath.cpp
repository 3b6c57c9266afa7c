// Vector, colour and matrix operations of the 3D library, and the library's
// debug print and cache write-back that live beside them.
#include "vtg/VtgMath.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "vtg/VtgLanes.h"

namespace {

// Truncation toward zero that saturates like the vector unit instead of being
// undefined for NaN and out-of-range values.
int32_t TruncToInt(float f)
{
    // NaN fails both comparisons below, so without this line it would reach the cast, whose result
    // is undefined for it.
    if (std::isnan(f)) return 0;
    // INT32_MAX has no exact float form; the nearest is 2147483648.0f, one too large for int32_t.
    // The test therefore has to include equality.
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return int32_t(f);
}

// The operand order decides what NaN becomes: v > lo is false for it, so r is lo. Written as v <
// lo ? lo : v, NaN would pass through. If lo is greater than hi, the result is hi.
float Clamp(float v, float lo, float hi)
{
    float r = v > lo ? v : lo;    // max first, then min, as the hardware does
    return r < hi ? r : hi;
}

const VtgMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Returns by value with w = 0, so callers may assign the result over one of the inputs.
VtgVector Cross(const VtgVector &a, const VtgVector &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float Dot3(const VtgVector &a, const VtgVector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void VtgMath__Vec4Zero(VtgVector *out) { *out = {0, 0, 0, 0}; }
void VtgMath__ColorZero(VtgColor *out) { *out = {0, 0, 0, 0}; }
void VtgMath__Vec4Set(VtgVector *out, float x, float y, float z, float w) { *out = {x, y, z, w}; }
void VtgMath__ColorSet(VtgColor *out, float r, float g, float b, float a) { *out = {r, g, b, a}; }
void VtgMath__Vec4Copy(VtgVector *out, const VtgVector *v) { *out = *v; }
void VtgMath__ColorCopy(VtgColor *out, const VtgColor *c) { *out = *c; }

// Exact float comparison: 0 equals -0, and a vector holding a NaN is unequal even to itself.
int VtgMath__Vec4Equal(const VtgVector *a, const VtgVector *b)
{
    return a->x == b->x && a->y == b->y && a->z == b->z && a->w == b->w;
}

int VtgMath__ColorEqual(const VtgColor *a, const VtgColor *b)
{
    return a->r == b->r && a->g == b->g && a->b == b->b && a->a == b->a;
}

void VtgMath__Vec4Add(VtgVector *out, const VtgVector *a, const VtgVector *b)
{
    *out = {a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
}

void VtgMath__ColorAdd(VtgColor *out, const VtgColor *a, const VtgColor *b)
{
    *out = {a->r + b->r, a->g + b->g, a->b + b->b, a->a + b->a};
}

void VtgMath__Vec4Sub(VtgVector *out, const VtgVector *a, const VtgVector *b)
{
    *out = {a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
}

void VtgMath__ColorSub(VtgColor *out, const VtgColor *a, const VtgColor *b)
{
    *out = {a->r - b->r, a->g - b->g, a->b - b->b, a->a - b->a};
}

void VtgMath__Vec4Mul(VtgVector *out, const VtgVector *a, const VtgVector *b)
{
    *out = {a->x * b->x, a->y * b->y, a->z * b->z, a->w * b->w};
}

void VtgMath__ColorMul(VtgColor *out, const VtgColor *a, const VtgColor *b)
{
    *out = {a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a};
}

void VtgMath__Vec4Neg(VtgVector *out, const VtgVector *v) { *out = {-v->x, -v->y, -v->z, -v->w}; }

void VtgMath__Vec4Scale(VtgVector *out, const VtgVector *v, float s)
{
    *out = {v->x * s, v->y * s, v->z * s, v->w * s};
}

void VtgMath__ColorScale(VtgColor *out, const VtgColor *c, float s)
{
    *out = {c->r * s, c->g * s, c->b * s, c->a * s};
}

void VtgMath__Vec3Scale(VtgVector *out, const VtgVector *v, float s)
{
    *out = {v->x * s, v->y * s, v->z * s, v->w};
}

void VtgMath__Vec4Lerp(VtgVector *out, const VtgVector *a, const VtgVector *b, float t)
{
    vtglanes::Store(out, vtglanes::Lerp(vtglanes::Load(*a), vtglanes::Load(*b), t));
}

void VtgMath__ColorLerp(VtgColor *out, const VtgColor *a, const VtgColor *b, float t)
{
    // t weights a and u weights b: with a->r = 1, b->r = 0 and t = 0.25 the red result is 0.25. t
    // is not clamped, so values outside 0..1 extrapolate.
    float u = 1.0f - t;
    *out = {a->r * t + b->r * u, a->g * t + b->g * u, a->b * t + b->b * u, a->a * t + b->a * u};
}

void VtgMath__Vec4Clamp(VtgVector *out, const VtgVector *v, float lo, float hi)
{
    *out = {Clamp(v->x, lo, hi), Clamp(v->y, lo, hi), Clamp(v->z, lo, hi), Clamp(v->w, lo, hi)};
}

void VtgMath__ColorClamp(VtgColor *out, const VtgColor *c, float lo, float hi)
{
    *out = {Clamp(c->r, lo, hi), Clamp(c->g, lo, hi), Clamp(c->b, lo, hi), Clamp(c->a, lo, hi)};
}

// Every coloured vertex and layer packs one: the four channels clamped
// (max, then min, NaN to 0 as in Clamp) and truncated in lanes. Clamped
// values times 255 are always in range, so the truncation never saturates.
uint32_t VtgMath__ColorToRgba8888(const VtgColor *c)
{
    using namespace vtglanes;
    V4 v;
    // Lane order follows member order, so lanes 0 to 3 hold r, g, b, a; the shifts below depend on
    // that.
    std::memcpy(&v, c, 16);
    const V4 scaled = Min(Splat(1.0f), Max(Splat(0.0f), v)) * Splat(255.0f);
    const I4 b = __builtin_convertvector(scaled, I4);
    // Each lane is made unsigned before its shift, since an alpha of 255 moved up 24 bits does not
    // fit a signed int. Example: (0.5, 0, 1, 1) scales to 127.5, 0, 255, 255, truncates to 127, 0,
    // 255, 255 and packs as 0xFFFF007F.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float VtgMath__Vec3Dot(const VtgVector *a, const VtgVector *b) { return Dot3(*a, *b); }

float VtgMath__Vec3Length(const VtgVector *v) { return std::sqrt(Dot3(*v, *v)); }

void VtgMath__Vec3Cross(VtgVector *out, const VtgVector *a, const VtgVector *b) { *out = Cross(*a, *b); }

void VtgMath__Vec3Normalize(VtgVector *out, const VtgVector *v)
{
    // The length must not be zero: for (0, 0, 0) r is infinite and x, y and z come out as NaN.
    float r = 1.0f / std::sqrt(Dot3(*v, *v));
    *out = {v->x * r, v->y * r, v->z * r, 0.0f};
}

void VtgMath__Vec4ToInt(int32_t out[4], const VtgVector *v)
{
    out[0] = TruncToInt(v->x);
    out[1] = TruncToInt(v->y);
    out[2] = TruncToInt(v->z);
    out[3] = TruncToInt(v->w);
}

// Multiplying before truncating keeps four fraction bits: 1.5 becomes 24, and -0.03 becomes 0
// because -0.48 truncates toward zero. Results beyond int32_t saturate in TruncToInt.
void VtgMath__Vec4ToFixed4(int32_t out[4], const VtgVector *v)
{
    out[0] = TruncToInt(v->x * 16.0f);
    out[1] = TruncToInt(v->y * 16.0f);
    out[2] = TruncToInt(v->z * 16.0f);
    out[3] = TruncToInt(v->w * 16.0f);
}

// Integers of magnitude above 2^24 may be rounded, as a float holds 24 significant bits.
void VtgMath__IntToVec4(VtgVector *out, const int32_t in[4])
{
    *out = {float(in[0]), float(in[1]), float(in[2]), float(in[3])};
}

void VtgMath__Fixed4ToVec4(VtgVector *out, const int32_t in[4])
{
    *out = {float(in[0]) / 16.0f, float(in[1]) / 16.0f, float(in[2]) / 16.0f, float(in[3]) / 16.0f};
}

void VtgMath__MtxZero(VtgMatrix *out) { *out = {}; }
void VtgMath__MtxIdentity(VtgMatrix *out) { *out = kIdentity; }
// Callers get the shared constant itself, not a copy; it lives as long as the program and must not
// be written through a cast.
const VtgMatrix *VtgMath__GetIdentityMatrix() { return &kIdentity; }
void VtgMath__MtxCopy(VtgMatrix *out, const VtgMatrix *m) { *out = *m; }

void VtgMath__MtxSetColumns(VtgMatrix *out, const VtgVector *c0, const VtgVector *c1,
                            const VtgVector *c2, const VtgVector *c3)
{
    // The columns are gathered in a local first, because c0 to c3 may point into out in any order.
    VtgMatrix r = {{*c0, *c1, *c2, *c3}};
    *out = r;
}

int VtgMath__MtxEqual(const VtgMatrix *a, const VtgMatrix *b)
{
    for (int i = 0; i < 16; ++i)
        if (a->data()[i] != b->data()[i]) return 0;
    return 1;
}

void VtgMath__MtxTranspose(VtgMatrix *out, const VtgMatrix *m)
{
    // Writing straight to out would, when out is m, overwrite elements before their mirrored
    // partners are read.
    VtgMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.at(i, j) = m->at(j, i);
    *out = r;
}

void VtgMath__MtxApplyVec4(VtgVector *out, const VtgMatrix *m, const VtgVector *v)
{
    using namespace vtglanes;
    V4 c[4];
    LoadColumns(c, *m);
    Store(out, Apply(c, Load(*v)));
}

void VtgMath__MtxMul(VtgMatrix *out, const VtgMatrix *a, const VtgMatrix *b)
{
    using namespace vtglanes;
    V4 c[4];
    LoadColumns(c, *a);
    // Column k of the product is a applied to column k of b. a is already held in c and all of b
    // is read before the first store, so out may be either input.
    const V4 r0 = Apply(c, Load(b->col[0])), r1 = Apply(c, Load(b->col[1]));
    const V4 r2 = Apply(c, Load(b->col[2])), r3 = Apply(c, Load(b->col[3]));
    Store(&out->col[0], r0);
    Store(&out->col[1], r1);
    Store(&out->col[2], r2);
    Store(&out->col[3], r3);
}

void VtgMath__MtxTranslate(VtgMatrix *out, const VtgMatrix *m, const VtgVector *v)
{
    // Adding v to column 3 alone equals T x m only when the bottom row of m is 0, 0, 0, 1. The
    // offset is along the world axes whatever rotation m holds, and v->w is ignored.
    VtgMatrix r = *m;
    r.col[3].x += v->x;
    r.col[3].y += v->y;
    r.col[3].z += v->z;
    *out = r;
}

namespace {

// R x m turns every column of m about the world axis that makes (a, b, axis)
// right-handed: a towards b.
void RotateInPlane(VtgMatrix *out, const VtgMatrix *m, float angle, float VtgVector::*a, float VtgVector::*b)
{
    // The angle is in radians.
    float co = std::cos(angle), si = std::sin(angle);
    VtgMatrix r = *m;
    // Column 3 is turned too, so the translation swings around the world origin rather than
    // staying in place.
    for (VtgVector &c : r.col) {
        // Both old values are saved because the second assignment still needs the first component
        // as it was. At a quarter turn (u, v) = (1, 0) becomes about (0, 1), a landing on b.
        float u = c.*a, v = c.*b;
        c.*a = co * u - si * v;
        c.*b = si * u + co * v;
    }
    *out = r;
}

}  // namespace

void VtgMath__MtxRotateX(VtgMatrix *out, const VtgMatrix *m, float angle)
{
    RotateInPlane(out, m, angle, &VtgVector::y, &VtgVector::z);
}

void VtgMath__MtxRotateY(VtgMatrix *out, const VtgMatrix *m, float angle)
{
    // The pair is z then x, since a right-handed turn about Y carries Z towards X; swapping them
    // would reverse the angle's sign.
    RotateInPlane(out, m, angle, &VtgVector::z, &VtgVector::x);
}

void VtgMath__MtxRotateZ(VtgMatrix *out, const VtgMatrix *m, float angle)
{
    RotateInPlane(out, m, angle, &VtgVector::x, &VtgVector::y);
}

namespace {

using RotateFn = void (*)(VtgMatrix *, const VtgMatrix *, float);

void RotateThree(VtgMatrix *out, const VtgMatrix *m, const VtgVector *angles, int first, int second,
                 int third)
{
    // Index 0, 1, 2 means X, Y, Z both here and in a[], so each angle stays with its axis whatever
    // the order of turns.
    static const RotateFn kAxis[3] = {VtgMath__MtxRotateX, VtgMath__MtxRotateY, VtgMath__MtxRotateZ};
    const float a[3] = {angles->x, angles->y, angles->z};
    VtgMatrix r;
    kAxis[first](&r, m, a[first]);
    // Working in place is fine because RotateInPlane builds its result in a copy. Each call
    // multiplies on the left, so the axis passed as third ends up leftmost.
    kAxis[second](&r, &r, a[second]);
    kAxis[third](out, &r, a[third]);
}

}  // namespace

void VtgMath__MtxRotateXYZ(VtgMatrix *out, const VtgMatrix *m, const VtgVector *a) { RotateThree(out, m, a, 0, 1, 2); }
// Indices 0, 2, 1 turn by a->x, then a->z, then a->y, giving Ry x Rz x Rx x m.
void VtgMath__MtxRotateXZY(VtgMatrix *out, const VtgMatrix *m, const VtgVector *a) { RotateThree(out, m, a, 0, 2, 1); }
void VtgMath__MtxRotateYXZ(VtgMatrix *out, const VtgMatrix *m, const VtgVector *a) { RotateThree(out, m, a, 1, 0, 2); }
void VtgMath__MtxRotateYZX(VtgMatrix *out, const VtgMatrix *m, const VtgVector *a) { RotateThree(out, m, a, 1, 2, 0); }
void VtgMath__MtxRotateZXY(VtgMatrix *out, const VtgMatrix *m, const VtgVector *a) { RotateThree(out, m, a, 2, 0, 1); }
void VtgMath__MtxRotateZYX(VtgMatrix *out, const VtgMatrix *m, const VtgVector *a) { RotateThree(out, m, a, 2, 1, 0); }

void VtgMath__MtxScale(VtgMatrix *out, const VtgMatrix *m, const VtgVector *v)
{
    // Scaling the axis columns is m x S, so the translation in column 3 stays as it was and v->w
    // is not used.
    VtgMatrix r = *m;
    VtgMath__Vec4Scale(&r.col[0], &r.col[0], v->x);
    VtgMath__Vec4Scale(&r.col[1], &r.col[1], v->y);
    VtgMath__Vec4Scale(&r.col[2], &r.col[2], v->z);
    *out = r;
}

void VtgMath__MtxScaleAll(VtgMatrix *out, const VtgMatrix *m, const VtgVector *v)
{
    VtgMatrix r = *m;
    VtgMath__Vec4Scale(&r.col[0], &r.col[0], v->x);
    VtgMath__Vec4Scale(&r.col[1], &r.col[1], v->y);
    VtgMath__Vec4Scale(&r.col[2], &r.col[2], v->z);
    // Unlike MtxScale, this also scales the translation and its w. With v->w = 1 both give the
    // same result; otherwise an affine m no longer has w = 1 in column 3, which MtxInverse
    // assumes.
    VtgMath__Vec4Scale(&r.col[3], &r.col[3], v->w);
    *out = r;
}

void VtgMath__MtxInverse(VtgMatrix *out, const VtgMatrix *m)
{
    const VtgVector &p = m->col[0], &q = m->col[1], &r = m->col[2], &t = m->col[3];
    // The rows of the inverse 3x3 part are these cross products divided by the determinant. For
    // axes scaled by 2, 4 and 5, q x r is (20, 0, 0) and d is 40, so the first row is (0.5, 0, 0).
    VtgVector rows[3] = {Cross(q, r), Cross(r, p), Cross(p, q)};
    // Determinant as (p x q) . r; it must be taken before the loop divides rows[2], and must not
    // be zero.
    float d = Dot3(rows[2], r);
    VtgMatrix inv;
    for (int i = 0; i < 3; ++i) {
        VtgVector &row = rows[i];
        row = {row.x / d, row.y / d, row.z / d, 0.0f};
        inv.at(i, 0) = row.x;
        inv.at(i, 1) = row.y;
        inv.at(i, 2) = row.z;
        // Moves the origin back through the inverted axes: with the row (0.5, 0, 0) and t.x = 6
        // this element is -3.
        inv.at(i, 3) = -Dot3(row, t);
    }
    // The bottom row is set outright, since inv starts uninitialised and the w values of m are
    // never read.
    inv.col[0].w = inv.col[1].w = inv.col[2].w = 0.0f;
    inv.col[3].w = 1.0f;
    *out = inv;
}

void VtgMath__MtxRigidInverse(VtgMatrix *out, const VtgMatrix *m)
{
    // The transpose stands in for the inverse, which holds only for unit, mutually perpendicular
    // axes. An axis scaled by 2 would give 2 here instead of 0.5.
    VtgMatrix inv;
    for (int i = 0; i < 3; ++i) {
        const VtgVector &axis = m->col[i];
        inv.at(i, 0) = axis.x;
        inv.at(i, 1) = axis.y;
        inv.at(i, 2) = axis.z;
        inv.at(i, 3) = -Dot3(axis, m->col[3]);
    }
    inv.col[0].w = inv.col[1].w = inv.col[2].w = 0.0f;
    inv.col[3].w = 1.0f;
    *out = inv;
}

void VtgMath__MtxLookDir(VtgMatrix *out, const VtgVector *eye, const VtgVector *direction,
                         const VtgVector *up)
{
    VtgVector z, x;
    VtgMath__Vec3Normalize(&z, direction);
    // x is up x direction and y is z x x: looking along (0, 0, 1) with up (0, 1, 0) gives x = (1,
    // 0, 0) and y = (0, 1, 0). up need not be perpendicular to direction, but must not be parallel
    // to it, or side has zero length.
    VtgVector side = Cross(*up, *direction);
    VtgMath__Vec3Normalize(&x, &side);
    VtgVector y = Cross(z, x);
    VtgMatrix camera = {{x, y, z, {eye->x, eye->y, eye->z, 1.0f}}};
    // camera maps camera space to world; its inverse is the view matrix, which takes eye to the
    // origin.
    VtgMath__MtxInverse(out, &camera);
}

void VtgMath__ProjectToScreen(int32_t out[4], const VtgMatrix *m, const VtgVector *p, int mode)
{
    VtgVector q;
    VtgMath__MtxApplyVec4(&q, m, p);
    // q.w itself is not divided, so out[3] reports the w from before the divide. For q = (20, -10,
    // 5, 2), x and y become 10 and -5 and are stored as 160 and -80; mode 0 adds 40 and 32, mode 1
    // adds 2 and 2.
    float rw = 1.0f / q.w;
    q.x *= rw;
    q.y *= rw;
    q.z *= rw;
    out[0] = TruncToInt(q.x * 16.0f);
    out[1] = TruncToInt(q.y * 16.0f);
    if (mode == 0) {
        out[2] = TruncToInt(q.z * 16.0f);
        out[3] = TruncToInt(q.w * 16.0f);
    } else if (mode == 1) {
        out[2] = TruncToInt(q.z);
        out[3] = TruncToInt(q.w);
    }
}

// The vector unit kept its constants in registers; plain code needs none.
void VtgMath__InitVfpuConstants() {}

int VtgDebug__Printf(const char *format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf is bounded by the buffer size and terminates the text even when it cuts it.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The finished text goes out through fputs so that percent signs in it are not read as a
    // format again; no newline is added.
    std::fputs(buffer, stdout);
    std::fflush(stdout);
    return 0;
}

// Host memory is coherent with our graphics engine; nothing to write back.
int VtgSystem__WritebackCache() { return 0; }
