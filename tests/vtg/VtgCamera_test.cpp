// Camera set-up: the screen mapping of the usual description, range fixes,
// visibility tests, depth, and the state the GE draws with.
#include "vtg/VtgCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "VtgTestFrame.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// Checks a camera from its description to the words the GE receives. Each test but the range test
// builds a CameraFrame, which begins a frame, looks along +z from the origin and creates the
// camera from kUsual. The expected values come from three sources: plain arithmetic on kUsual, a
// scalar rewrite of the bone box bound, and GeView, which decodes the emitted words and projects
// points with them. Box and sphere tests answer 0 for out of view, 1 for visible and 2 for
// reaching past the guard band.
const VtgCameraDesc kUsual{5.0f,   65536.0f, -2.256f, 2.256f, -1.36f, 1.36f, 65535.0f,
                           1.0f,   0.0f,     479.0f,  0.0f,   271.0f, 1808.0f, 1912.0f};

struct CameraFrame {
    VtgContext* ctx = NewTestContext();
    VtgMatrix view;
    VtgCamera* cam;
    // The game's convention: y grows downward, the eye looks along +z.
    explicit CameraFrame(const VtgCameraDesc& d = kUsual) {
        // The frame is begun before anything is made in the context, and the view is filled in
        // before the camera is created from it.
        VtgContext__BeginFrame(ctx);
        const VtgVector eye{0, 0, 0, 1}, dir{0, 0, 1, 0}, up{0, 1, 0, 0};
        VtgMath__MtxLookDir(&view, &eye, &dir, &up);
        cam = VtgCamera__Create(ctx, &d, &view);
    }
};

// Does not divide by w; callers that want a screen position from a projected point do so
// themselves.
VtgVector Apply(const VtgMatrix& m, VtgVector v) {
    VtgVector out;
    VtgMath__MtxApplyVec4(&out, &m, &v);
    return out;
}

// A box is the matrix that takes the cube from -1 to 1 onto it: half sizes on the diagonal, the
// centre in the last column. Box(0, 0, 200, 5) spans 195 to 205 in depth.
VtgMatrix Box(float cx, float cy, float cz, float half) {
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    for (int i = 0; i < 3; ++i) m.at(i, i) = half;
    m.col[3] = VtgVector{cx, cy, cz, 1.0f};
    return m;
}

TEST(VtgCamera, UsualScreenMapping) {
    CameraFrame f;
    const VtgMatrix* s = VtgCamera__GetScreenMatrix(f.cam);
    // The two x values map to the first and last pixel, 1808 and 1808 + 479, so -1 and 1
    // themselves fall one pixel outside, at 1807 and 2288.
    EXPECT_FLOAT_EQ(Apply(*s, {-479.0f / 481.0f, 0, 0, 1}).x, 1808.0f);
    EXPECT_FLOAT_EQ(Apply(*s, {479.0f / 481.0f, 0, 0, 1}).x, 2287.0f);
    // The nearest depth stops 1/4096 of the range short of 65535, at about 65519.
    EXPECT_FLOAT_EQ(Apply(*s, {0, 0, -1.0f, 1}).z, 65535.0f - 65534.0f / 4096.0f);
    // The description names the first and last pixel, so the sizes are 479 - 0 + 1 and 271 - 0 +
    // 1.
    EXPECT_EQ(f.cam->rect[2], 480u);
    EXPECT_EQ(f.cam->rect[3], 272u);
}

TEST(VtgCamera, DegenerateRangesAreWidened) {
    VtgCameraDesc d = kUsual;
    // An empty range would leave the mapping a width of zero to divide by. It is opened by a
    // quarter pixel on either side of its value.
    d.scrX0 = d.scrX1 = 100.0f;
    VtgCamera__FixScreenRanges(&d);
    EXPECT_FLOAT_EQ(d.scrX0, 99.75f);
    EXPECT_FLOAT_EQ(d.scrX1, 100.25f);
    d.winY0 = d.winY1 = 1.0f;
    VtgCamera__FixWindowRanges(&d);
    // The window's least width is scaled by the near distance of 5, which makes 0.0005 here.
    EXPECT_NEAR(d.winY1 - d.winY0, 5.0f * 0.0001f, 1e-7f);
}

