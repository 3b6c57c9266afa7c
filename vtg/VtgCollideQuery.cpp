// Collision queries: the query shape moved into the file's (or each group's)
// space, the walk of every selected shape's box tree, and the module state.
#include "vtg/VtgCollide.h"

#include <cmath>
#include <cstring>

#include "vtg/VtgCollideLocal.h"

using namespace vtgcollide;

namespace {

// Runs a query shape against one collision file and reports what it touches through callbacks.
// VtgCollide__QueryTree brings the shape into local space with Placement, WalkShapes picks shapes
// by attribute, and the recursive box walk hands the triangles of each leaf it reaches to the test
// the wrapper chose. Hits come in tree order, not by distance. The epsilon and the scale mode are
// module variables shared by all queries, so they must be set before the query that needs them.
float gEpsilon = 0.001f;
uint8_t gScaleMode = 0;

const VtgCollisionGroup *Groups(const VtgCollision *c)
{
    return guest::FromGuest<VtgCollisionGroup>(c->groups.addr, c->groupCount);
}

// Prepared placement of one group: the query shape in local space and, with
// scale handling, the scales taken out of the matrix.
struct Placement {
    VtgVector shape[2];
    VtgVector scale{}, inverse{};
    bool scaled = false;

    // Prepare, or what it gave for the same matrix, shape and scaling last
    // time (compared bit for bit).
    void PrepareKept(VtgQueryPlacement &kept, const VtgMatrix &instance, const VtgVector *query, bool scaling)
    {
        // Both query vectors are compared, so even a sphere needs 32 readable bytes. valid must be
        // 0 before the first query, as it alone tells an empty store from a filled one.
        if (kept.valid && kept.scaling == uint8_t(scaling) && std::memcmp(&kept.instance, &instance, 64) == 0 &&
            std::memcmp(kept.query, query, 32) == 0) {
            shape[0] = kept.shape[0], shape[1] = kept.shape[1];
            scale = kept.scale, inverse = kept.inverse;
            scaled = scaling;
            return;
        }
        Prepare(instance, query, scaling);
        kept.instance = instance;
        kept.query[0] = query[0], kept.query[1] = query[1];
        kept.shape[0] = shape[0], kept.shape[1] = shape[1];
        kept.scale = scale, kept.inverse = inverse;
        kept.scaling = uint8_t(scaling);
        kept.valid = 1;
    }

    // With scaling, the matrix is inverted without its scales: the query keeps its true lengths,
    // and boxes and vertices are multiplied by scale instead. Under an uneven scale a sphere would
    // otherwise become an ellipsoid, which one radius cannot describe.
    void Prepare(const VtgMatrix &instance, const VtgVector *query, bool scaling)
    {
        VtgMatrix m = instance;
        scaled = scaling;
        if (scaling) {
            float s[3], inv[3];
            for (int i = 0; i < 3; i++) {
                VtgVector &c = m.col[i];
                // A second column of (0, 2, 0) gives scale 2 and inverse 0.5 and becomes (0, 1,
                // 0), so a vertex at y 3 is tested at y 6. A zero column gets inverse 0, which
                // avoids the division.
                s[i] = std::sqrt(Dot(c, c));
                inv[i] = s[i] > 0.0f ? 1.0f / s[i] : 0.0f;
                if (s[i] > 0.0f) VtgMath__Vec4Scale(&c, &c, inv[i]);
            }
            scale = {s[0], s[1], s[2], 1.0f};
            inverse = {inv[0], inv[1], inv[2], 1.0f};
        }
        VtgMatrix local;
        VtgMath__MtxInverse(&local, &m);
        VtgCollide__TransformShape(shape, &local, query);
    }
};

int WalkShapes(VtgCollisionQuery *q, const VtgCollisionGroup &g, uint32_t group, const Placement &p, VtgBoxTest box,
               VtgTriangleTest test)
{
    int total = 0;
    const auto *shapes = guest::FromGuest<VtgCollisionShape>(g.shapes.addr, g.shapeCount);
    for (uint32_t j = 0; shapes && j < g.shapeCount; j++) {
        const VtgCollisionShape &s = shapes[j];
        const auto *bytes = reinterpret_cast<const uint8_t *>(&s);
        // Unless testAll is set, the attribute word must equal the filter exactly; it is not a bit
        // mask.
        if (!q->testAll && VtgRd32(bytes + kVtgShapeAttribute) != q->filter) continue;
        if (!s.offset44) continue;      // no vertices: nothing to test against
        q->currentShape = &s;
        // w is cleared because BoxPasses subtracts it from the shape's w, where it would change
        // the radius.
        VtgVector centre = With(Load(bytes + kVtgShapeCentre), 0.0f);
        VtgVector extents = With(Load(bytes + kVtgShapeHalfExtents), 0.0f);
        if (p.scaled) centre = Mul(centre, p.scale), extents = Mul(extents, p.scale);
        VtgWalkState state;
        // Null scale pointers tell the triangle tests to leave the vertices alone. Otherwise they
        // point into p, which must therefore outlive the walk.
        state.tri = {q, p.scaled ? &p.scale : nullptr, p.scaled ? &p.inverse : nullptr,
                     guest::FromGuest<VtgVector>(s.offset44), group, q->collision->twoSided != 0};
        state.shape = p.shape;
        state.box = box;
        state.test = test;
        total += VtgCollide__WalkTree(&state, s.tree.get(), &centre, &extents, 0);
    }
    return total;
}

}  // namespace

