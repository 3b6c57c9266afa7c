// Word-exact checks of the GE command emitters.
#include "vtg/VtgGe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VtgTestFrame.h"

namespace {

// Hands the emitter the start of a guest buffer and copies everything up to the pointer it
// returns. Emitters must therefore return one past their last word; a word written beyond that
// pointer does not show in the result.
template <class F>
std::vector<uint32_t> Words(F emit) {
    uint32_t* buf = TestGuest<uint32_t>(0);
    uint32_t* end = emit(buf);
    return std::vector<uint32_t>(buf, end);
}

using W = std::vector<uint32_t>;

// Half of 0 - 65535 rounds down to -32768 as the scale, and half of the sum 65535 rounds down to
// 32767 as the centre. The last two words hold the limits in ascending order, 0 then 0xFFFF,
// although the arguments came reversed.
TEST(VtgGe, DepthRangeReversedGivesNegativeScale) {
    VtgGe__ResetState();
    const W w = Words([](uint32_t* p) { return VtgGe__SetDepthRange(p, 65535, 0); });
    EXPECT_EQ(w, (W{0x44000000 | VtgGe__FloatArg(-32768.0f), 0x47000000 | VtgGe__FloatArg(32767.0f), 0xD6000000,
                    0xD700FFFF}));
    // Only the offset is passed, so the centre must be remembered from the range call above: 32767
    // + 10 = 32777.
    const W o = Words([](uint32_t* p) { return VtgGe__SetDepthOffset(p, 10); });
    EXPECT_EQ(o[1], 0x47000000 | VtgGe__FloatArg(32777.0f));
}

TEST(VtgGe, TextureSizeFieldsAreLog2) {
    // Level 1 selects the second register of each group, 0xA1, 0xA9 and 0xB9. The size word holds
    // exponents with the height in the upper byte: 128 = 2^7 and 256 = 2^8 give 0x0708. The stride
    // stays a plain 256 (0x100), next to the address's top byte 0x04.
    const W w = Words([](uint32_t* p) { return VtgGe__SetTexture(p, 1, 256, 128, 256, 0x04123400); });
    EXPECT_EQ(w, (W{0xA1123400, 0xA9040100, 0xB9000708, 0xCB000000}));
}

TEST(VtgGe, DrawPrimWritesOnlyWhatItNeeds) {
    // Vertex type 0 and index address 0 produce no word, leaving BASE, the vertex address and the
    // primitive word (3 << 16 | 6).
    EXPECT_EQ(Words([](uint32_t* p) { return VtgGe__DrawPrim(p, 3, 0, 6, 0, 0x08123450); }),
              (W{0x10081234, 0x01123450, 0x04030006}));
    // Indices and vertices both lie in the 0x08 window, so a single BASE word serves both
    // addresses.
    EXPECT_EQ(Words([](uint32_t* p) { return VtgGe__DrawPrim(p, 4, 0x11C, 4, 0x08200000, 0x08123450); }),
              (W{0x1200011C, 0x10081234, 0x02200000, 0x01123450, 0x04040004}));
}

// Indices in VRAM, vertices in RAM: each address gets the BASE of its own window.
TEST(VtgGe, IndexInAnotherWindowGetsItsOwnBase) {
    // The BASE word applies to the address words after it, so the order matters: BASE 0x04 with
    // the index address, then BASE 0x08 with the vertex address.
    EXPECT_EQ(Words([](uint32_t* p) { return VtgGe__DrawPrim(p, 3, 0x1000, 3, 0x04001000, 0x08000200); }),
              (W{0x12001000, 0x10040010, 0x02001000, 0x10080002, 0x01000200, 0x04030003}));
}

TEST(VtgGe, SkipDataJumpsPastTheData) {
    // Two words of BASE and JUMP plus 12 bytes of data make 5 words, so the jump lands 20 bytes
    // past the start.
    uint32_t* buf = TestGuest<uint32_t>(0);
    uint32_t* after = VtgGe__SkipData(buf, 12);
    EXPECT_EQ(after, buf + 5);
    const guest::GuestAddr target = VtgGe__Addr(buf) + 20;
    EXPECT_EQ(buf[0], 0x10000000 | ((target & 0x0FFFFFFF) >> 8));
    EXPECT_EQ(buf[1], 0x08000000 | (target & 0xFFFFFF));
    // A size that is no multiple of 4 is rounded up: 13 bytes take 4 words, and 2 + 4 = 6. Without
    // this the next command would start off a word boundary.
    EXPECT_EQ(VtgGe__SkipData(buf, 13), buf + 6);
}

// The branch target is unknown when the box is opened, so a zero word holds its place and the
// state remembers it until the matching end call. The reset makes the nesting depth start at 0,
// which the last check relies on.
TEST(VtgGe, BoundingBoxPatchesItsBranchAtTheEnd) {
    VtgGe__ResetState();
    uint32_t* buf = TestGuest<uint32_t>(0);
    uint32_t* w = VtgGe__BeginBoundingBox(buf, 0, 8, 0, 0x08000100);
    EXPECT_EQ(W(buf, w), (W{0x10080001, 0x01000100, 0x07000008, 0}));
    w = VtgGe__Ret(w);
    // Closing emits nothing of its own: it returns the same pointer and only fills the reserved
    // word with a branch to that position, just past the Ret.
    EXPECT_EQ(VtgGe__EndBoundingBox(w), w);
    EXPECT_EQ(buf[3], 0x09000000 | (VtgGe__Addr(w) & 0xFFFFFF));
    EXPECT_EQ(VtgGe__GetState()->boxDepth, 0u);
}

TEST(VtgGe, MatricesDropTheBottomRowExceptProjection) {
    VtgMatrix m;
    // Each element holds its column-major index plus one, so an expected value tells which element
    // was written: 5 is the top of column 1, 15 the third row of column 3.
    for (int i = 0; i < 16; ++i) m.data()[i] = static_cast<float>(i + 1);
    const W proj = Words([&](uint32_t* p) { return VtgGe__LoadMatrix(p, 0, &m); });
    ASSERT_EQ(proj.size(), 17u);
    EXPECT_EQ(proj[0], 0x3E000000u);
    EXPECT_EQ(proj[16], 0x3F000000 | VtgGe__FloatArg(16.0f));
    const W view = Words([&](uint32_t* p) { return VtgGe__LoadMatrix(p, 1, &m); });
    ASSERT_EQ(view.size(), 13u);
    EXPECT_EQ(view[0], 0x3C000000u);
    EXPECT_EQ(view[4], 0x3D000000 | VtgGe__FloatArg(5.0f));
    EXPECT_EQ(view[12], 0x3D000000 | VtgGe__FloatArg(15.0f));
    const W bone = Words([&](uint32_t* p) { return VtgGe__LoadBone(p, 2, &m); });
    // The start word counts floats, not bones: bone 2 begins at 2 * 12 = 24 = 0x18.
    EXPECT_EQ(bone[0], 0x2A000018u);
    EXPECT_EQ(bone[1], 0x2B000000 | VtgGe__FloatArg(1.0f));

    // Every word of each form, column by column, and nothing past the last:
    // a negative, a tiny and a huge value show the argument is the float's top bits.
    const float values[16] = {1.5f, -2.25f, 1e-30f, 99, 3e30f, -0.0f, 7, 98, -8.5f, 1e-3f, 65536, 97, -1, 2, -3e-20f, 96};
    for (int i = 0; i < 16; ++i) m.data()[i] = values[i];
    const struct {
        uint32_t kind, start, data;
    } forms[] = {{1, 0x3C000000, 0x3D}, {2, 0x3A000000, 0x3B}, {3, 0x40000000, 0x41}};
    // The guard words show where each form stops, since a returned pointer alone does not prove
    // that nothing was written behind it.
    for (const auto& f : forms) {
        uint32_t* buf = TestGuest<uint32_t>(0);
        for (int i = 0; i < 16; ++i) buf[i] = 0xDEADBEEF;
        ASSERT_EQ(VtgGe__LoadMatrix(buf, f.kind, &m), buf + 13) << f.kind;
        EXPECT_EQ(buf[0], f.start) << f.kind;
        // k / 3 is the column and k % 3 the row, so k = 3 reads element 4 and k = 11 reads element
        // 14. Elements 3, 7, 11 and 15 (99, 98, 97, 96) are the bottom row and must not appear.
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(buf[1 + k], f.data << 24 | VtgGe__FloatArg(values[k / 3 * 4 + k % 3])) << f.kind << " word " << k;
        EXPECT_EQ(buf[13], 0xDEADBEEFu) << f.kind;
    }
    uint32_t* buf = TestGuest<uint32_t>(0);
    buf[17] = 0xDEADBEEF;
    ASSERT_EQ(VtgGe__LoadMatrix(buf, 0, &m), buf + 17);
    EXPECT_EQ(buf[0], 0x3E000000u);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(buf[1 + k], 0x3F000000 | VtgGe__FloatArg(values[k])) << "projection word " << k;
    EXPECT_EQ(buf[17], 0xDEADBEEFu);
    // Unlike LoadBone, the data form writes no start word, so it is 12 words long and the guard
    // sits at index 12.
    buf[12] = 0xDEADBEEF;
    ASSERT_EQ(VtgGe__LoadBoneData(buf, &m), buf + 12);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(buf[k], 0x2B000000 | VtgGe__FloatArg(values[k / 3 * 4 + k % 3])) << k;
    EXPECT_EQ(buf[12], 0xDEADBEEFu);
}

// One emitter call and its exact words. The emitter is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct WordCase {
    const char* name;
    W (*emit)();
    W expected;
};

class VtgGeWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(VtgGeWords, Exact) { EXPECT_EQ(GetParam().emit(), GetParam().expected); }

// Each entry becomes its own test, named by the lambda at the end; names must be unique and use
// only letters, digits and underscores. Packed fields can be checked by hand: ClutMode's 3, 2,
// 0xFF and 1 combine as 3 | 2 << 2 | 0xFF << 8 | 1 << 16 = 0x01FF0B.
INSTANTIATE_TEST_SUITE_P(
    Emitters, VtgGeWords,
    ::testing::Values(
        WordCase{"MaterialColor", [] { return Words([](uint32_t* p) { return VtgGe__SetMaterialColor(p, 0x80112233); }); },
                 {0x55112233, 0x58000080, 0x56112233, 0x57112233}},
        WordCase{"MaterialMasked", [] { return Words([](uint32_t* p) { return VtgGe__SetMaterialColorMasked(p, 5, 0x80112233); }); },
                 {0x55112233, 0x58000080, 0x57112233}},
        WordCase{"ClutMode", [] { return Words([](uint32_t* p) { return VtgGe__SetClutMode(p, 3, 2, 0xFF, 1); }); },
                 {0xC501FF0B}},
        WordCase{"LoadClut", [] { return Words([](uint32_t* p) { return VtgGe__LoadClut(p, 2, 0x08123440); }); },
                 {0xB0123440, 0xB1081234, 0xC4000002}},
        WordCase{"TextureMode", [] { return Words([](uint32_t* p) { return VtgGe__SetTextureMode(p, 5, 2, 1, 1); }); },
                 {0xC2020101, 0xC3000005, 0xCB000000}},
        WordCase{"ScissorOn", [] { return Words([](uint32_t* p) {
                     // The rectangle call's return value is dropped and both calls get the same
                     // pointer; the words come from the enable call, which uses the stored
                     // rectangle. Its end is inclusive: 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69,
                     // packed as 69 << 10 | 109 = 0x1146D.
                     VtgGe__SetScissorRect(p, 10, 20, 100, 50);
                     return VtgGe__EnableScissor(p, 1); }); },
                 {0xD400500A, 0xD501146D}},
        WordCase{"ScissorOffIsFullScreen", [] { return Words([](uint32_t* p) { return VtgGe__EnableScissor(p, 0); }); },
                 {0xD4000000, 0xD5043DDF}},
        WordCase{"Light", [] { return Words([](uint32_t* p) {
                     // Light 1's vector registers start three after light 0's, at 0x66. Only x, y
                     // and z are written, each as the upper 24 bits of the float: 1.0 is
                     // 0x3F800000 and becomes 0x3F8000.
                     const VtgVector v{1.0f, 2.0f, 4.0f, 0.0f};
                     return VtgGe__SetLight(p, 1, 2, 6, &v); }); },
                 {0x663F8000, 0x67400000, 0x68408000, 0x60000201}},
        WordCase{"LightColor", [] { return Words([](uint32_t* p) {
                     // Each light has three consecutive colour registers from 0x8F on: light 3
                     // with kind 1 gives 0x8F + 9 = 0x98, light 0 with kind 7 gives the third,
                     // 0x91.
                     p = VtgGe__SetLightColor(p, 3, 1, 0xAABBCC);
                     return VtgGe__SetLightColor(p, 0, 7, 0x123456); }); },
                 {0x98AABBCC, 0x91123456}},
        WordCase{"ScreenOffset", [] { return Words([](uint32_t* p) { return VtgGe__SetScreenOffset(p, 1808, 1912); }); },
                 {0x4C007100, 0x4D007780}},
        WordCase{"Viewport", [] { return Words([](uint32_t* p) { return VtgGe__SetViewport(p, 2048, 2048, 480, 272); }); },
                 {0x42000000 | VtgGe__FloatArg(240.0f), 0x43000000 | VtgGe__FloatArg(-136.0f),
                  0x45000000 | VtgGe__FloatArg(2048.0f), 0x46000000 | VtgGe__FloatArg(2048.0f)}},
        WordCase{"Blend", [] { return Words([](uint32_t* p) { return VtgGe__SetBlend(p, 2, 2, 10, 0x1FFFFFF, 0); }); },
                 {0xDF0002A2, 0xE0FFFFFF, 0xE1000000}},
        WordCase{"Fog", [] { return Words([](uint32_t* p) { return VtgGe__SetFog(p, 0x336699, 100.0f, 300.0f); }); },
                 {0xCF336699, 0xCD000000 | VtgGe__FloatArg(300.0f), 0xCE000000 | VtgGe__FloatArg(1.0f / 200.0f)}},
        WordCase{"Signal", [] { return Words([](uint32_t* p) { return VtgGe__Signal(p, 0x12, 0x3456); }); },
                 {0x0E123456, 0x0C000000}},
        WordCase{"PatchPrim", [] { return Words([](uint32_t* p) {
                     p = VtgGe__SetPatchPrim(p, 4);
                     p = VtgGe__SetPatchPrim(p, 2);
                     return VtgGe__SetPatchPrim(p, 0); }); },
                 {0x37000000, 0x37000001, 0x37000002}},
        WordCase{"Spline", [] { return Words([](uint32_t* p) { return VtgGe__DrawSpline(p, 0x180, 4, 5, 1, 2, 0, 0x08000040); }); },
                 {0x12000180, 0x10080000, 0x01000040, 0x06090504}},
        WordCase{"TexMapThenProj", [] { return Words([](uint32_t* p) {
                     // The projection mode and the map mode share the 0xC0 word, so the second
                     // call must repeat the 3 stored by the first: 0x300 becomes 0x301. The reset
                     // keeps a map mode left by another test out of the first word.
                     VtgGe__ResetState();
                     p = VtgGe__SetTextureProjMode(p, 3);
                     return VtgGe__SetTextureMapMode(p, 1, 2, 3); }); },
                 {0xC0000300, 0xC0000301, 0xC1000302}}),
    [](const auto& info) { return std::string(info.param.name); });

// Values above the signed range must survive, fractions are cut, and input that does not fit has
// fixed results: large positives saturate, -1 wraps to all ones, large negatives give 0x80000000
// and NaN gives 0.
TEST(VtgGe, FloatToUnsignedKeepsTheTopBit) {
    EXPECT_EQ(VtgGe__FloatToU32(65535.9f), 65535u);
    EXPECT_EQ(VtgGe__FloatToU32(3221225472.0f), 3221225472u);  // 2^31 + 2^30
    EXPECT_EQ(VtgGe__FloatToU32(-1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(VtgGe__FloatToU32(1e20f), 0xFFFFFFFFu);
    EXPECT_EQ(VtgGe__FloatToU32(-1e20f), 0x80000000u);
    EXPECT_EQ(VtgGe__FloatToU32(std::nanf("")), 0u);
}

}  // namespace
