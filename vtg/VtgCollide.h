// Collision: the primitive distance, overlap and intersection tests, the
// triangle tests, and the box-tree queries over relocated collision files.
#pragma once

#include <cstdint>

#include "vtg/VtgCollision.h"
#include "vtg/VtgFileImage.h"
#include "vtg/VtgMath.h"

// Range flags of the intersection tests.
enum : int {
    kVtgRangeLine = 0x100,      // the primitive's line meets the shape
    kVtgRangeEntry = 0x001,     // the entry point lies on the primitive
    kVtgRangeExit = 0x010,      // the exit point lies on the primitive
    kVtgRangeFull = 0x111,
};

// Hit features (low bits of a hit code; the group index sits above bit 16).
enum : uint32_t {
    kVtgHitFace = 3,
    kVtgHitEdge = 0x10,         // | edge index
};

// 8 bytes: three vertex indices and the index of the triangle's attribute record.
struct VtgCollisionTriangle {
    uint16_t v[3];
    uint16_t attribute;
};
static_assert(sizeof(VtgCollisionTriangle) == 8);

struct VtgCollisionQuery;
// Non-zero goes on (the hit counts 1); 0 stops the shape being walked.
using VtgHitCallback = int (*)(VtgCollisionQuery *query, uint32_t code, const VtgCollisionTriangle *triangle,
                               const VtgVector *vertices, const VtgVector *a, const VtgVector *b);
// 0 stops the shape being walked.
using VtgNodeCallback = int (*)(VtgCollisionQuery *query, const VtgCollisionBoxNode *node, const VtgVector *centre,
                                const VtgVector *halfExtents, uint32_t group);

// The query shape last moved into a file's space and the matrix it was moved
// by: one query object asks the same shape once per attribute, and the move
// (an inverse and two products) is the same every time.
struct VtgQueryPlacement {
    VtgMatrix instance;
    VtgVector query[2];
    VtgVector shape[2], scale, inverse;
    uint8_t valid = 0, scaling = 0;
};

struct VtgCollisionQuery {
    const VtgCollision *collision = nullptr;
    const VtgMatrix *groupMatrices = nullptr;       // one per entry of the index list
    const uint16_t *groupMatrixIndices = nullptr;   // one per group; 0xFFFF skips the group
    uint32_t filter = 0;
    VtgHitCallback hit = nullptr;
    VtgNodeCallback node = nullptr;
    void *user = nullptr;                           // the caller's; never read here
    const VtgCollisionShape *currentShape = nullptr;
    uint32_t testAll = 0;
    VtgQueryPlacement placement;                    // the queries' own
};

// Shape record fields read by the queries (the record is VtgCollisionShape).
inline constexpr uint32_t kVtgShapeCentre = 0, kVtgShapeHalfExtents = 16, kVtgShapeAttribute = 32;

// Checks everything the queries and the attribute reader follow: triangle
// records, vertex indices, attribute records and values, and box trees that
// loop or expand beyond the file's size through shared subtrees. Runs on the
// offset form (a field below the file's address is an offset). A reason, or
// null.
const char *VtgCollision__CheckQueryData(const VtgCollision *file, const VtgImage &image);

// Squared distances. Out parameters may be null: s on the first primitive,
// t on the second, in units of their direction vectors.
float VtgCollide__PointDistSq(const VtgVector *a, const VtgVector *b);
float VtgCollide__PointLineDistSq(const VtgVector *p, const VtgVector *o, const VtgVector *d, float *t);
float VtgCollide__PointRayDistSq(const VtgVector *p, const VtgVector *o, const VtgVector *d, float *t);
float VtgCollide__PointSegmentDistSq(const VtgVector *p, const VtgVector *o, const VtgVector *d, float *t);
float VtgCollide__LineLineDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1, const VtgVector *d1,
                                 float *s, float *t);
float VtgCollide__LineRayDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1, const VtgVector *d1,
                                float *s, float *t);
float VtgCollide__LineSegmentDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1,
                                    const VtgVector *d1, float *s, float *t);
float VtgCollide__RaySegmentDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1, const VtgVector *d1,
                                   float *s, float *t);
