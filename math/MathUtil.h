// The game's shared math helpers: angle arithmetic, matrix and quaternion
// builders, 2D rotations, the cubic B-spline table, plane and triangle helpers
// and the field's debug-line list. Matrices are the 3D library's (m[0..3] the
// first column, m[12..15] the translation).
#pragma once

#include "vtg/VtgMath.h"

#include <cstdint>

struct VtgPacket;

// Signed shortest turn from a to b, in (-pi, pi].
float GetAngleDelta(float a, float b);
// An angle at most one turn outside (-pi, pi] brought back into it.
float WrapAngle(float a);
// Whole degrees 0..360 of (dx, dy) measured from +y toward +x; -1 for (0, 0).
int32_t GetDirectionDeg(float dx, float dy);
float GetDirectionDegF(float dx, float dy);
int32_t GetDirectionDegBetween(float x0, float y0, float x1, float y1);
float GetDirectionDegBetweenF(float x0, float y0, float x1, float y1);

void MakeProjectionMatrix(VtgMatrix *out, float fovDeg, float aspect, float nearZ, float farZ);
void MakeOrthoMatrix(VtgMatrix *out, float p1, float p2, float p3, float p4, float p5, float p6);
// Rows s, u, f with the eye's translation; transposed it is the view matrix of
// a camera at eye looking at target. eye may be null (the origin).
void MakeLookAtMatrix(VtgMatrix *out, const VtgVector *eye, const VtgVector *up, const VtgVector *target);
void MakeLookAlongMatrix(VtgMatrix *out, const VtgVector *up, const VtgVector *direction);
void MakeMatrixFromDirection(VtgMatrix *out, const VtgVector *direction);    // side from (0, -1, 0)
void MakeMatrixFromDirectionX(VtgMatrix *out, const VtgVector *direction);   // side from (1, 0, 0)
void MakeScaleMatrix(VtgMatrix *out, const VtgVector *scale);
void MakeUniformScaleMatrix(VtgMatrix *out, float s);
void TransposeMatrix(VtgMatrix *out, const VtgMatrix *in);
void QuatToMatrix(VtgMatrix *out, const VtgQuat *q);
void QuatToMatrixWithPos(VtgMatrix *out, const VtgQuat *q, const VtgVector *position);
void TransformVector(VtgVector *out, const VtgMatrix *m, const VtgVector *v);

void MakeQuatAxisAngle(VtgQuat *out, const VtgVector *axis, float angle);
// A model's axis: half a turn about z, scaled by x, y and z of scale.
void MakeAxisMatrix(VtgMatrix *out, const VtgVector *scale);
void SetQuatIdentity(VtgQuat *out);
void NormalizeQuat(VtgQuat *out, const VtgQuat *q);      // zero for a near-zero q
void InvertQuat(VtgQuat *out, const VtgQuat *q);
void MultiplyByInverseQuat(VtgQuat *out, const VtgQuat *q, const VtgQuat *r);
void MatrixToQuat(VtgQuat *out, const VtgMatrix *m);
// The rotation taking +y onto the direction, then roll about +y. The first
// normalises direction in place.
void MakeQuatFromDirection(VtgQuat *out, VtgVector *direction, float roll);
void MakeQuatFromUnitDirection(VtgQuat *out, const VtgVector *direction, float roll);

// Unit direction of v reflected on a surface with normal n.
void ReflectDirection(VtgVector *out, const VtgVector *v, const VtgVector *n);

void RotateXY(VtgVector *v, float angle);
void RotateXZ(VtgVector *v, float angle);
void RotateXYScaled(VtgVector *out, const VtgVector *in, float angle, float scale);
void RotateXZScaled(VtgVector *out, const VtgVector *in, float angle, float scale);
void RotateXYScaledInPlace(VtgVector *v, float angle, float scale);
void RotateXZScaledInPlace(VtgVector *v, float angle, float scale);

// Uniform cubic B-spline weights at t = row / 16.
constexpr int kSplineRows = 17;
extern const float kSplineTable[kSplineRows][4];
// The spline of four consecutive points at table row 0..16.
void EvalSplineRow(VtgVector *out, const VtgVector *points, int row);
// Step 0..3 of a segment at t = step / 4, so step 0 of points p1.. continues
// where the segment of p0.. ends (step 4 is its end, t = 1).
void EvalSplineStep(VtgVector *out, const VtgVector *points, int step);

float DistanceAlongNormal(const VtgVector *p, const VtgVector *q, const VtgVector *n);
// segment[0]: start with the length in w; segment[1]: direction. Keeps in best
// (fraction in w) the nearest crossing of the plane; 1 when best changed.
int ClipToPlaneNearest(const VtgVector *segment, const VtgVector *planePoint, const VtgVector *normal,
                       VtgVector *best);
// normalize((P1 - P0) x (P2 - P1)): the point order sets the sign.
void TriangleNormal(const VtgVector *vertices, VtgVector *out);
void DebugVectorHook(const VtgVector *v);

struct CMDebugLine {
    VtgVector from;     // w 1
    VtgVector to;       // w 1
    uint32_t colour;
    uint32_t flag;
    uint32_t kind;      // 2: line
    CMDebugLine *next;
};

// The field's queue of debug lines, drawn and emptied once a frame.
class CMDebugLineList {
public:
    static constexpr uint32_t kMaxLines = 8096;
    static constexpr uint32_t kKindLine = 2;

    CMDebugLineList() = default;
    ~CMDebugLineList() { Clear(); }
    CMDebugLineList(const CMDebugLineList &) = delete;
    CMDebugLineList &operator=(const CMDebugLineList &) = delete;

    // Lines past kMaxLines are dropped.
    void AddLine(const VtgVector *from, const VtgVector *to, uint32_t colour, uint32_t flag = 0);
    void AddRay(const VtgVector *from, const VtgVector *direction, uint32_t colour, uint32_t flag = 0);
    void Clear();
    // Draws every queued line into the packet's post segment and empties the list.
    void Draw(VtgPacket *packet);

    const CMDebugLine *First() const { return m_head; }
    uint32_t Count() const { return m_count; }

private:
    CMDebugLine *m_head = nullptr;
    CMDebugLine *m_tail = nullptr;
    uint32_t m_count = 0;
};
