// The 3D library's math: 4-float vectors and colours, column-major 4x4 matrices,
// unit quaternions, plus the library's debug print and cache write-back.
#pragma once

#include <cstdint>

// A point has w = 1, a direction w = 0; Vec3 operations read only x, y, z.
struct alignas(16) VtgVector {
    float x, y, z, w;
};

// RGBA, nominally 0..1.
struct alignas(16) VtgColor {
    float r, g, b, a;
};

// Vector part first, scalar last; identity is (0, 0, 0, 1).
struct alignas(16) VtgQuat {
    float x, y, z, w;
};

// Four columns: X axis, Y axis, Z axis, translation (w = 1). Points are column
// vectors, so A x B applies B first. Same 64-byte layout as in every file image.
struct alignas(16) VtgMatrix {
    VtgVector col[4];

    float *data() { return &col[0].x; }
    const float *data() const { return &col[0].x; }
    // Row i, column j.
    float &at(int i, int j) { return data()[j * 4 + i]; }
    float at(int i, int j) const { return data()[j * 4 + i]; }
};

static_assert(sizeof(VtgVector) == 16 && alignof(VtgVector) == 16);
static_assert(sizeof(VtgColor) == 16 && alignof(VtgColor) == 16);
static_assert(sizeof(VtgQuat) == 16 && alignof(VtgQuat) == 16);
static_assert(sizeof(VtgMatrix) == 64 && alignof(VtgMatrix) == 16);

// Every operation writes to its first argument, which may alias any input.
// Nothing checks for zero lengths or singular matrices.

// Vectors and colours.
void VtgMath__Vec4Zero(VtgVector *out);
void VtgMath__ColorZero(VtgColor *out);
void VtgMath__Vec4Set(VtgVector *out, float x, float y, float z, float w);
void VtgMath__ColorSet(VtgColor *out, float r, float g, float b, float a);
void VtgMath__Vec4Copy(VtgVector *out, const VtgVector *v);
void VtgMath__ColorCopy(VtgColor *out, const VtgColor *c);
int VtgMath__Vec4Equal(const VtgVector *a, const VtgVector *b);
int VtgMath__ColorEqual(const VtgColor *a, const VtgColor *b);
void VtgMath__Vec4Add(VtgVector *out, const VtgVector *a, const VtgVector *b);
void VtgMath__ColorAdd(VtgColor *out, const VtgColor *a, const VtgColor *b);
void VtgMath__Vec4Sub(VtgVector *out, const VtgVector *a, const VtgVector *b);
void VtgMath__ColorSub(VtgColor *out, const VtgColor *a, const VtgColor *b);
void VtgMath__Vec4Mul(VtgVector *out, const VtgVector *a, const VtgVector *b);
void VtgMath__ColorMul(VtgColor *out, const VtgColor *a, const VtgColor *b);
void VtgMath__Vec4Neg(VtgVector *out, const VtgVector *v);
void VtgMath__Vec4Scale(VtgVector *out, const VtgVector *v, float s);
void VtgMath__ColorScale(VtgColor *out, const VtgColor *c, float s);
void VtgMath__Vec3Scale(VtgVector *out, const VtgVector *v, float s);    // w kept
// a * t + b * (1 - t): t = 1 gives a.
void VtgMath__Vec4Lerp(VtgVector *out, const VtgVector *a, const VtgVector *b, float t);
void VtgMath__ColorLerp(VtgColor *out, const VtgColor *a, const VtgColor *b, float t);
void VtgMath__Vec4Clamp(VtgVector *out, const VtgVector *v, float lo, float hi);
void VtgMath__ColorClamp(VtgColor *out, const VtgColor *c, float lo, float hi);
// r in bits 0-7 up to a in bits 24-31.
uint32_t VtgMath__ColorToRgba8888(const VtgColor *c);
float VtgMath__Vec3Dot(const VtgVector *a, const VtgVector *b);
float VtgMath__Vec3Length(const VtgVector *v);
void VtgMath__Vec3Cross(VtgVector *out, const VtgVector *a, const VtgVector *b);   // w = 0
void VtgMath__Vec3Normalize(VtgVector *out, const VtgVector *v);                   // w = 0
void VtgMath__Vec4ToInt(int32_t out[4], const VtgVector *v);
void VtgMath__Vec4ToFixed4(int32_t out[4], const VtgVector *v);
void VtgMath__IntToVec4(VtgVector *out, const int32_t in[4]);
void VtgMath__Fixed4ToVec4(VtgVector *out, const int32_t in[4]);   // value / 16

