// Collision queries: the query shape moved into the file's (or each group's)
// space, the walk of every selected shape's box tree, and the module state.
#include "vtg/VtgCollide.h"

#include <cmath>
#include <cstring>

#include "vtg/VtgCollideLocal.h"
#include "vtg/VtgLanes.h"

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

// Whether n bytes (a multiple of 8) hold the same bits: the placements
// compare matrices on every query, and this stays inline.
bool SameBits(const void *a, const void *b, size_t n)
{
    uint64_t diff = 0;
    for (size_t i = 0; i < n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, static_cast<const uint8_t *>(a) + i, 8);
        std::memcpy(&y, static_cast<const uint8_t *>(b) + i, 8);
        diff |= x ^ y;
    }
    return diff == 0;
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
        if (kept.valid && kept.scaling == uint8_t(scaling) && SameBits(&kept.instance, &instance, 64) &&
            SameBits(kept.query, query, 32)) {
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

    void Prepare(const VtgMatrix &instance, const VtgVector *query, bool scaling)
    {
        const MatrixMove &move = MoveFor(instance, scaling);
        scaled = scaling;
        if (scaling) scale = move.scale, inverse = move.inverse;
        VtgCollide__TransformShape(shape, &move.local, query);
    }

private:
    // What a placement works out from its matrix alone. Queries from many
    // places and shapes meet the same few files' matrices, so the last few
    // are kept (compared bit for bit).
    struct MatrixMove {
        VtgMatrix instance, local;
        VtgVector scale, inverse;
        bool scaling, valid;
    };
    static constexpr uint32_t kKeptMoves = 4;

    static const MatrixMove &MoveFor(const VtgMatrix &instance, bool scaling)
    {
        thread_local MatrixMove kept[kKeptMoves] = {};
        thread_local uint32_t next = 0;
        for (const MatrixMove &k : kept)
            if (k.valid && k.scaling == scaling && SameBits(&k.instance, &instance, 64)) return k;
        MatrixMove &k = kept[next];
        next = (next + 1) % kKeptMoves;
        k.instance = instance, k.scaling = scaling, k.valid = true;
        k.scale = k.inverse = VtgVector{};
        VtgMatrix m = instance;
        if (scaling) {
            float s[3], inv[3];
            for (int i = 0; i < 3; i++) {
                VtgVector &c = m.col[i];
                s[i] = std::sqrt(Dot(c, c));
                inv[i] = s[i] > 0.0f ? 1.0f / s[i] : 0.0f;
                if (s[i] > 0.0f) VtgMath__Vec4Scale(&c, &c, inv[i]);
            }
            k.scale = {s[0], s[1], s[2], 1.0f};
            k.inverse = {inv[0], inv[1], inv[2], 1.0f};
        }
        VtgMath__MtxInverse(&k.local, &m);
        return k;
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

// Child boxes are bytes over 127 of the parent's: the quotient of every byte
// value, signed (offsets) and unsigned (sizes), worked out once.
struct ByteScales {
    float offset[256], size[256];
};
constexpr ByteScales MakeByteScales()
{
    ByteScales t{};
    for (int i = 0; i < 256; i++) t.offset[i] = int8_t(i) / 127.0f, t.size[i] = i / 127.0f;
    return t;
}
constexpr ByteScales kByteScales = MakeByteScales();

// The walk's box test: the common ones inline, any other through its pointer.
struct AnyBox {
    VtgBoxTest test;
    int operator()(const VtgVector &rel, const VtgVector &d, const VtgVector &e) const { return test(&rel, &d, &e); }
};
struct SphereBoxes {
    int operator()(const VtgVector &rel, const VtgVector &, const VtgVector &e) const { return SphereBox(rel, e); }
};
struct RayBoxes {
    int operator()(const VtgVector &rel, const VtgVector &d, const VtgVector &e) const { return RayBox(rel, d, e); }
};

// Inline: every child box of a walk is tested here.
template <class Box>
[[gnu::always_inline]] inline bool BoxPasses(const VtgWalkState *st, Box box, const VtgVector &centre,
                                             const VtgVector &extents)
{
    VtgVector rel = {st->shape[0].x - centre.x, st->shape[0].y - centre.y, st->shape[0].z - centre.z,
                     st->shape[0].w - centre.w};
    return box(rel, st->shape[1], extents) != 0;
}

// The walk below a node whose box passed. Children are tested here, before
// the descent: most fail, and a failed one then costs no call.
template <class Box>
int WalkPassed(VtgWalkState *st, Box box, const VtgCollisionBoxNode *node, const VtgVector *centre,
               const VtgVector *extents, uint32_t depth)
{
    VtgCollisionQuery *q = st->tri.query;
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
        // Child boxes: six bytes relative to the parent's box, each child's
        // centre and extents four lanes at a time (w cleared).
        using namespace vtglanes;
        const V4 parentCentre = Load(*centre), parentExtents = Load(*extents);
        const float *off = kByteScales.offset, *size = kByteScales.size;
        for (uint32_t i = 0; children && i < count; i++) {
            const auto *b = reinterpret_cast<const uint8_t *>(&children[i]) + 2;
            VtgVector c, e;
            Store(&c, parentCentre + parentExtents * V4{off[b[0]], off[b[1]], off[b[2]], 0.0f});
            Store(&e, parentExtents * V4{size[b[3]], size[b[4]], size[b[5]], 0.0f});
            c.w = e.w = 0.0f;
            if (!BoxPasses(st, box, c, e)) continue;
            int r = WalkPassed(st, box, &children[i], &c, &e, depth + 1);
            if (r < 0) return -1;
            total += r;
        }
    }
    return 1 + total;
}

template <class Box>
int Walk(VtgWalkState *st, Box box, const VtgCollisionBoxNode *node, const VtgVector *centre,
         const VtgVector *extents, uint32_t depth)
{
    // Relocation refuses deeper trees; the limit keeps unchecked images finite.
    if (!node || depth > kVtgMaxChunkDepth) return 0;
    if (!BoxPasses(st, box, *centre, *extents)) return 0;
    return WalkPassed(st, box, node, centre, extents, depth);
}

}  // namespace

int VtgCollide__WalkTree(VtgWalkState *st, const VtgCollisionBoxNode *node, const VtgVector *centre,
                         const VtgVector *extents, uint32_t depth)
{
    if (st->box == VtgCollide__SphereBox) return Walk(st, SphereBoxes{}, node, centre, extents, depth);
    if (st->box == VtgCollide__RayBox) return Walk(st, RayBoxes{}, node, centre, extents, depth);
    return Walk(st, AnyBox{st->box}, node, centre, extents, depth);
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