void VtgCollide__SetEpsilon(float epsilon) { gEpsilon = epsilon; }
float VtgCollide__GetEpsilon() { return gEpsilon; }
void VtgCollide__SetScaleMode(uint8_t mode) { gScaleMode = mode; }
uint8_t VtgCollide__GetScaleMode() { return gScaleMode; }

void VtgCollide__TransformShape(VtgVector out[2], const VtgMatrix *m, const VtgVector *shape)
{
    // w 1 lets the point take the translation, w 0 keeps the direction free of it. Both are copied
    // first, so out may be the shape itself.
    VtgVector p = With(shape[0], 1.0f), d = With(shape[1], 0.0f), a, b;
    VtgMath__MtxApplyVec4(&a, m, &p);
    VtgMath__MtxApplyVec4(&b, m, &d);
    out[0] = With(a, shape[0].w);
    out[1] = With(b, shape[1].w);
}

namespace {

bool BoxPasses(const VtgWalkState *st, const VtgVector &centre, const VtgVector &extents)
{
    VtgVector rel = {st->shape[0].x - centre.x, st->shape[0].y - centre.y, st->shape[0].z - centre.z,
                     st->shape[0].w - centre.w};
    return st->box(&rel, &st->shape[1], &extents) != 0;
}

// The walk below a node whose box passed. Children are tested here, before
// the descent: most fail, and a failed one then costs no call.
int WalkPassed(VtgWalkState *st, const VtgCollisionBoxNode *node, const VtgVector *centre, const VtgVector *extents,
               uint32_t depth)
{
    VtgCollisionQuery *q = st->tri.query;
    // A node callback that gives 0 stops the walk of this tree; the -1 passes up through every
    // level.
    if (q->node && !q->node(q, node, centre, extents, st->tri.group)) return -1;
    uint32_t count = node->count & 0x7FFF;
    int total = 0;
    if (node->count & kVtgBoxLeaf) {
        const auto *tris = guest::FromGuest<VtgCollisionTriangle>(node->children.addr, count);
        for (uint32_t i = 0; tris && i < count; i++) {
            int r = st->test(&st->tri, &tris[i], st->shape);
            if (r < 0) return -1;
            total += r;
        }
    } else {
        const auto *children = guest::FromGuest<VtgCollisionBoxNode>(node->children.addr, count);
        // Relocation refuses deeper trees; the limit keeps unchecked images finite.
        if (depth + 1 > kVtgMaxChunkDepth) return 1;
        for (uint32_t i = 0; children && i < count; i++) {
            // Child boxes: six bytes relative to the parent's box.
            const auto *b = reinterpret_cast<const uint8_t *>(&children[i]) + 2;
            // Offsets are signed and sizes unsigned, in 127ths of the parent's half extents. With
            // a parent centre x of 10 and half extent of 2, an offset byte of -127 gives 8 and a
            // size byte of 127 gives 2.
            const int8_t off[3] = {int8_t(b[0]), int8_t(b[1]), int8_t(b[2])};
            VtgVector c = {centre->x + extents->x * (off[0] / 127.0f), centre->y + extents->y * (off[1] / 127.0f),
                           centre->z + extents->z * (off[2] / 127.0f), 0.0f};
            VtgVector e = {extents->x * (b[3] / 127.0f), extents->y * (b[4] / 127.0f), extents->z * (b[5] / 127.0f),
                           0.0f};
            if (!BoxPasses(st, c, e)) continue;
            int r = WalkPassed(st, &children[i], &c, &e, depth + 1);
            if (r < 0) return -1;
            total += r;
        }
    }
    // Each passed box adds 1 to the hits below it. A root with one passing leaf and 3 hits gives 1
    // + (1 + 3) = 5, so a positive result alone does not prove a hit.
    return 1 + total;
}

}  // namespace

