// Camera set-up: perspective matrices that map the view window onto the clip
// box and the clip box onto the screen, a guard-band frustum for primitives
// that need no clipping (the GE takes screen coordinates 64 .. 4031.9375), a
// culling frustum between the two, side planes and a depth matrix.
#include "vtg/VtgCamera.h"

#include <algorithm>
#include <cstring>

#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgLanes.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// The guard band stops 64 units short of each edge of the 4096-unit drawing space; the upper end
// is 4096 - 64 = 4032 less one sixteenth. Build uses both values for x and y alike, as screen
// corners of the guard matrices and as the far end of the culling blend.
constexpr float kGuardLo = 64.0f;
constexpr float kGuardHi = 4031.9375f;

VtgVector Vec(float x, float y, float z, float w = 0.0f) { return VtgVector{x, y, z, w}; }

// K flips view y and z into the GE's convention.
void MulK(VtgMatrix* out, const VtgMatrix* m, bool kFirst) {
    // K is its own inverse, so putting it on the right of the projection and on the left of the
    // view cancels out in their product. Flipping only one of the two matrices would mirror the
    // picture.
    VtgMatrix k;
    VtgMath__MtxIdentity(&k);
    k.at(1, 1) = -1.0f;
    k.at(2, 2) = -1.0f;
    if (kFirst) VtgMath__MtxMul(out, m, &k);  // m x K: K applied first
    else VtgMath__MtxMul(out, &k, m);
}

void SetRow(VtgMatrix* m, int row, float a, float b, float c, float d) {
    m->at(row, 0) = a;
    m->at(row, 1) = b;
    m->at(row, 2) = c;
    m->at(row, 3) = d;
}

// Clip box slightly inside -1..1 so the rectangle's pixel centres land on its ends.
void ClipBox(const VtgCameraDesc& d, VtgVector* lo, VtgVector* hi) {
    // Both ends of the rectangle are included, so this is one less than the pixel count. A
    // 480-pixel width gives w = 479 and clip ends of -479/481 and 479/481, about 0.996; clip -1
    // and 1 then lie one pixel beyond the first and last pixel.
    const float w = d.scrX1 - d.scrX0, h = d.scrY1 - d.scrY0;
    *lo = Vec(-w / (w + 2.0f), -h / (h + 2.0f), -1.0f);
    *hi = Vec(w / (w + 2.0f), h / (h + 2.0f), 1.0f);
}

uint16_t ToU16(float f) { return static_cast<uint16_t>(VtgGe__FloatToU32(f)); }

using Builder = void (*)(const VtgVector*, const VtgVector*, const VtgVector*, const VtgVector*, const VtgVector*,
                         const VtgVector*, VtgMatrix*, VtgMatrix*);