float VtgCollide__SegmentSegmentDistSq(const VtgVector *o0, const VtgVector *d0, const VtgVector *o1,
                                       const VtgVector *d1, float *s, float *t);

// Box tests: rel = the primitive's origin minus the box centre (w = radius).
using VtgBoxTest = int (*)(const VtgVector *rel, const VtgVector *d, const VtgVector *e);
int VtgCollide__SphereBox(const VtgVector *rel, const VtgVector *unused, const VtgVector *e);
int VtgCollide__LineBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e);
int VtgCollide__RayBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e);
int VtgCollide__SegmentBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e);
int VtgCollide__ThickLineBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e);
int VtgCollide__ThickRayBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e);
int VtgCollide__ThickSegmentBox(const VtgVector *rel, const VtgVector *d, const VtgVector *e);

// Overlap tests, 1 or 0, boundaries included. Spheres and thick origins carry
// their radius in w; capsules and cylinders are a start (w = radius) and an axis.
int VtgCollide__SphereSphere(const VtgVector *a, const VtgVector *b);
int VtgCollide__SphereLine(const VtgVector *sphere, const VtgVector *o, const VtgVector *d);
int VtgCollide__SphereRay(const VtgVector *sphere, const VtgVector *o, const VtgVector *d);
int VtgCollide__SphereSegment(const VtgVector *sphere, const VtgVector *o, const VtgVector *d);
int VtgCollide__SphereThickLine(const VtgVector *sphere, const VtgVector *o, const VtgVector *d);
int VtgCollide__SphereThickRay(const VtgVector *sphere, const VtgVector *o, const VtgVector *d);
int VtgCollide__SphereCapsule(const VtgVector *sphere, const VtgVector *o, const VtgVector *d);
int VtgCollide__CapsuleLine(const VtgVector *start, const VtgVector *axis, const VtgVector *o, const VtgVector *d);
int VtgCollide__CapsuleRay(const VtgVector *start, const VtgVector *axis, const VtgVector *o, const VtgVector *d);
int VtgCollide__CapsuleSegment(const VtgVector *start, const VtgVector *axis, const VtgVector *o, const VtgVector *d);
int VtgCollide__CapsuleThickLine(const VtgVector *start, const VtgVector *axis, const VtgVector *o, const VtgVector *d);
int VtgCollide__CapsuleThickRay(const VtgVector *start, const VtgVector *axis, const VtgVector *o, const VtgVector *d);
int VtgCollide__CapsuleThickSegment(const VtgVector *start, const VtgVector *axis, const VtgVector *o,
                                    const VtgVector *d);
int VtgCollide__CapsuleQuickTest(const VtgVector *a, const VtgVector *axisA, const VtgVector *b, const VtgVector *axisB);
int VtgCollide__CapsuleCapsule(const VtgVector *a, const VtgVector *axisA, const VtgVector *b, const VtgVector *axisB);
int VtgCollide__CapsuleThickRayTest(const VtgVector *a, const VtgVector *axisA, const VtgVector *b,
                                    const VtgVector *axisB);
int VtgCollide__CapsuleThickLineTest(const VtgVector *a, const VtgVector *axisA, const VtgVector *b,
                                     const VtgVector *axisB);
int VtgCollide__CylinderLineTest(const VtgVector *start, const VtgVector *axis, const VtgVector *o, const VtgVector *d);
int VtgCollide__CylinderRayTest(const VtgVector *start, const VtgVector *axis, const VtgVector *o, const VtgVector *d);
int VtgCollide__CylinderSegmentTest(const VtgVector *start, const VtgVector *axis, const VtgVector *o,
                                    const VtgVector *d);

// Intersections: range flags, t in <= t out. A zero-length direction or axis
// meets nothing.
int VtgCollide__LineSphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn, float *tOut);
int VtgCollide__RaySphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn, float *tOut);
int VtgCollide__SegmentSphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn, float *tOut);
int VtgCollide__ThickLineSphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn,
                                float *tOut);
int VtgCollide__ThickRaySphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn,
                               float *tOut);
int VtgCollide__ThickSegmentSphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn,
                                   float *tOut);