int VtgCollide__WalkTree(VtgWalkState *st, const VtgCollisionBoxNode *node, const VtgVector *centre,
                         const VtgVector *extents, uint32_t depth)
{
    // Relocation refuses deeper trees; the limit keeps unchecked images finite.
    if (!node || depth > kVtgMaxChunkDepth) return 0;
    if (!BoxPasses(st, *centre, *extents)) return 0;
    return WalkPassed(st, node, centre, extents, depth);
}

int VtgCollide__QueryTree(VtgCollisionQuery *q, const VtgVector *shape, const VtgMatrix *instance, VtgBoxTest box,
                          VtgTriangleTest triangle, int scaleAllowed)
{
    const VtgCollision *c = q->collision;
    // State 0 is what VtgCollision__Relocate sets once the fields hold addresses; before that they
    // are offsets and cannot be followed.
    if (!c || c->state != 0) return 0;
    bool scaling = scaleAllowed && gScaleMode != 0;
    bool perGroup = q->groupMatrices && q->groupMatrixIndices;
    Placement p;
    // One placement serves all groups here. With group matrices it differs by group, so the kept
    // one is left untouched.
    if (!perGroup) p.PrepareKept(q->placement, *instance, shape, scaling);
    const VtgCollisionGroup *groups = Groups(c);
    int total = 0;
    for (uint32_t i = 0; groups && i < c->groupCount; i++) {
        const VtgCollisionGroup &g = groups[i];
        if (!g.collidable) continue;
        if (perGroup) {
            uint16_t index = q->groupMatrixIndices[i];
            // 0xFFFF leaves the group out of the query; it does not fall back to the instance
            // matrix.
            if (index == 0xFFFF) continue;
            VtgMatrix m;
            VtgMath__MtxMul(&m, instance, &q->groupMatrices[index]);
            p.Prepare(m, shape, scaling);
        }
        total += WalkShapes(q, g, i, p, box, triangle);
    }
    return total;
}

int VtgCollide__QuerySphere(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__SphereBox, VtgCollide__SphereTriangle, 1);
}

// A line has no radius to distort, so the full inverse carries it with its scales and scale
// handling stays off. The same holds for the ray and the segment.
int VtgCollide__QueryLine(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__LineBox, VtgCollide__LineTriangleLine, 0);
}

int VtgCollide__QueryRay(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__RayBox, VtgCollide__LineTriangleRay, 0);
}

int VtgCollide__QuerySegment(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__SegmentBox, VtgCollide__LineTriangleSegment, 0);
}

int VtgCollide__QueryThickLine(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__ThickLineBox, VtgCollide__ThickLineTriangleLine, 1);
}

int VtgCollide__QueryThickRay(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__ThickRayBox, VtgCollide__ThickLineTriangleRay, 1);
}

int VtgCollide__QueryThickSegment(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__ThickSegmentBox, VtgCollide__ThickLineTriangleSegment, 1);
}

// A sphere moving along a segment covers the volume of a thick segment, so that box test is reused
// and only the triangle test differs.
int VtgCollide__QuerySweptSphere(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__ThickSegmentBox, VtgCollide__SweptSphereTriangle, 1);
}

int VtgCollide__QuerySweptSphereRay(VtgCollisionQuery *q, const VtgVector *s, const VtgMatrix *m)
{
    return VtgCollide__QueryTree(q, s, m, VtgCollide__ThickRayBox, VtgCollide__SweptSphereRayTriangle, 1);
}