// Fills one camera record in frame memory, so the pointer must not be kept past the life of that
// memory. The same builder runs three times, for the guard band, the view itself and the culling
// volume between them, each giving a projection and a matching screen matrix. The side planes,
// depth matrix, GE matrices and scissor rectangle follow from the same corrected description.
VtgCamera* Build(VtgContext* ctx, const VtgCameraDesc* in, const VtgMatrix* view, bool perspective) {
    auto* cam = VtgContext__AllocFrameAs<VtgCamera>(ctx, sizeof(VtgCamera) / 16);
    // An orthographic camera never fills its side planes, so they stay zero from here. In the
    // sphere test a non-negative radius then passes every side check, and the answer is 0 or 2 but
    // not 1.
    std::memset(static_cast<void*>(cam), 0, sizeof *cam);
    cam->view = *view;
    // The range fixes work on a copy, leaving the caller's description as it was. They must come
    // before the remapping and the builders, which divide by these spans.
    VtgCameraDesc d = *in;
    VtgCamera__FixScreenRanges(&d);
    if (perspective) VtgCamera__FixWindowRanges(&d);
    const Builder build = perspective ? &VtgCamera__BuildFrustumMatrices : &VtgCamera__BuildOrthoMatrices;

    // g0..g1 and g2..g3 are the view window stretched in x and y until it covers the guard band
    // instead of the screen rectangle. The stretch is linear, so a point lands on the same pixel
    // through the guard matrices as through the normal ones.
    float g0, g1, g2, g3;
    VtgCamera__RemapPair(&g0, &g1, kGuardLo, d.scrX0 + d.offsetX, d.scrX1 + d.offsetX, kGuardHi, d.winX0, d.winX1);
    VtgCamera__RemapPair(&g2, &g3, kGuardLo, d.scrY0 + d.offsetY, d.scrY1 + d.offsetY, kGuardHi, d.winY0, d.winY1);
    VtgVector lo, hi;
    ClipBox(d, &lo, &hi);

    VtgVector a = Vec(g0, g2, d.nearDist), b = Vec(g1, g3, d.farDist);
    VtgVector e = Vec(kGuardLo, kGuardLo, d.depthNear), f = Vec(kGuardHi, kGuardHi, d.depthFar);
    build(&a, &b, &lo, &hi, &e, &f, &cam->guardProj, &cam->guardScreen);
    VtgMath__MtxMul(&cam->guardProjView, &cam->guardProj, view);

    // From here e and f hold the viewport corners rather than the guard band; the culling blend
    // below reads them, so this step has to stay before it.
    a = Vec(d.winX0, d.winY0, d.nearDist);
    b = Vec(d.winX1, d.winY1, d.farDist);
    e = Vec(d.scrX0 + d.offsetX, d.scrY0 + d.offsetY, d.depthNear);
    f = Vec(d.scrX1 + d.offsetX, d.scrY1 + d.offsetY, d.depthFar);
    build(&a, &b, &lo, &hi, &e, &f, &cam->proj, &cam->screen);
    VtgMath__MtxMul(&cam->projView, &cam->proj, view);

    // At 0 the culling volume equals the view, at 1 the guard band. Window and screen corners are
    // blended by the same amount so that they keep matching each other.
    const float t = ctx->cameraBlend;
    const VtgVector ca = Vec(VtgCamera__Lerp(d.winX0, g0, t), VtgCamera__Lerp(d.winY0, g2, t), d.nearDist);
    const VtgVector cb = Vec(VtgCamera__Lerp(d.winX1, g1, t), VtgCamera__Lerp(d.winY1, g3, t), d.farDist);
    const VtgVector ce = Vec(VtgCamera__Lerp(e.x, kGuardLo, t), VtgCamera__Lerp(e.y, kGuardLo, t), d.depthNear);
    const VtgVector cf = Vec(VtgCamera__Lerp(f.x, kGuardHi, t), VtgCamera__Lerp(f.y, kGuardHi, t), d.depthFar);
    build(&ca, &cb, &lo, &hi, &ce, &cf, &cam->cullProj, &cam->cullScreen);
    VtgMath__MtxMul(&cam->cullProjView, &cam->cullProj, view);
    VtgMath__MtxMul(&cam->cullScreenFromWorld, &cam->cullScreen, &cam->cullProjView);

    if (perspective) {
        const float n = d.nearDist;
        VtgVector p0 = Vec(d.winX0, d.winY0, n), p1 = Vec(d.winX0, d.winY1, n);
        VtgVector p2 = Vec(d.winX1, d.winY0, n), p3 = Vec(d.winX1, d.winY1, n);
        VtgCamera__BuildSidePlanes(&cam->sidePlanes, view, &p0, &p1, &p2, &p3);
        // The corner order must be the same as for the view planes above (x0y0, x0y1, x1y0, x1y1),
        // because the plane builder relies on it for the sign of the normals.
        p0 = Vec(g0, g2, n), p1 = Vec(g0, g3, n), p2 = Vec(g1, g2, n), p3 = Vec(g1, g3, n);
        VtgCamera__BuildSidePlanes(&cam->guardSidePlanes, view, &p0, &p1, &p2, &p3);
    }

    VtgMatrix depth;
    VtgMath__MtxZero(&depth);
    const float range = d.farDist - d.nearDist;
    // Each row turns view z into one value. With near 1, far 5 and z = 2 they give 1 past the near
    // plane, 3 before the far plane, a normalised depth of 0.25, and a constant 1.
    SetRow(&depth, 0, 0, 0, 1.0f, -d.nearDist);
    SetRow(&depth, 1, 0, 0, -1.0f, d.farDist);
    SetRow(&depth, 2, 0, 0, 1.0f / range, -d.nearDist / range);
    SetRow(&depth, 3, 0, 0, 0, 1.0f);
    VtgMath__MtxMul(&cam->depth, &depth, view);

    // The GE multiplies its projection by its view: with view' = K x view and
    // projection' = projection x K it draws with projection x view, the same
    // product the culling and the software clipper use.
    MulK(&cam->geView, view, /*kFirst=*/false);
    MulK(&cam->geProj, &cam->proj, /*kFirst=*/true);

    cam->rect[0] = ToU16(d.scrX0);
    cam->rect[1] = ToU16(d.scrY0);
    // The extra pixel makes up for both ends being included: 0 to 479 is 480 pixels wide.
    cam->rect[2] = ToU16(d.scrX1 - d.scrX0 + 1.0f);
    cam->rect[3] = ToU16(d.scrY1 - d.scrY0 + 1.0f);
    cam->depthNear = d.depthNear;
    cam->depthFar = d.depthFar;
    // The third column of the inverse view is the camera's z axis in world space, so the inverse
    // must exist before the direction is taken from it. Billboards read the first three columns as
    // well.
    VtgMath__MtxInverse(&cam->invView, view);
    VtgVector axis;
    VtgMath__Vec3Normalize(&axis, &cam->invView.col[2]);
    cam->back = Vec(-axis.x, -axis.y, -axis.z);
    return cam;
}

}  // namespace

