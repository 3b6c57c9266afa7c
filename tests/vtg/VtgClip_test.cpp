// Vertex layouts and decoding, the routing of the clipping draw call, the
// words of clipped lists and strips, and clipped strips drawn by the engine.
#include "vtg/VtgClip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/ge/GeTestKit.h"
#include "vtg/VtgGe.h"

namespace {

using namespace getest;

struct FloatVertex {  // 0x180
    float x, y, z;
};

// Clip matrix that keeps x, y and depth as they are with w = 1, so z < -1 is
// behind the near side and |x| > 1 off the side.
VtgMatrix IdentityClip() {
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    return m;
}

struct Words {
    std::vector<uint32_t> w;
    uint32_t* start;
    explicit Words(Guest& mem) : start(mem.Alloc<uint32_t>(64 * 1024)) {}
    void Take(const uint32_t* end) { w.assign(static_cast<const uint32_t*>(start), end); }
    // The PRIM words, skipping the inline data behind each JUMP.
    std::vector<uint32_t> Prims() const {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < w.size(); ++i) {
            if (w[i] >> 24 == 0x04) out.push_back(w[i]);
            if (w[i] >> 24 == 0x08) {
                const uint32_t target = (w[i - 1] & 0xF0000) << 8 | (w[i] & 0xFFFFFF);
                i = (target - guest::ToGuest(start)) / 4 - 1;
            }
        }
        return out;
    }
};

TEST(VtgVertexTest, LayoutsAlignEachAttributeToItsOwnSize) {
    struct Case {
        uint32_t vtype, size, floatType, largest;
    } cases[] = {
        {0x19D, 20, 0x19F, 4},  // u8 uv, 8888, float position
        {0x1E3, 32, 0x1E3, 4},  // float uv, normal, position
        {0x191, 16, 0x19F, 4},  // u8 uv then a 16-bit colour at 2, as the GE reads it
        {0x1A1, 20, 0x1E3, 4},  // u8 uv, an 8-bit normal at 2, the position at 8
        {0x800100, 6, 0x180, 2},
        {0x80011C, 12, 0x19C, 4},
        {0x40180, 24, 0x180, 4},  // two morph copies of 12 bytes
    };
    for (const Case& c : cases) {
        uint32_t ft = 0, a = 0;
        EXPECT_EQ(VtgVertex__GetFloatLayout(c.vtype, &ft, &a), c.size) << std::hex << c.vtype;
        EXPECT_EQ(ft, c.floatType) << std::hex << c.vtype;
        EXPECT_EQ(a, c.largest) << std::hex << c.vtype;
    }
    VtgVertexLayout l;
    VtgVertex__GetLayout(0x191, &l);
    EXPECT_EQ(l.colorOffset, 2);
    EXPECT_EQ(l.positionOffset, 4);
    VtgVertex__GetLayout(0x4000 | 0x200 | 0x1C | 0x180, &l);  // two u8 weights first
    EXPECT_EQ(l.weightOffset, 0);
    EXPECT_EQ(l.colorOffset, 4);
    EXPECT_EQ(l.positionOffset, 8);
}

TEST(VtgVertexTest, DecodesEveryColourAndComponentFormat) {
    float c[4];
    VtgVertex__DecodeColor5551(c, 0x7FFF, 0.75f);
    EXPECT_EQ(c[3], 0.0f);  // bit 15 clear: transparent whatever alpha is passed
    VtgVertex__DecodeColor5551(c, 0x801F, 0.75f);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[3], 0.75f);
    VtgVertex__DecodeColor565(c, 0xF800 | 0x07E0, 0.5f);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_EQ(c[2], 1.0f);
    EXPECT_EQ(c[3], 0.5f);
    VtgVertex__DecodeColor4444(c, 0xF00F);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[3], 1.0f);
    const uint8_t rgba[4] = {255, 0, 51, 255};
    EXPECT_EQ(VtgVertex__DecodeColor(c, rgba, 7), rgba + 4);
    EXPECT_FLOAT_EQ(c[2], 0.2f);
    EXPECT_EQ(VtgVertex__DecodeColor(c, rgba, 3), rgba);  // no colour: nothing read

    const uint8_t bytes[4] = {0x80, 0x40, 0x00, 0x80};
    float v[3] = {9, 9, 9};
    EXPECT_EQ(VtgVertex__DecodeVector(v, bytes, 2, 1, 0), bytes + 2);
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(v[1], 0.5f);
    VtgVertex__DecodeVector(v, bytes, 2, 1, 1);
    EXPECT_EQ(v[0], 1.0f);
    VtgVertex__DecodeVector(v, bytes, 2, 2, 0);  // 0x4080, 0x8000
    EXPECT_FLOAT_EQ(v[0], float(0x4080) / 32768.0f);
    EXPECT_EQ(v[1], -1.0f);
    v[0] = 9;
    EXPECT_EQ(VtgVertex__DecodeVector(v, bytes, 3, 0, 0), bytes);
    EXPECT_EQ(v[0], 9.0f);
}

