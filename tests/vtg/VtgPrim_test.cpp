// Immediate primitives: exact words of the screen-space shapes, strip breaks,
// the vertex arrays of 3D strips, billboards and the wire shapes.
#include "vtg/VtgPrim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "tests/ge/GeTestKit.h"
#include "vtg/VtgGe.h"

namespace {

using namespace getest;

class VtgPrimTest : public ::testing::Test {
protected:
    void SetUp() override {
        VtgPrim__ResetScreenMapping();
        VtgGe__ResetState();
    }
    std::vector<uint32_t> Written(const uint32_t* end) const { return std::vector<uint32_t>(static_cast<const uint32_t*>(buf), end); }
    guest::GuestAddr A(const void* p) const { return guest::ToGuest(p); }
    Guest mem;
    uint32_t* buf = mem.Alloc<uint32_t>(64 * 1024);
};

TEST_F(VtgPrimTest, DrawRectWritesItsVerticesInlineAndTheDraw) {
    const VtgVector a{10.7f, 20.2f, 3.9f, 1}, b{100, 50, 3, 1};
    const VtgColor c{1, 0.5f, 0, 0.25f};
    const std::vector<uint32_t> w = Written(VtgPrim__DrawRect(buf, &a, &b, &c));
    const guest::GuestAddr at = A(buf);
    ASSERT_EQ(w.size(), 12u);
    EXPECT_EQ(w[0], VtgGe__BaseWord(at + 20));
    EXPECT_EQ(w[1], 0x08000000 | ((at + 20) & 0xFFFFFF));
    const auto* v = reinterpret_cast<const int16_t*>(buf + 2);
    EXPECT_EQ(std::vector<int16_t>(v, v + 6), (std::vector<int16_t>{10, 20, 3, 100, 50, 3}));
    EXPECT_EQ(std::vector<uint32_t>(w.begin() + 5, w.end()),
              (std::vector<uint32_t>{0x55007FFF, 0x5800003F, 0x1E000000, 0x12800100, VtgGe__BaseWord(at + 8),
                                     0x01000000 | ((at + 8) & 0xFFFFFF), 0x04060002}));

    // The screen mapping scales and offsets before truncation.
    const VtgVector s{2, 2, 1, 1}, o{0.5f, -1, 0, 0};
    VtgPrim__SetScreenScale(&s);
    VtgPrim__SetScreenOffset(&o);
    VtgPrim__DrawRect(buf, &a, &b, &c);
    EXPECT_EQ(v[0], 21);
    EXPECT_EQ(v[1], 39);
}

TEST_F(VtgPrimTest, ScreenShapesRoundTheirInlineDataToWords) {
    const VtgVector p[3] = {{0, 0, 0, 1}, {8, 0, 0, 1}, {0, 8, 0, 1}};
    const VtgVector uv[3] = {{0, 0, 0, 0}, {16.9f, 0, 0, 0}, {0, 16, 0, 0}};
    const VtgColor c[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 2, 1}};
    struct Case {
        const char* name;
        uint32_t* (*draw)(uint32_t*, const VtgVector*, const VtgVector*, const VtgColor*);
        uint32_t dataBytes, tail0, prim;
    } cases[] = {
        {"triangle", [](uint32_t* w, const VtgVector* p, const VtgVector*, const VtgColor* c) {
             return VtgPrim__DrawTriangle(w, &p[0], &p[1], &p[2], c);
         }, 20, 0x55, 0x04030003},
        {"textured triangle", VtgPrim__DrawTexturedTriangle, 32, 0x55, 0x04030003},
        {"gouraud triangle", [](uint32_t* w, const VtgVector* p, const VtgVector*, const VtgColor* c) {
             return VtgPrim__DrawGouraudTriangle(w, p, c);
         }, 36, 0x1E, 0x04030003},
        {"gouraud textured triangle", VtgPrim__DrawGouraudTexturedTriangle, 48, 0x1E, 0x04030003},
        {"line", [](uint32_t* w, const VtgVector* p, const VtgVector*, const VtgColor* c) {
             return VtgPrim__DrawLine(w, &p[0], &p[1], c);
         }, 12, 0x55, 0x04010002},
        {"point", [](uint32_t* w, const VtgVector* p, const VtgVector*, const VtgColor* c) {
             return VtgPrim__DrawPoint(w, p, c);
         }, 8, 0x55, 0x04000001},
    };
    for (const Case& k : cases) {
        uint32_t* end = k.draw(buf, p, uv, c);
        // The jump lands on the first command after the data, rounded up to a word.
        EXPECT_EQ(buf[1] & 0xFFFFFF, (A(buf) + 8 + k.dataBytes) & 0xFFFFFF) << k.name;
        EXPECT_EQ(buf[2 + k.dataBytes / 4] >> 24, k.tail0) << k.name;
        EXPECT_EQ(end[-1], k.prim) << k.name;
    }
    // The triangle's 18 bytes: the next command 28 bytes after the jump words.
    VtgPrim__DrawTriangle(buf, &p[0], &p[1], &p[2], c);
    EXPECT_EQ(buf[1] & 0xFFFFFF, (A(buf) + 28) & 0xFFFFFF);
    // Gouraud colours are clamped and packed; texture coordinates truncated.
    VtgPrim__DrawGouraudTexturedTriangle(buf, p, uv, c);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buf + 2);
    int16_t u1;
    uint32_t c2;
    std::memcpy(&u1, bytes + 16, 2);
    std::memcpy(&c2, bytes + 32 + 4, 4);
    EXPECT_EQ(u1, 16);
    EXPECT_EQ(c2, 0xFFFF0000u);
}