float VtgCamera__Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Carries p and q through the line that takes x0 to from and x1 to to; values outside x0..x1 are
// extrapolated. With x0 = 100, x1 = 200, from = -1 and to = 1, p = 50 gives (-50 - 150) / 100 = -2
// and q = 250 gives 2. x0 and x1 must differ.
void VtgCamera__RemapPair(float* outA, float* outB, float p, float x0, float x1, float q, float from, float to) {
    const float span = x1 - x0;
    *outA = ((p - x0) * to + (x1 - p) * from) / span;
    *outB = ((q - x0) * to + (x1 - q) * from) / span;
}

// Scale and translation that take corner a to lo and corner b to hi on each axis separately. For a
// = 0, b = 10, lo = -1, hi = 1 the scale is 0.2 and the offset -1, so 5 lands on 0. The corners
// must differ on every axis, since their difference is the divisor.
void VtgCamera__BuildBoxMatrix(const VtgVector* a, const VtgVector* b, const VtgVector* lo, const VtgVector* hi,
                               VtgMatrix* out) {
    VtgMath__MtxIdentity(out);
    const float s[3] = {(hi->x - lo->x) / (b->x - a->x), (hi->y - lo->y) / (b->y - a->y),
                        (hi->z - lo->z) / (b->z - a->z)};
    const float av[3] = {a->x, a->y, a->z}, lov[3] = {lo->x, lo->y, lo->z};
    for (int i = 0; i < 3; ++i) {
        out->at(i, i) = s[i];
        out->at(i, 3) = lov[i] - av[i] * s[i];
    }
}

// Here a is the window's low corner at the near distance and b its high corner, with the far
// distance in z. Either output may be null and is then skipped.
void VtgCamera__BuildFrustumMatrices(const VtgVector* a, const VtgVector* b, const VtgVector* lo,
                                     const VtgVector* hi, const VtgVector* e, const VtgVector* f, VtgMatrix* proj,
                                     VtgMatrix* screen) {
    if (proj) {
        VtgMath__MtxZero(proj);
        proj->at(0, 0) = a->z * (lo->x - hi->x) / (a->x - b->x);
        proj->at(0, 2) = (a->x * hi->x - b->x * lo->x) / (a->x - b->x);
        proj->at(1, 1) = a->z * (lo->y - hi->y) / (a->y - b->y);
        proj->at(1, 2) = (a->y * hi->y - b->y * lo->y) / (a->y - b->y);
        // With near 1, far 3 and clip depths -1..1 this row is 2z - 3. Divided by w = z it gives
        // -1 at z = 1 and 1 at z = 3.
        proj->at(2, 2) = (a->z * lo->z - b->z * hi->z) / (a->z - b->z);
        proj->at(2, 3) = a->z * b->z * (hi->z - lo->z) / (a->z - b->z);
        // Clip w is the view-space z, so visible points have positive z and the division by w
        // makes the perspective.
        proj->at(3, 2) = 1.0f;
    }
    if (screen) {
        // Depths pulled in by 1/4096 of their span so the ends stay inside the range.
        const float pull = (e->z - f->z) / 4096.0f;
        // The pull carries the sign of the span, so both ends move inward whichever is larger:
        // 4096 and 0 become 4095 and 1, while 0 and 4096 become 1 and 4095.
        const VtgVector e2 = Vec(e->x, e->y, e->z - pull), f2 = Vec(f->x, f->y, f->z + pull);
        VtgCamera__BuildBoxMatrix(lo, hi, &e2, &f2, screen);
    }
}