TEST(VtgCamera, BoxTests) {
    CameraFrame f;
    const struct { const char* name; VtgMatrix box; uint32_t expected; } cases[] = {
        {"behind", Box(0, 0, -200, 10), 0},
        {"middle", Box(0, 0, 200, 5), 1},
        {"past the guard band", Box(0, 0, 200, 500), 2},
        {"far to the side", Box(5000, 0, 200, 5), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VtgCamera__TestBox(f.cam, &c.box), c.expected) << c.name;

    const uint16_t bones[] = {0, 7};  // node 7 is past the end: ignored
    const VtgMatrix boxes[] = {Box(0, 0, 0, 1), Box(0, 0, 0, 1)};
    const VtgMatrix nodes[] = {Box(0, 0, 200, 1)};
    VtgMatrix base;
    VtgMath__MtxIdentity(&base);
    EXPECT_EQ(VtgCamera__TestBoneBoxes(f.cam, bones, 2, boxes, &base, nodes, 1), 1u);
    // Starting at the second bone leaves only the ignored one, and a figure without a usable bone
    // counts as out of view.
    EXPECT_EQ(VtgCamera__TestBoneBoxes(f.cam, bones + 1, 1, boxes, &base, nodes, 1), 0u);
}

// The bone boxes' bound as plain scalar code finds it: each corner summed in
// VtgMath__MtxApplyVec4's order, std::min and std::max keeping the old bound
// on NaN; the bound then tested as one box.
uint32_t ScalarBoneBoxes(const VtgCamera* cam, const uint16_t* boneToNode, uint32_t boneCount,
                         const VtgMatrix* boxes, const VtgMatrix* base, const VtgMatrix* nodes, uint32_t nodeCount) {
    float lo[3] = {}, hi[3] = {};
    bool any = false;
    for (uint32_t i = 0; i < boneCount; ++i) {
        if (boneToNode[i] >= nodeCount) continue;
        VtgMatrix b;
        // The box is placed within its bone first and the node's matrix carries it from there;
        // swapping the factors would turn and scale the offsets wrongly.
        VtgMath__MtxMul(&b, &nodes[boneToNode[i]], &boxes[i]);
        if (!any) {
            // The bound starts at the first usable box's centre. If that is NaN on an axis, no
            // comparison with it succeeds and the axis stays NaN, whereas NaN from a later bone is
            // passed over.
            for (int j = 0; j < 3; ++j) lo[j] = hi[j] = b.at(j, 3);
            any = true;
        }
        for (int k = 0; k < 8; ++k) {
            // The bits of k choose the signs, so k = 5 is the corner (1, -1, 1) and the eight
            // values cover every corner.
            const float p[4] = {k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f, 1.0f};
            for (int j = 0; j < 3; ++j) {
                const float v = b.at(j, 0) * p[0] + b.at(j, 1) * p[1] + b.at(j, 2) * p[2] + b.at(j, 3) * p[3];
                // The old bound has to be the first argument: std::min and std::max return that
                // one when a comparison with NaN fails.
                lo[j] = std::min(lo[j], v);
                hi[j] = std::max(hi[j], v);
            }
        }
    }
    if (!any) return 0;
    VtgMatrix box;
    VtgMath__MtxIdentity(&box);
    for (int j = 0; j < 3; ++j) {
        // Turns the bound back into a box matrix: from -1 to 5 gives a half size of 3 and a centre
        // of 2.
        box.at(j, j) = (hi[j] - lo[j]) * 0.5f;
        box.at(j, 3) = (hi[j] + lo[j]) * 0.5f;
    }
    VtgMatrix world;
    // The base moves the finished bound, not the single bones, so a turning base turns the whole
    // box with it.
    VtgMath__MtxMul(&world, base, &box);
    return VtgCamera__TestBox(cam, &world);
}

TEST(VtgCamera, BoneBoxesBoundTheCornersAsScalarCodeDoes) {
    CameraFrame f;
    const float nan = NAN;
    VtgMatrix turned = Box(0, 0, 0, 1);
    VtgMath__MtxRotateY(&turned, &turned, 0.7f);
    VtgMath__MtxRotateX(&turned, &turned, -0.3f);
    const float inf = INFINITY;
    // Infinities of both signs in one row: some corners are NaN, others not.
    VtgMatrix split = Box(0, 0, 200, 1);
    split.at(0, 0) = inf, split.at(0, 1) = -inf;
    // Flat in x, its one x exactly on the left plane at depth 400.
    VtgMatrix flat = Box(-400.0f * 2.256f / 5.0f, 0, 400, 1);
    flat.at(0, 0) = 0.0f;
    // Long along one axis from outside the view, in only by that extent.
    VtgMatrix reachX = Box(-600, 0, 400, 1), reachY = Box(0, -600, 400, 1), reachZ = Box(0, 0, -200, 1);
    reachX.at(0, 0) = 500.0f, reachY.at(1, 1) = 500.0f, reachZ.at(2, 2) = 300.0f;
    // Nodes: 0..2 a figure in view, 3 NaN, 4 beside the left plane, 5 far
    // beyond the guard band, 6 turned near the edge of the view, 7 far to the
    // side, 8 an infinite translation, 9 infinities in a column, 10 a point
    // (every column zero, corners signed zeros apart), 11 flat on the plane,
    // 12..14 reaching in along x, y and z.
    const VtgMatrix nodes[] = {Box(0, 0, 200, 1),   Box(3, -2, 210, 1),      Box(-4, 5, 190, 1),
                               Box(nan, 0, 200, 1), Box(-452.0f, 0, 400, 1), Box(0, 0, 200, 4000),
                               turned,              Box(5000, 0, 200, 1),    Box(inf, 0, 200, 1),
                               split,               Box(0, 0, 200, 0),       flat,
                               reachX,              reachY,                  reachZ};
    const uint32_t nodeCount = uint32_t(std::size(nodes));
    VtgMatrix offset = Box(0.5f, 1.5f, -0.25f, 1);
    offset.col[3].x = 1.0f / 3.0f;
    const VtgMatrix boxes[] = {Box(0, 0, 0, 2), offset, Box(0, 0, 0, 0.75f), Box(0, 0, 0, 3)};
    VtgMatrix base;
    VtgMath__MtxIdentity(&base);
    VtgMatrix moved = base;
    moved.col[3] = {200.0f, 0, 0, 1};
    const struct {
        const char* name;
        uint16_t bones[4];
        const VtgMatrix* base;
    } cases[] = {
        {"figure in view", {0, 1, 2, 0}, &base},
        {"figure moved aside", {0, 1, 2, 0}, &moved},
        {"NaN bone first", {3, 0, 1, 2}, &base},
        {"NaN bone later", {0, 3, 1, 2}, &base},
        {"NaN bone first, the rest out of view", {3, 7, 7, 7}, &base},
        {"NaN bone later, the rest out of view", {7, 3, 7, 7}, &base},
        {"beside the side plane", {4, 4, 4, 4}, &base},
        {"one bone past the guard band", {0, 5, 1, 2}, &base},
        {"turned bone", {6, 0, 6, 1}, &base},
        {"bones past the node count", {15, 0, 15, 40}, &base},
        {"reaching in along x", {12, 12, 12, 12}, &base},
        {"reaching in along y", {13, 13, 13, 13}, &base},
        {"reaching in along z", {14, 14, 14, 14}, &base},
        {"infinite bone first", {8, 0, 1, 2}, &base},
        {"infinite bone later, the rest out of view", {7, 8, 7, 7}, &base},
        {"NaN corners beside finite ones", {9, 0, 9, 1}, &base},
        {"NaN corners, the rest out of view", {7, 9, 7, 7}, &base},
        {"a point bone", {10, 10, 0, 10}, &base},
        {"flat on the side plane", {11, 11, 11, 11}, &base},
        {"flat bone and a point", {11, 10, 11, 10}, &base},
    };
    for (const auto& c : cases) {
        for (uint32_t count = 1; count <= 4; ++count)
            EXPECT_EQ(VtgCamera__TestBoneBoxes(f.cam, c.bones, count, boxes, c.base, nodes, nodeCount),
                      ScalarBoneBoxes(f.cam, c.bones, count, boxes, c.base, nodes, nodeCount))
                << c.name << ", " << count << " bones";
    }
    // The reaching bones are seen, and only through their long extent.
    const uint16_t reaching[] = {12, 13, 14};
    for (const uint16_t& bone : reaching)
        EXPECT_NE(ScalarBoneBoxes(f.cam, &bone, 1, boxes, &base, nodes, nodeCount), 0u) << bone;
}

TEST(VtgCamera, SphereAndDepth) {
    CameraFrame f;
    const VtgVector nearPoint{0, 0, 5.0f, 1}, farPoint{0, 0, 65536.0f, 1};
    // Depth runs linearly from 0 at the near distance to 1 at the far one, so z = 100 gives (100 -
    // 5) / (65536 - 5).
    EXPECT_FLOAT_EQ(VtgCamera__GetDepth(f.cam, &nearPoint), 0.0f);
    EXPECT_FLOAT_EQ(VtgCamera__GetDepth(f.cam, &farPoint), 1.0f);
    const VtgVector mid{0, 0, 100, 1}, behind{0, 0, -100, 1}, edge{45.0f, 0, 100, 1}, outside{400.0f, 0, 100, 1};
    float depth = -1.0f;
    EXPECT_EQ(VtgCamera__TestSphere(f.cam, &mid, &depth, 1.0f), 1u);
    EXPECT_NEAR(depth, 95.0f / 65531.0f, 1e-6f);
    // The depth result is optional, and null leaves it out.
    EXPECT_EQ(VtgCamera__TestSphere(f.cam, &behind, nullptr, 1.0f), 0u);
    // Crossing the view's edge stays well inside the guard band: no clipping.
    EXPECT_EQ(VtgCamera__TestSphere(f.cam, &edge, nullptr, 10.0f), 1u);
    EXPECT_EQ(VtgCamera__TestSphere(f.cam, &outside, nullptr, 10.0f), 0u);
    // A radius of 500 goes past the guard band on the sides and reaches behind the eye.
    EXPECT_EQ(VtgCamera__TestSphere(f.cam, &mid, nullptr, 500.0f), 2u);
}

// A GE word keeps its command in the top 8 bits and the upper 24 bits of a float below. The shift
// drops the command and zeroes the lost low bits: 0x3F8000 becomes 0x3F800000, which is 1.0.
float WordFloat(uint32_t w) { return std::bit_cast<float>(w << 8); }

// Decodes the camera state as the GE would and projects points with it.
struct GeView {
    VtgMatrix view, proj;
    float scale[3], offset[3];
    explicit GeView(const uint32_t* w) {
        VtgMath__MtxIdentity(&view);
        // The view is sent as 12 values without its bottom row, so places 3, 7, 11 and 15 are
        // skipped and keep the identity's 0, 0, 0, 1.
        static constexpr int kOrder[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
        EXPECT_EQ(w[0], 0x3C000000u);
        for (int i = 0; i < 12; ++i) view.data()[kOrder[i]] = WordFloat(w[1 + i]);
        EXPECT_EQ(w[13], 0x3E000000u);
        for (int i = 0; i < 16; ++i) proj.data()[i] = WordFloat(w[14 + i]);
        for (int i = 0; i < 3; ++i) {
            scale[i] = WordFloat(w[30 + i]);
            offset[i] = WordFloat(w[33 + i]);
        }
    }
    // Returns the w from before the division, not 1, so that a caller can tell a point in front of
    // the eye from one behind it.
    VtgVector Screen(VtgVector p) const {
        const VtgVector c = Apply(proj, Apply(view, p));
        return {scale[0] * c.x / c.w + offset[0], scale[1] * c.y / c.w + offset[1], scale[2] * c.z / c.w + offset[2],
                c.w};
    }
};

TEST(VtgCamera, GeDrawsWithProjectionTimesView) {
    CameraFrame f;
    VtgPacket* packet = VtgPacket__Create(f.ctx, 0.0f);
    VtgPacket__SetCamera(packet, f.cam);
    uint32_t* buf = TestGuest<uint32_t>(0);
    uint32_t* end = VtgCamera__EmitState(buf, packet);
    // Header and 12 view values, header and 16 projection values, three scales and three offsets,
    // then the four words at 36 to 39. GeView reads fixed places, so a wrong length ends the test
    // here.
    ASSERT_EQ(end - buf, 13 + 17 + 6 + 2 + 2);
    EXPECT_EQ(buf[36], 0xD6000001u);
    EXPECT_EQ(buf[37], 0xD700FFFFu);
    EXPECT_EQ(buf[38], 0xD4000000u);
    // 271 x 1024 + 479 is 0x43DDF: the last row above ten bits of the last column.
    EXPECT_EQ(buf[39], 0xD5043DDFu);
    const GeView ge(buf);

    // A triangle in front of the eye: apex up (smaller y in this world), a long
    // leg to the right (+x).
    const VtgVector apex{0, -10, 100, 1}, left{-10, 10, 100, 1}, right{30, 10, 100, 1};
    VtgMatrix lib;
    // The library's own way to the screen, as a check on the decoded one; its result still needs
    // dividing by w.
    VtgMath__MtxMul(&lib, VtgCamera__GetScreenMatrix(f.cam), &f.cam->projView);
    for (const VtgVector& p : {apex, left, right}) {
        const VtgVector s = ge.Screen(p);
        const VtgVector q = Apply(lib, p);
        EXPECT_GT(s.w, 0.0f);  // in front: not clipped away
        // The tolerance covers the 8 low bits that each float loses in its word.
        EXPECT_NEAR(s.x, q.x / q.w, 0.01f);
        EXPECT_NEAR(s.y, q.y / q.w, 0.01f);
        EXPECT_GE(s.x, 1808.0f);
        EXPECT_LE(s.x, 2287.0f);
        EXPECT_GE(s.z, 1.0f);
        EXPECT_LE(s.z, 65535.0f);
    }
    const VtgVector a = ge.Screen(apex), l = ge.Screen(left), r = ge.Screen(right);
    EXPECT_LT(a.y, l.y);  // upright
    EXPECT_LT(l.x, a.x);  // not mirrored
    EXPECT_LT(a.x, r.x);
    EXPECT_GT(ge.Screen({0, 0, 50, 1}).z, ge.Screen({0, 0, 500, 1}).z);  // nearer is deeper, as the depth test wants
}

}  // namespace