int VtgCollide__LineCylinder(const VtgVector *o, const VtgVector *d, const VtgVector *centre, const VtgVector *axis,
                             float *tIn, float *tOut, float length, float radius);
int VtgCollide__LineCylinderSeg(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                                float *tIn, float *tOut);
int VtgCollide__RayCylinder(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                            float *tIn, float *tOut);
int VtgCollide__SegmentCylinder(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                                float *tIn, float *tOut);
int VtgCollide__LineCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                            float *tIn, float *tOut);
int VtgCollide__RayCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                           float *tIn, float *tOut);
int VtgCollide__SegmentCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                               float *tIn, float *tOut);
int VtgCollide__ThickLineCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start,
                                 const VtgVector *axis, float *tIn, float *tOut);
int VtgCollide__ThickRayCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                                float *tIn, float *tOut);
int VtgCollide__ThickSegmentCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start,
                                    const VtgVector *axis, float *tIn, float *tOut);

void VtgCollide__PerpendicularBasis(VtgVector *u, VtgVector *v, const VtgVector *axis);
void VtgCollide__Barycentric(VtgVector *weights, const VtgVector *vertices, const VtgCollisionTriangle *triangle,
                             const VtgVector *point);
// The attribute kind (1..3, else all five outputs 0), 0 without attribute records.
int VtgCollide__InterpolateAttributes(float out[5], const VtgCollisionQuery *query,
                                      const VtgCollisionTriangle *triangle, const VtgVector *vertices,
                                      const VtgVector *extra, const VtgVector *point);

// Triangle tests. scale: the vertices' scale (null: none), inverse: its
// reciprocal for reported points. The result is 0 (no hit), 1 or -1 (the hit
// callback asked to stop).
struct VtgTriangleContext {
    VtgCollisionQuery *query;
    const VtgVector *scale;
    const VtgVector *inverse;
    const VtgVector *vertices;
    uint32_t group;
    int twoSided;
};
using VtgTriangleTest = int (*)(const VtgTriangleContext *ctx, const VtgCollisionTriangle *triangle,
                                const VtgVector *shape);
int VtgCollide__LineTriangleLine(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri, const VtgVector *s);
int VtgCollide__LineTriangleRay(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri, const VtgVector *s);
int VtgCollide__LineTriangleSegment(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri,
                                    const VtgVector *s);
int VtgCollide__SphereTriangle(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri, const VtgVector *s);
int VtgCollide__ThickLineTriangleLine(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri,
                                      const VtgVector *s);
int VtgCollide__ThickLineTriangleRay(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri,
                                     const VtgVector *s);
int VtgCollide__ThickLineTriangleSegment(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri,
                                         const VtgVector *s);
int VtgCollide__SweptSphereTriangle(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri,
                                    const VtgVector *s);
int VtgCollide__SweptSphereRayTriangle(const VtgTriangleContext *ctx, const VtgCollisionTriangle *tri,
                                       const VtgVector *s);

// Queries: shape = two vectors (see the kinds), instance = the file's world
// matrix. The sum of the walks' results (Algorithms of the tree walk).
int VtgCollide__QuerySphere(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QueryLine(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QueryRay(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QuerySegment(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QueryThickLine(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QueryThickRay(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QueryThickSegment(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QuerySweptSphere(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QuerySweptSphereRay(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance);
int VtgCollide__QueryTree(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance, VtgBoxTest box,
                          VtgTriangleTest triangle, int scaleAllowed);

// State of one walk.
struct VtgWalkState {
    VtgTriangleContext tri;
    const VtgVector *shape;     // two vectors in the file's local space
    VtgBoxTest box;
    VtgTriangleTest test;
};
int VtgCollide__WalkTree(VtgWalkState *state, const VtgCollisionBoxNode *node, const VtgVector *centre,
                         const VtgVector *halfExtents, uint32_t depth);
void VtgCollide__TransformShape(VtgVector out[2], const VtgMatrix *m, const VtgVector *shape);

void VtgCollide__SetEpsilon(float epsilon);
float VtgCollide__GetEpsilon();
void VtgCollide__SetScaleMode(uint8_t mode);
uint8_t VtgCollide__GetScaleMode();