void VtgCamera__BuildOrthoMatrices(const VtgVector* a, const VtgVector* b, const VtgVector* lo,
                                   const VtgVector* hi, const VtgVector* e, const VtgVector* f, VtgMatrix* proj,
                                   VtgMatrix* screen) {
    // A parallel projection is a plain box-to-box mapping that leaves w at 1. The screen half is
    // the same as for perspective, so it is borrowed by passing a null projection.
    if (proj) VtgCamera__BuildBoxMatrix(a, b, lo, hi, proj);
    VtgCamera__BuildFrustumMatrices(a, b, lo, hi, e, f, nullptr, screen);
}

void VtgCamera__BuildSidePlanes(VtgMatrix* out, const VtgMatrix* view, const VtgVector* p0, const VtgVector* p1,
                                const VtgVector* p2, const VtgVector* p3) {
    // The pairs go round the window's edge in one direction, which makes each cross product point
    // inward. For corners (-1,-1,1) and (1,-1,1) it is (0,2,2), positive for the point (0,0,1) in
    // the middle of the view. Swapping a pair would turn its plane inside out.
    const VtgVector* pairs[4][2] = {{p0, p2}, {p2, p3}, {p3, p1}, {p1, p0}};
    VtgMatrix n;
    VtgMath__MtxZero(&n);
    for (int i = 0; i < 4; ++i) {
        VtgVector c;
        VtgMath__Vec3Cross(&c, pairs[i][0], pairs[i][1]);
        VtgMath__Vec3Normalize(&c, &c);
        // The planes pass through the eye, the origin of view space, so their constant term is
        // zero. Multiplying by the view afterwards lets them take world-space points directly.
        SetRow(&n, i, c.x, c.y, c.z, 0.0f);
    }
    VtgMath__MtxMul(out, &n, view);
}

void VtgCamera__FixScreenRanges(VtgCameraDesc* d) {
    for (auto [from, to] : {std::pair{&d->scrX0, &d->scrX1}, std::pair{&d->scrY0, &d->scrY1}}) {
        // A span below half a pixel, or a reversed one, becomes half a pixel around its middle:
        // 10..10 turns into 9.75..10.25, and 12..10 into 10.75..11.25.
        if (*to < *from + 0.5f) {
            const float c = (*from + *to) * 0.5f;
            *from = c - 0.25f;
            *to = c + 0.25f;
        }
    }
}

void VtgCamera__FixWindowRanges(VtgCameraDesc* d) {
    // The smallest window size grows with the near distance; at near 1 an empty window 2..2
    // becomes 1.99995..2.00005. The near distance must be positive for this to leave any width.
    const float e = d->nearDist * 0.0001f;
    for (auto [from, to] : {std::pair{&d->winX0, &d->winX1}, std::pair{&d->winY0, &d->winY1}}) {
        if (*to < *from + e) {
            const float c = (*from + *to) * 0.5f;
            *from = c - e * 0.5f;
            *to = c + e * 0.5f;
        }
    }
}

VtgCamera* VtgCamera__Create(VtgContext* ctx, const VtgCameraDesc* desc, const VtgMatrix* view) {
    return Build(ctx, desc, view, /*perspective=*/true);
}

// The window ranges are not widened for this kind of camera, so the caller must give a window with
// real width and height.
VtgCamera* VtgCamera__CreateOrtho(VtgContext* ctx, const VtgCameraDesc* desc, const VtgMatrix* view) {
    return Build(ctx, desc, view, /*perspective=*/false);
}

const VtgMatrix* VtgCamera__GetViewMatrix(const VtgCamera* cam) { return &cam->view; }
const VtgMatrix* VtgCamera__GetProjMatrix(const VtgCamera* cam) { return &cam->proj; }
const VtgMatrix* VtgCamera__GetScreenMatrix(const VtgCamera* cam) { return &cam->screen; }
const VtgMatrix* VtgCamera__GetInverseViewMatrix(const VtgCamera* cam) { return &cam->invView; }