// Matrices.
void VtgMath__MtxZero(VtgMatrix *out);
void VtgMath__MtxIdentity(VtgMatrix *out);
const VtgMatrix *VtgMath__GetIdentityMatrix();
void VtgMath__MtxCopy(VtgMatrix *out, const VtgMatrix *m);
void VtgMath__MtxSetColumns(VtgMatrix *out, const VtgVector *c0, const VtgVector *c1,
                            const VtgVector *c2, const VtgVector *c3);
int VtgMath__MtxEqual(const VtgMatrix *a, const VtgMatrix *b);
void VtgMath__MtxTranspose(VtgMatrix *out, const VtgMatrix *m);
void VtgMath__MtxApplyVec4(VtgVector *out, const VtgMatrix *m, const VtgVector *v);
void VtgMath__MtxMul(VtgMatrix *out, const VtgMatrix *a, const VtgMatrix *b);
// Translate and rotate act on the world side of m, scale on the local side.
void VtgMath__MtxTranslate(VtgMatrix *out, const VtgMatrix *m, const VtgVector *v);
void VtgMath__MtxRotateX(VtgMatrix *out, const VtgMatrix *m, float angle);
void VtgMath__MtxRotateY(VtgMatrix *out, const VtgMatrix *m, float angle);
void VtgMath__MtxRotateZ(VtgMatrix *out, const VtgMatrix *m, float angle);
// Axis rotations applied in the order of the name: XYZ gives Rz x Ry x Rx x m.
void VtgMath__MtxRotateXYZ(VtgMatrix *out, const VtgMatrix *m, const VtgVector *angles);
void VtgMath__MtxRotateXZY(VtgMatrix *out, const VtgMatrix *m, const VtgVector *angles);
void VtgMath__MtxRotateYXZ(VtgMatrix *out, const VtgMatrix *m, const VtgVector *angles);
void VtgMath__MtxRotateYZX(VtgMatrix *out, const VtgMatrix *m, const VtgVector *angles);
void VtgMath__MtxRotateZXY(VtgMatrix *out, const VtgMatrix *m, const VtgVector *angles);
void VtgMath__MtxRotateZYX(VtgMatrix *out, const VtgMatrix *m, const VtgVector *angles);
void VtgMath__MtxScale(VtgMatrix *out, const VtgMatrix *m, const VtgVector *v);
void VtgMath__MtxScaleAll(VtgMatrix *out, const VtgMatrix *m, const VtgVector *v);
void VtgMath__MtxInverse(VtgMatrix *out, const VtgMatrix *m);          // affine
void VtgMath__MtxRigidInverse(VtgMatrix *out, const VtgMatrix *m);     // rotation + translation
void VtgMath__MtxLookDir(VtgMatrix *out, const VtgVector *eye, const VtgVector *direction,
                         const VtgVector *up);
// Screen position in 1/16 units. Mode 0 also gives z, w * 16; mode 1 gives z, w
// unscaled; other modes write out[0] and out[1] only.
void VtgMath__ProjectToScreen(int32_t out[4], const VtgMatrix *m, const VtgVector *p, int mode);

// Quaternions.
void VtgQuat__Identity(VtgQuat *out);
void VtgQuat__Mul(VtgQuat *out, const VtgQuat *a, const VtgQuat *b);   // b applied first
float VtgQuat__Dot(const VtgQuat *a, const VtgQuat *b);
void VtgQuat__Normalize(VtgQuat *out, const VtgQuat *q);
// Both slerps give a at t = 1 and b at t = 0.
void VtgQuat__Slerp(VtgQuat *out, const VtgQuat *a, const VtgQuat *b, float t);
void VtgQuat__SlerpDirect(VtgQuat *out, const VtgQuat *a, const VtgQuat *b, float t);
void VtgQuat__LerpShortest(VtgQuat *out, const VtgQuat *a, const VtgQuat *b, float t);
void VtgQuat__Squad(VtgQuat *out, const VtgQuat *a, const VtgQuat *b, const VtgQuat *c1,
                    const VtgQuat *c2, float t);
void VtgQuat__ToMatrix(VtgMatrix *out, const VtgQuat *q, const VtgVector *position);
void VtgQuat__FromMatrix(VtgQuat *out, const VtgMatrix *m);
void VtgQuat__FromEuler(VtgQuat *out, const VtgVector *angles);

// Library services.
void VtgMath__InitVfpuConstants();
// Formats into a 1024-byte buffer (longer messages are cut), prints, flushes; returns 0.
int VtgDebug__Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int VtgSystem__WritebackCache();