TEST(VtgClipTest, OutcodesAndLerp) {
    const float in[4] = {0.5f, -0.5f, 0.9f, 1.0f}, out[4] = {2, -3, -4, -1};
    EXPECT_EQ(VtgClip__Outcode(in), 0u);
    EXPECT_EQ(VtgClip__Outcode(out), 1u | 16u | 32u);  // |w| is used, not w
    VtgClipVertex a{}, b{}, r{};
    a.clip[0] = 4, b.clip[0] = 0, a.color[3] = 1;
    VtgClip__LerpVertex(&r, &a, &b, 0.75f);
    EXPECT_EQ(r.clip[0], 3.0f);
    EXPECT_EQ(r.color[3], 0.75f);
}

class VtgDrawPrimTest : public ::testing::Test {
protected:
    Guest mem;
    Words out{mem};
    VtgMatrix clip = IdentityClip();
    FloatVertex* Verts(std::initializer_list<FloatVertex> v) { return mem.Copy(v.begin(), v.size()); }
    guest::GuestAddr Addr(const void* p) { return guest::ToGuest(p); }
};

TEST_F(VtgDrawPrimTest, RoutesWhatTheGeDrawsItselfDirect) {
    FloatVertex* v = Verts({{0, 0, -5}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(VtgDraw__Prim(out.start, &clip, 7, 0x180, 3, 0, Addr(v)), out.start);
    for (uint32_t vtype : {0x180u, 0x800180u, 0x4180u, 0x40180u, 0x380u}) {
        const uint32_t prim = vtype == 0x180 ? 5 : 3;  // a fan, or a type the clipper cannot take
        out.Take(VtgDraw__Prim(out.start, &clip, prim, vtype, 3, 0, Addr(v)));
        EXPECT_EQ(out.w, (std::vector<uint32_t>{0x12000000 | vtype, VtgGe__BaseWord(Addr(v)),
                                                0x01000000 | (Addr(v) & 0xFFFFFF), 0x04000003 | prim << 16}))
            << std::hex << vtype;
    }
}

TEST_F(VtgDrawPrimTest, TriangleListDrawsInsideDirectAndClipsCrossing) {
    // Seven vertices: two whole triangles; the seventh is never read.
    FloatVertex* v = Verts({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, -3}, {0, 0, 0}});
    out.Take(VtgDraw__Prim(out.start, &clip, 3, 0x180, 7, 0, Addr(v)));
    ASSERT_GE(out.w.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(out.w.begin(), out.w.begin() + 4),
              (std::vector<uint32_t>{0x12000180, VtgGe__BaseWord(Addr(v)), 0x01000000 | (Addr(v) & 0xFFFFFF),
                                     0x04030003}));
    // Second triangle: one vertex behind the near side, two inside: a 4-vertex fan.
    EXPECT_EQ(out.Prims(), (std::vector<uint32_t>{0x04030003, 0x04050004}));
    // The fan's vertices all lie on or inside z = -1.
    const float* f = reinterpret_cast<const float*>(out.start + 6);
    for (int i = 0; i < 4; ++i) EXPECT_GE(f[3 * i + 2], -1.0f - 1e-6f);

    // Wholly outside one plane: nothing at all.
    FloatVertex* gone = Verts({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
    EXPECT_EQ(VtgDraw__Prim(out.start, &clip, 3, 0x180, 3, 0, Addr(gone)), out.start);
}

TEST_F(VtgDrawPrimTest, StripSplitsIntoRunsAroundClippedTriangles) {
    // Vertex 4 lies past x = 1, so triangles 2, 3 and 4 cross; the rest is inside.
    std::vector<FloatVertex> zig;
    for (int i = 0; i < 8; ++i) zig.push_back({i == 4 ? 1.5f : 0.1f * float(i), (i & 1) ? 0.5f : 0.0f, 0});
    FloatVertex* v = mem.Copy(zig.data(), zig.size());
    out.Take(VtgDraw__Prim(out.start, &clip, 4, 0x180, 8, 0, Addr(v)));
    const guest::GuestAddr a = Addr(v);
    ASSERT_GE(out.w.size(), 4u);
    // Run 0-3 from the caller's data, three fans, then the run 5-7, which starts
    // on an odd triangle: vertices 5, 7, 6 copied inline as one triangle.
    EXPECT_EQ(std::vector<uint32_t>(out.w.begin(), out.w.begin() + 4),
              (std::vector<uint32_t>{0x12000180, VtgGe__BaseWord(a), 0x01000000 | (a & 0xFFFFFF), 0x04040004}));
    const std::vector<uint32_t> prims = out.Prims();
    ASSERT_EQ(prims.size(), 5u);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(prims[k] & 0xFFFF0000, 0x04050000u);
    EXPECT_EQ(prims[4], 0x04040003u);
    const uint32_t* end = out.start + out.w.size();
    const auto* copy = reinterpret_cast<const FloatVertex*>(end - 4 - 9);
    EXPECT_EQ(copy[0].x, 0.5f);
    EXPECT_EQ(copy[1].x, 0.7f);
    EXPECT_EQ(copy[2].x, 0.6f);

    // A wholly outside triangle stays in its run: 0-2 is drawn by the GE as it is.
    FloatVertex* s = Verts({{2, 0, 0}, {2, 0.5f, 0}, {3, 0, 0}, {0, 0, 0}});
    out.Take(VtgDraw__Prim(out.start, &clip, 4, 0x180, 4, 0, Addr(s)));
    const std::vector<uint32_t> p2 = out.Prims();
    ASSERT_EQ(p2.size(), 2u);
    EXPECT_EQ(p2[0], 0x04040003u);
    EXPECT_EQ(p2[1] & 0xFFFF0000, 0x04050000u);
    // Inside strips go through whole; fewer than 3 vertices draw nothing.
    FloatVertex* in = Verts({{0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0.7f, 0, 0}});
    out.Take(VtgDraw__Prim(out.start, &clip, 4, 0x180, 5, 0, Addr(in)));
    EXPECT_EQ(out.Prims(), (std::vector<uint32_t>{0x04040005}));
    EXPECT_EQ(VtgDraw__Prim(out.start, &clip, 4, 0x180, 2, 0, Addr(in)), out.start);
}

TEST_F(VtgDrawPrimTest, IndexedStripKeepsTheWindingOfOddTriangles) {
    FloatVertex* v = Verts({{0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}});
    const uint16_t idx[4] = {0, 1, 2, 3};
    uint16_t* ix = mem.Copy(idx, 4);
    out.Take(VtgDraw__Prim(out.start, &clip, 4, 0x1180, 4, Addr(ix), Addr(v)));
    // Triangle 0 straight from the index array; triangle 1 from an inline copy 1, 3, 2.
    ASSERT_EQ(out.w.size(), 5u + 2 + 2 + 5u);
    EXPECT_EQ(out.w[2], 0x02000000 | (Addr(ix) & 0xFFFFFF));
    EXPECT_EQ(out.w[4], 0x04040003u);
    const auto* copy = reinterpret_cast<const uint16_t*>(out.start + 7);
    EXPECT_EQ(copy[0], 1);
    EXPECT_EQ(copy[1], 3);
    EXPECT_EQ(copy[2], 2);
    EXPECT_EQ(out.w[9 + 2], 0x02000000 | (Addr(copy) & 0xFFFFFF));
    // Wholly outside: nothing; crossing with an odd number: the fan is reversed.
    FloatVertex* o = Verts({{2, 0, 0}, {2, 0.5f, 0}, {3, 0, 0}});
    EXPECT_EQ(VtgDraw__Prim(out.start, &clip, 4, 0x1180, 3, Addr(ix), Addr(o)), out.start);
}

TEST(VtgClipTriangleTest, ReverseSwapsTheLastTwoAndAllPlanesBoundTheFan) {
    Guest mem;
    auto* w = mem.Alloc<uint32_t>(1024);
    VtgClipVertex v[3] = {};
    const float pos[3][3] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(v[i].position, pos[i], 12);
        std::memcpy(v[i].clip, pos[i], 12);
        v[i].position[3] = v[i].clip[3] = 1;
    }
    uint32_t* end = VtgClip__ClipTriangle(w, v, 0x180, 1);
    const float* f = reinterpret_cast<const float*>(w + 2);
    EXPECT_EQ(f[3], 0.0f);  // second vertex is the third given
    EXPECT_EQ(f[4], 0.5f);
    EXPECT_EQ(end[-1], 0x04050003u);
    // A huge triangle around the volume is cut by all four side planes.
    const float big[3][3] = {{-10, -10, 0}, {30, -10, 0}, {-10, 30, 0}};
    for (int i = 0; i < 3; ++i) std::memcpy(v[i].clip, big[i], 12), std::memcpy(v[i].position, big[i], 12);
    end = VtgClip__ClipTriangle(w, v, 0x180, 0);
    EXPECT_EQ(end[-1], 0x04050004u);
    f = reinterpret_cast<const float*>(w + 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(f[3 * i]), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(f[3 * i + 1]), 1.0f, 1e-5f);
    }
}

// A strip crossing the near plane, drawn once through the clipper and once
// as it is with the engine's own near clip: the pictures agree.
class VtgClipPictureTest : public ::testing::Test {
protected:
    VtgMatrix CameraClip() {
        ListWriter w(mem.Alloc<uint32_t>(1024));
        StandardCamera(w);
        w.End();
        engine.Run(w.Start());
        const Regs& r = engine.regs();
        float v4[16], w4[16];
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 4; ++i) {
                v4[c * 4 + i] = i < 3 ? r.view[c * 3 + i] : (c == 3 ? 1.0f : 0.0f);
                w4[c * 4 + i] = i < 3 ? r.world[c * 3 + i] : (c == 3 ? 1.0f : 0.0f);
            }
        VtgMatrix p, v, wo, pv, out;
        std::memcpy(p.data(), r.proj, 64);
        std::memcpy(v.data(), v4, 64);
        std::memcpy(wo.data(), w4, 64);
        VtgMath__MtxMul(&pv, &p, &v);
        VtgMath__MtxMul(&out, &pv, &wo);
        return out;
    }
    Image Draw(bool clipped) {
        std::memset(guest::VramBase(), 0, 0x110000 + 512 * 272 * 2);
        auto* list = mem.Alloc<uint32_t>(16 * 1024);
        ListWriter w(list);
        Targets(w);
        StandardCamera(w);
        uint32_t* p = list + (w.Here() - w.Start()) / 4;
        if (clipped)
            p = VtgDraw__Prim(p, &clip, 4, 0x19C, kCount, 0, guest::ToGuest(strip));
        else
            p = VtgGe__DrawPrim(p, 4, 0x19C, kCount, 0, guest::ToGuest(strip));
        p[0] = 0x0F000000, p[1] = 0x0C000000;
        EXPECT_EQ(engine.Run(guest::ToGuest(list)).end, RunEnd::kEnd);
        Image img;
        EXPECT_TRUE(ReadFrame(0, 512, 3, 480, 272, true, img));
        return img;
    }
    static constexpr uint32_t kCount = 12;
    Guest mem;
    Engine engine;
    VtgMatrix clip = CameraClip();
    FloatColorVertex* strip = [this] {
        auto* v = mem.Alloc<FloatColorVertex>(kCount * sizeof(FloatColorVertex));
        // A floor ribbon at y = 1 from behind the camera to depth 30, colours varying.
        for (uint32_t i = 0; i < kCount; ++i) {
            const float z = -6.0f + 3.0f * float(i / 2);
            const uint32_t c = 0xFF000000 | (i * 20) << 16 | (255 - i * 20) << 8 | 0x80;
            v[i] = {c, (i & 1) ? 3.0f : -3.0f, 1.0f, z};
        }
        return v;
    }();
};

TEST_F(VtgClipPictureTest, ClippedStripMatchesTheEngineNearClip) {
    const Image a = Draw(false), b = Draw(true);
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    size_t covered = 0, differ = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        const bool ca = a.rgba[i] | a.rgba[i + 1] | a.rgba[i + 2], cb = b.rgba[i] | b.rgba[i + 1] | b.rgba[i + 2];
        covered += ca;
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        differ += ca != cb || worst > 4;
    }
    EXPECT_GT(covered, 5000u);
    EXPECT_LE(differ, covered / 100) << differ << " of " << covered;
}

}  // namespace