TEST_F(VtgPrimTest, ClearDepthCoversTheWholeScreen) {
    const std::vector<uint32_t> w = Written(VtgPrim__ClearDepth(buf));
    EXPECT_EQ(w.front(), 0xD3000401u);
    EXPECT_EQ(w.back(), 0xD3000700u);
    const auto* v = reinterpret_cast<const int16_t*>(buf + 3);
    EXPECT_EQ(std::vector<int16_t>(v, v + 6), (std::vector<int16_t>{0, 0, 0, 480, 272, 0}));
    EXPECT_EQ(w[w.size() - 2], 0x04060002u);
}

TEST(VtgStripBreakTest, FlagsCutStripsAndTheNextStartsBeforeTheFlaggedRun) {
    struct Case {
        std::vector<uint8_t> flags;
        uint32_t minimum;
        std::vector<std::pair<uint32_t, uint32_t>> strips;  // first, count
    } cases[] = {
        {{0, 0, 0, 0, 0, 1, 1, 0, 0, 0}, 3, {{0, 5}, {5, 5}}},
        {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 3, {{0, 5}, {4, 6}}},
        {{0, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 3, {{0, 10}}},  // within the first three: no effect
        {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 3, {{0, 8}}},   // flags to the end leave too few for another
        {{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 2, {{0, 3}, {3, 7}}},
        {{}, 3, {{0, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint32_t, uint32_t>> got;
        VtgPrim__ForEachStrip(10, c.flags.empty() ? nullptr : c.flags.data(), c.minimum,
                              [&](uint32_t f, uint32_t n) { got.emplace_back(f, n); });
        EXPECT_EQ(got, c.strips);
    }
    uint32_t calls = 0;
    VtgPrim__ForEachStrip(2, nullptr, 3, [&](uint32_t, uint32_t) { ++calls; });
    EXPECT_EQ(calls, 0u);
}

TEST_F(VtgPrimTest, StripArraysInterleaveTheirVerticesPerStrip) {
    VtgVector pos[10], nrm[10], uv[10];
    VtgColor col[10];
    for (int i = 0; i < 10; ++i) {
        pos[i] = {float(i), float(i & 1), 0, 1};
        nrm[i] = {0, 0, -1, 0};
        uv[i] = {0.1f * float(i), 0.5f, 0, 0};
        col[i] = {1, 1, 1, 1};
    }
    uint8_t flags[10] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0};
    const std::vector<uint32_t> w =
        Written(VtgPrim__DrawStripArraysLit(buf, 10, pos, nrm, col, uv, flags, 0, nullptr));
    EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 7),
              (std::vector<uint32_t>{0x17000001, 0x1E000001, 0x1D000000, 0x483F8000, 0x493F8000, 0x4A000000,
                                     0x4B000000}));
    // First strip: 5 vertices of 36 bytes (uv, colour, normal, position) behind the jump.
    const float* f = reinterpret_cast<const float*>(buf + 9);
    EXPECT_EQ(f[9 + 0], 0.1f);  // second vertex's u
    EXPECT_EQ(f[9 + 6], 1.0f);  // its x
    const uint32_t* draw = buf + 9 + 45;
    EXPECT_EQ(draw[0], 0x120001FFu);
    EXPECT_EQ(draw[3], 0x04040005u);
    // The second strip starts at vertex 5.
    EXPECT_EQ(reinterpret_cast<const float*>(draw + 6)[6], 5.0f);
    EXPECT_EQ(w.back(), 0x04040005u);

    // Without texture coordinates but with normals: the texture comes from the
    // normals and the map mode is restored afterwards.
    const std::vector<uint32_t> g = Written(VtgPrim__DrawStripArrays(buf, 3, pos, nullptr, nrm, nullptr, 0, nullptr));
    EXPECT_EQ(g[0], 0x17000000u);
    EXPECT_EQ(g[1], 0x40000000u);  // texture matrix
    EXPECT_EQ(std::vector<uint32_t>(g.begin() + 14, g.begin() + 18),
              (std::vector<uint32_t>{0xC0000001, 0xC1000000, 0xC0000301, 0x1E000001}));
    EXPECT_EQ(std::vector<uint32_t>(g.end() - 2, g.end()), (std::vector<uint32_t>{0xC0000300, 0xC1000000}));
    // Line strips need only two vertices.
    const std::vector<uint32_t> l = Written(VtgPrim__DrawLineStripArrays(buf, 2, pos, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(l.back(), 0x04020002u);
}

TEST_F(VtgPrimTest, WireBoxWalksTheCornersInItsOrder) {
    const VtgVector centre{1, 2, 3, 1}, half{1, 1, 1, 0};
    const VtgColor c{1, 0, 0, 1};
    VtgPrim__DrawWireBox(buf, &centre, &half, &c);
    // World matrix (13 words), material colour (4), then the line-strip frame (3 words).
    const float* f = reinterpret_cast<const float*>(buf + 13 + 4 + 3 + 2);
    const int order[16] = {0, 1, 3, 2, 0, 4, 5, 7, 6, 4, 2, 6, 3, 7, 1, 5};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(f[3 * i + 0], (order[i] & 1) ? 2.0f : 0.0f) << i;
        EXPECT_EQ(f[3 * i + 1], (order[i] & 2) ? 3.0f : 1.0f) << i;
        EXPECT_EQ(f[3 * i + 2], (order[i] & 4) ? 4.0f : 2.0f) << i;
    }
}

class VtgBillboardTest : public VtgPrimTest {
protected:
    void SetUp() override {
        VtgPrimTest::SetUp();
        VtgBillboard__Reset(0);
        const VtgVector rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        VtgBillboard__SetBasis(buf, rows);
    }
};

TEST_F(VtgBillboardTest, RepeatsOfOneSizeWriteOnlyTheTranslation) {
    const VtgVector p{4, 6, 8, 2}, q{2, 2, 2, 2};
    uint32_t* w = VtgBillboard__Draw(buf, &p, nullptr);
    // Full matrix (13 words), colour (2), VADDR and the strip.
    ASSERT_EQ(w - buf, 13 + 2 + 2);
    EXPECT_EQ(buf[1], VtgGe__CmdF(0x3B, 0.5f));     // basis scaled by 1 / w
    EXPECT_EQ(buf[10], VtgGe__CmdF(0x3B, 2.0f));    // translation p / w
    EXPECT_EQ(buf[13], 0x55FFFFFFu);                // no colour: white
    EXPECT_EQ(buf[15], 0x01000000 | (VtgPrim__GetQuad(0) & 0xFFFFFF));
    EXPECT_EQ(buf[16], 0x04040004u);
    // Same w, white again: four matrix words, no colour words.
    uint32_t* w2 = VtgBillboard__Draw(w, &q, nullptr);
    ASSERT_EQ(w2 - w, 4 + 2);
    EXPECT_EQ(w[0], 0x3A000009u);
    EXPECT_EQ(w[1], VtgGe__CmdF(0x3B, 1.0f));
    // A new colour is written once; a new scale brings the full matrix back.
    const VtgColor red{1, 0, 0, 1};
    const VtgVector r{1, 1, 1, 1};
    uint32_t* w3 = VtgBillboard__Draw(w2, &r, &red);
    EXPECT_EQ(w3 - w2, 13 + 2 + 2);
    EXPECT_EQ(w2[1], VtgGe__CmdF(0x3B, 1.0f));
    EXPECT_EQ(w2[13], 0x550000FFu);
    // A transparent black first colour after a reset is still written.
    VtgBillboard__Reset(0);
    const VtgColor clear{0, 0, 0, 0};
    uint32_t* w4 = VtgBillboard__Draw(buf, &r, &clear);
    EXPECT_EQ(w4 - buf, 13 + 2 + 2);
}

TEST_F(VtgBillboardTest, UvRectChoosesTheBuiltInOrAnInlineQuad) {
    VtgBillboard__Reset(1);
    const VtgVector whole{0, 0, 1, 1}, part{0.25f, 0.5f, 0.75f, 1};
    uint32_t* w = VtgBillboard__SetUvRect(buf, &whole);
    ASSERT_EQ(w - buf, 1);
    EXPECT_EQ(buf[0], VtgGe__BaseWord(VtgPrim__GetQuad(1)));
    const float* builtin = guest::FromGuest<float>(VtgPrim__GetQuad(1), 20);
    EXPECT_EQ(std::vector<float>(builtin, builtin + 10), (std::vector<float>{0, 0, -0.5f, -0.5f, 0, 1, 0, 0.5f, -0.5f, 0}));
    w = VtgBillboard__SetUvRect(buf, &part);
    const float* f = reinterpret_cast<const float*>(buf + 2);
    EXPECT_EQ(std::vector<float>(f, f + 20), (std::vector<float>{0.25f, 0.5f, -0.5f, -0.5f, 0, 0.75f, 0.5f, 0.5f, -0.5f, 0,
                                                                 0.25f, 1, -0.5f, 0.5f, 0, 0.75f, 1, 0.5f, 0.5f, 0}));
    EXPECT_EQ(w[-1], VtgGe__BaseWord(A(f)));
    const VtgVector p{0, 0, 10, 1};
    uint32_t* end = VtgBillboard__Draw(w, &p, nullptr);
    EXPECT_EQ(end[-2], 0x01000000 | (A(f) & 0xFFFFFF));
}

TEST_F(VtgBillboardTest, QuadOutsideTheListWindowStopsTheProgram) {
    // VRAM is another 16 MB window than the built-in quad in RAM.
    auto* vram = reinterpret_cast<uint32_t*>(guest::VramBase() + 0x100000);
    const VtgVector p{0, 0, 10, 1};
    EXPECT_DEATH(VtgBillboard__Draw(vram, &p, nullptr), "16 MB window");
}

}  // namespace