namespace {

// The eight corners m x (+-1, +-1, +-1, 1), corner k taking +1 on axis a where
// bit a of k is set, each summed in VtgMath__MtxApplyVec4's order. The
// partial sums of the first two columns are shared: same operations, same
// bits, fewer of them.
void BoxCorners(vtglanes::V4 out[8], const VtgMatrix& m) {
    using namespace vtglanes;
    V4 c[4];
    LoadColumns(c, m);
    const V4 plus = Splat(1.0f), minus = Splat(-1.0f);
    const V4 x[2] = {c[0] * minus, c[0] * plus}, y[2] = {c[1] * minus, c[1] * plus};
    const V4 z[2] = {c[2] * minus, c[2] * plus}, w = c[3] * plus;
    const V4 xy[4] = {x[0] + y[0], x[1] + y[0], x[0] + y[1], x[1] + y[1]};
#pragma GCC unroll 8
    // The low two bits of k choose the x and y signs and bit 2 the z sign. For k = 5 that is xy[1]
    // + z[1], the corner (+1, -1, +1).
    for (int k = 0; k < 8; ++k) out[k] = xy[k & 3] + z[k >> 2 & 1] + w;
}

}  // namespace

uint32_t VtgCamera__TestBox(const VtgCamera* cam, const VtgMatrix* box) {
    VtgMatrix m;
    vtglanes::V4 corners[8];
    VtgMath__MtxMul(&m, &cam->projView, box);
    BoxCorners(corners, m);
    // Each bit stands for one clip plane and survives only while every corner so far lies outside
    // that plane. A bit left at the end means the whole box is beyond one plane. A box near a
    // frustum corner can be outside without that, and then counts as visible.
    uint32_t code = 0x3F;
    for (int i = 0; i < 8 && code != 0; ++i) {
        const vtglanes::V4& c = corners[i];
        code &= (c[0] > c[3] ? 1u : 0u) | (c[0] < -c[3] ? 2u : 0u) | (c[1] > c[3] ? 4u : 0u) |
                (c[1] < -c[3] ? 8u : 0u) | (c[2] > c[3] ? 16u : 0u) | (c[2] < -c[3] ? 32u : 0u);
    }
    if (code != 0) return 0;
    VtgMath__MtxMul(&m, &cam->guardProjView, box);
    // One corner outside the guard volume is enough for the answer 2; only a box wholly within it
    // gives 1.
    BoxCorners(corners, m);
    for (const vtglanes::V4& c : corners)
        if (std::abs(c[0]) > c[3] || std::abs(c[1]) > c[3] || std::abs(c[2]) > c[3]) return 2;
    return 1;
}

uint32_t VtgCamera__TestBoneBoxes(const VtgCamera* cam, const uint16_t* boneToNode, uint32_t boneCount,
                                  const VtgMatrix* boxes, const VtgMatrix* base, const VtgMatrix* nodes,
                                  uint32_t nodeCount) {
    float lo[3] = {}, hi[3] = {};
    vtglanes::V4 lanesLo{}, lanesHi{};
    bool any = false;
    for (uint32_t i = 0; i < boneCount; ++i) {
        // Skipping a bone does not shift the others, since boxes is indexed by bone and nodes by
        // the mapped number.
        if (boneToNode[i] >= nodeCount) continue;
        VtgMatrix b;
        VtgMath__MtxMul(&b, &nodes[boneToNode[i]], &boxes[i]);
        if (!any) {
            // The bounds start from the first usable bone's centre; starting from zero would pull
            // the origin into the box.
            lanesLo = lanesHi = vtglanes::Load(b.col[3]);
            any = true;
        }
        // Rounding is monotonic, so the least and greatest of the eight
        // corner sums are c3 - s and c3 + s, s = |c0| + |c1| + |c2| in the
        // corners' order: the same values (only a zero's sign may differ,
        // which no test of the bound sees). Any infinity or NaN can make some
        // corners NaN and not others: those bones take the corners one by one.
        using namespace vtglanes;
        V4 c[4];
        LoadColumns(c, b);
        const V4 s = (Abs(c[0]) + Abs(c[1])) + Abs(c[2]);
        // A finite number minus itself is 0, while infinity or NaN gives NaN, which compares
        // unequal. Only x, y and z are checked below, as w plays no part in the bounds.
        const I4 finite = ((s - s) + (c[3] - c[3])) == Splat(0.0f);
        if (finite[0] & finite[1] & finite[2]) {
            lanesLo = Min(lanesLo, c[3] - s), lanesHi = Max(lanesHi, c[3] + s);
            continue;
        }
        V4 corners[8];
        BoxCorners(corners, b);
        for (const V4& v : corners) lanesLo = Min(lanesLo, v), lanesHi = Max(lanesHi, v);
    }
    if (!any) return 0;
    for (int j = 0; j < 3; ++j) lo[j] = lanesLo[j], hi[j] = lanesHi[j];
    VtgMatrix box;
    VtgMath__MtxIdentity(&box);
    for (int j = 0; j < 3; ++j) {
        // Half the size goes on the diagonal and the centre into the translation, the form the box
        // test expects. Bounds of 0.5 and 3.5 give 1.5 and 2, so -1 maps to 0.5 and 1 to 3.5.
        box.at(j, j) = (hi[j] - lo[j]) * 0.5f;
        box.at(j, 3) = (hi[j] + lo[j]) * 0.5f;
    }
    VtgMatrix world;
    // The bounds were gathered before base is applied, so the enclosing box is aligned to the axes
    // of that space and turns with base.
    VtgMath__MtxMul(&world, base, &box);
    return VtgCamera__TestBox(cam, &world);
}

// Compares signed distances of the centre with the radius: 0 when the sphere is fully behind a
// plane, 1 when it is fully inside the guard planes and the depth range, 2 otherwise. With radius
// 2 a distance of -1.5 still counts as touching, -2.5 does not.
uint32_t VtgCamera__TestSphere(const VtgCamera* cam, const VtgVector* centre, float* depthOut, float radius) {
    const VtgVector p = Vec(centre->x, centre->y, centre->z, 1.0f);
    VtgVector side, guard, depth;
    VtgMath__MtxApplyVec4(&side, &cam->sidePlanes, &p);
    const float s[4] = {side.x, side.y, side.z, side.w};
    for (float v : s)
        if (v < -radius) return 0;
    VtgMath__MtxApplyVec4(&depth, &cam->depth, &p);
    if (depth.x < -radius || depth.y < -radius) return 0;
    // Written only for spheres that were not rejected; after a 0 the caller's value is unchanged.
    // It is the centre's normalised depth, not that of the nearest point.
    if (depthOut) *depthOut = depth.z;
    VtgMath__MtxApplyVec4(&guard, &cam->guardSidePlanes, &p);
    const float g[4] = {guard.x, guard.y, guard.z, guard.w};
    const bool inside = depth.x > radius && depth.y > radius &&
                        std::all_of(g, g + 4, [radius](float v) { return v > radius; });
    return inside ? 1 : 2;
}

// Evaluates just the third row of the depth matrix. That matrix already includes the view, so the
// point is given in world space; its w is ignored and taken as 1. Points before the near or past
// the far distance give results outside 0..1.
float VtgCamera__GetDepth(const VtgCamera* cam, const VtgVector* point) {
    const VtgMatrix& m = cam->depth;
    return m.at(2, 0) * point->x + m.at(2, 1) * point->y + m.at(2, 2) * point->z + m.at(2, 3);
}

uint32_t* VtgCamera__EmitState(uint32_t* w, VtgPacket* packet) {
    const VtgCamera* cam = packet->camera.get();
    // Without a camera nothing is written, and the state set earlier in the list stays in force.
    if (!cam) return w;
    w = VtgGe__LoadMatrix(w, 1, &cam->geView);
    w = VtgGe__LoadMatrix(w, 0, &cam->geProj);
    // The screen matrix holds only a scale and a translation, so its diagonal and last column
    // describe the viewport completely.
    const VtgMatrix& s = cam->screen;
    *w++ = VtgGe__CmdF(0x42, s.at(0, 0));
    *w++ = VtgGe__CmdF(0x43, s.at(1, 1));
    *w++ = VtgGe__CmdF(0x44, s.at(2, 2));
    *w++ = VtgGe__CmdF(0x45, s.at(0, 3));
    *w++ = VtgGe__CmdF(0x46, s.at(1, 3));
    *w++ = VtgGe__CmdF(0x47, s.at(2, 3));
    *w++ = VtgGe__Cmd(0xD6, VtgGe__FloatToU32(cam->depthFar) & 0xFFFF);
    *w++ = VtgGe__Cmd(0xD7, VtgGe__FloatToU32(cam->depthNear) & 0xFFFF);
    VtgGe__SetScissorRect(w, cam->rect[0], cam->rect[1], cam->rect[2], cam->rect[3]);
    return VtgGe__EnableScissor(w, 1);
}
