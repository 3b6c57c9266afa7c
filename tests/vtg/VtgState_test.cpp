// Render state builders: blend presets, frame defaults, lights, fog and textures.
#include "vtg/VtgState.h"

#include <gtest/gtest.h>

#include <cmath>

#include "VtgTestFrame.h"
#include "vtg/VtgRenderQueue.h"

namespace {

using W = std::vector<uint32_t>;

// Runs an emitter on a scratch buffer and copies out what lies between the start and the returned
// end; an emitter that returns its argument gives an empty vector. Each call reuses the same
// buffer, placed at an offset away from those the tests use for their input objects.
template <class F>
W Words(F emit) {
    uint32_t* buf = TestGuest<uint32_t>(32 * 1024);
    return W(buf, emit(buf));
}

struct PresetCase {
    uint32_t preset;
    W words;
};

class VtgBlendPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(VtgBlendPreset, Words) {
    EXPECT_EQ(Words([](uint32_t* p) { return VtgRenderState__EmitBlendPreset(p, GetParam().preset); }),
              GetParam().words);
}

// Shared by presets 16, 35 and 100: the last two, beyond the numbers listed before them, give the
// same words as 16. Preset 0 writes nothing, which leaves the blend state as it was.
const W kAlpha = {0xDF000032, 0xE0000000, 0xE1000000};
INSTANTIATE_TEST_SUITE_P(Presets, VtgBlendPreset,
                         ::testing::Values(PresetCase{0, {}}, PresetCase{1, {0xDF0000AA, 0xE0000000, 0xE1FFFFFF}},
                                           PresetCase{2, {0xDF0000AA, 0xE0FFFFFF, 0xE1000000}}, PresetCase{16, kAlpha},
                                           PresetCase{17, {0xDF0000A2, 0xE0000000, 0xE1FFFFFF}},
                                           PresetCase{18, {0xDF0002A2, 0xE0000000, 0xE1FFFFFF}},
                                           PresetCase{32, {0xDF000054, 0xE0000000, 0xE1000000}},
                                           PresetCase{33, {0xDF0000A4, 0xE0000000, 0xE1FFFFFF}},
                                           PresetCase{34, {0xDF0002A4, 0xE0000000, 0xE1FFFFFF}},
                                           PresetCase{35, kAlpha}, PresetCase{100, kAlpha}));

TEST(VtgRenderState, DefaultsAreSixteenWords) {
    EXPECT_EQ(Words([](uint32_t* p) { return VtgRenderState__EmitDefaults(p); }),
              (W{0xDF000032, 0xE0000000, 0xE1000000, 0x21000001, 0x22000001, 0xDBFF0006, 0x23000001, 0xDE000007,
                 0x24000000, 0x1D000000, 0x1F000000, 0x27000000, 0x28000000, 0x1E000000, 0xD4000000, 0xD5043DDF}));
}

// Counts words by their top byte, the command, whatever their argument.
uint32_t Count(const W& w, uint32_t cmd) {
    uint32_t n = 0;
    for (uint32_t x : w) n += (x >> 24) == cmd;
    return n;
}

// The four off words are written even when there is nothing to light, so lights from an earlier
// draw do not stay on. Ambient without a set writes no words at all.
TEST(VtgLight, NoSetOrEmptySetTurnsAllFourOff) {
    PacketFrame f;
    const W off = {0x18000000, 0x19000000, 0x1A000000, 0x1B000000};
    EXPECT_EQ(Words([&](uint32_t* p) { return VtgLight__Emit(p, f.packet); }), off);
    EXPECT_EQ(Words([&](uint32_t* p) { return VtgLight__EmitAmbient(p, f.packet); }), W{});
    VtgLightDesc desc;
    VtgLight__InitDesc(&desc);
    VtgPacket__SetLights(f.packet, VtgLight__CreateSet(f.ctx, &desc));
    EXPECT_EQ(Words([&](uint32_t* p) { return VtgLight__Emit(p, f.packet); }), off);
}

// Six lights compete for four places: the directional ones take 0 to 2, the first point light
// takes 3, and the other two point lights are left out.
TEST(VtgLight, ThreeDirectionalAndThreePointFillFourLights) {
    PacketFrame f;
    auto* dirs = TestGuest<VtgDirLight>(0);
    auto* points = TestGuest<VtgPointLight>(4096);
    for (int i = 0; i < 3; ++i) {
        // The fourth component, 7, must not affect the normalised direction: (0, 2, 0) becomes (0,
        // 1, 0), as checked on words 3 and 4 below.
        dirs[i] = VtgDirLight{{0.0f, 2.0f, 0.0f, 7.0f}, {1.0f, 0.5f, 0.0f, 1.0f}};
        points[i] = VtgPointLight{{1.0f, 2.0f, 3.0f, 1.0f}, {0.0f, 3.0f, 4.0f, 1.0f}};
    }
    VtgLightDesc desc;
    VtgLight__InitDesc(&desc);
    desc.ambient = {1.0f, 1.0f, 1.0f, 0.5f};
    desc.dirCount = 3;
    desc.dirs = dirs;
    desc.pointCount = 3;
    desc.points = points;
    VtgPacket__SetLights(f.packet, VtgLight__CreateSet(f.ctx, &desc));
    const W w = Words([&](uint32_t* p) { return VtgLight__Emit(p, f.packet); });
    for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(Count(w, 0x18 + n), 1u) << n;
    for (uint32_t x : w) {
        if ((x >> 24) >= 0x18 && (x >> 24) <= 0x1B) {
            EXPECT_EQ(x & 1, 1u) << std::hex << x;
        }
    }
    EXPECT_EQ(Count(w, 0x5F + 3), 1u);
    // Light 3 is the first point light: type 1, colour scaled by 1 / 5, linear 1 / 5.
    EXPECT_NE(std::find(w.begin(), w.end(), 0x62000101u), w.end());
    // Red, green and blue 0, 3, 4 become 0, 0.6, 0.8. The mask below drops alpha, because the top
    // byte of the word holds the command.
    const VtgColor scaled{0.0f, 3.0f * 0.2f, 4.0f * 0.2f, 0.2f};
    EXPECT_NE(std::find(w.begin(), w.end(), 0x9A000000 | (VtgMath__ColorToRgba8888(&scaled) & 0xFFFFFF)), w.end());
    EXPECT_NE(std::find(w.begin(), w.end(), 0x85000000 | VtgGe__FloatArg(0.2f)), w.end());
    // Directions are normalised.
    EXPECT_EQ(w[3], 0x63000000u);
    EXPECT_EQ(w[4], 0x64000000 | VtgGe__FloatArg(1.0f));
    // Ambient alpha travels in a word of its own: 0.5 * 255 = 127.5 is truncated to 0x7F.
    EXPECT_EQ(Words([&](uint32_t* p) { return VtgLight__EmitAmbient(p, f.packet); }), (W{0x5CFFFFFF, 0x5D00007F}));
}

// Equal angles would make the cosine difference zero and its reciprocal infinite. The expected
// value uses an inner angle of 0.475, which is 0.95 * 0.5, giving a finite width of about 85.4.
TEST(VtgLight, SpotWithEqualAnglesStaysFinite) {
    PacketFrame f;
    auto* spot = TestGuest<VtgSpotLight>(0);
    *spot = VtgSpotLight{{0, 0, 0, 1}, {0, 0, 2, 0}, {1, 0, 0, 1}, 0.5f, 0.5f};
    VtgLightDesc desc;
    VtgLight__InitDesc(&desc);
    desc.spotCount = 1;
    desc.spots = spot;
    VtgLightSet* set = VtgLight__CreateSet(f.ctx, &desc);
    const VtgSpotLightCopy& s = set->spots.get()[0];
    EXPECT_TRUE(std::isfinite(s.invConeWidth));
    EXPECT_FLOAT_EQ(s.invConeWidth, 1.0f / (std::cos(0.475f) - std::cos(0.5f)));
    // The stored copy is normalised and keeps its sign, (0, 0, 2) becoming (0, 0, 1); the negation
    // happens when the light is emitted.
    EXPECT_FLOAT_EQ(s.direction.z, 1.0f);
    VtgPacket__SetLights(f.packet, set);
    const W w = Words([&](uint32_t* p) { return VtgLight__Emit(p, f.packet); });
    EXPECT_EQ(Count(w, 0x5F), 1u);
    EXPECT_NE(std::find(w.begin(), w.end(), 0x5F000201u), w.end());
    EXPECT_NE(std::find(w.begin(), w.end(), 0x71000000 | VtgGe__FloatArg(-1.0f)), w.end());  // points back
    // The places the single spot light does not fill still get their enable words, one for each of
    // lights 1 to 3.
    EXPECT_EQ(Count(w, 0x19) + Count(w, 0x1A) + Count(w, 0x1B), 3u);
}

TEST(VtgFog, RecordAndCommands) {
    PacketFrame f;
    EXPECT_EQ(Words([&](uint32_t* p) { return VtgFog__Emit(p, f.packet); }), W{0x1F000000});
    VtgFogDesc desc;
    VtgFog__InitDesc(&desc);
    desc.color = {1.0f, 0.0f, 0.0f, 1.0f};
    // Two samples define a straight ramp: 0.5 more fog over 200 units is 0.0025 per unit. Going
    // back from 0.25 reaches zero at 200 - 100 = 100, and going on from 0.75 reaches full fog at
    // 400 + 100 = 500.
    desc.distance0 = 200.0f;
    desc.amount0 = 0.25f;
    desc.distance1 = 400.0f;
    desc.amount1 = 0.75f;
    VtgFog* fog = VtgFog__Create(f.ctx, &desc);
    EXPECT_FLOAT_EQ(fog->nearDist, 100.0f);
    EXPECT_FLOAT_EQ(fog->farDist, 500.0f);
    EXPECT_EQ(fog->color, 0xFFu);
    VtgPacket__SetFog(f.packet, fog);
    // The range goes out as the far distance and the reciprocal of far minus near, 1 / (500 -
    // 100). The enable word comes last, after the values it depends on.
    EXPECT_EQ(Words([&](uint32_t* p) { return VtgFog__Emit(p, f.packet); }),
              (W{0xCF0000FF, 0xCD000000 | VtgGe__FloatArg(500.0f), 0xCE000000 | VtgGe__FloatArg(1.0f / 400.0f),
                 0x1F000001}));
}

TEST(VtgTexture, ClutNotReadyStillWritesTheTexture) {
    auto* tex = TestGuest<VtgTexture>(0);
    auto* clut = TestGuest<VtgClut>(512);
    VtgTexture__Init(tex);
    VtgClut__Init(clut);
    tex->state = 1;
    tex->commandCount = 2;
    tex->commands[0] = 0xC2000001;
    tex->commands[1] = 0xC3000005;
    tex->function = 1;
    tex->useAlpha = 1;
    tex->magnify = 1;
    tex->levelCount = 2;
    tex->levelBias = -20.0f;  // clamped to -128
    // The palette is filled in completely before the first check, so its state alone decides
    // whether it is emitted.
    clut->format = 3;
    clut->address = 0x08100000;
    clut->stride = 64;
    clut->loadBlocks = 2;
    // Function 1 and the alpha flag share the word 0xC9000101. In 0xC8800000 the byte 0x80 is -128
    // as a signed value, the clamped bias.
    const W tail = {0xC9000101, 0xC7000000, 0xCA000000, 0xC6000100, 0xC8800000, 0xD0000000};
    W expected = {0xC2000001, 0xC3000005};
    expected.insert(expected.end(), tail.begin(), tail.end());
    // The texture's stored commands come first, then the words built from its fields. The palette
    // emitter adds nothing and hands the pointer back, so the chain still ends at the right place.
    EXPECT_EQ(Words([&](uint32_t* p) { return VtgClut__Emit(VtgTexture__Emit(p, tex), clut, 1); }), expected);
    clut->state = 2;
    // Palette 1 lies one stride of 64 bytes past the base, at 0x08100040. The 0xB0 word takes the
    // low 24 bits, 0x100040, and the 0xB1 word takes the address shifted right by 8, 0x081000.
    EXPECT_EQ(Words([&](uint32_t* p) { return VtgClut__Emit(p, clut, 1); }),
              (W{0xC500FF03, 0xB0100040, 0xB1081000, 0xC4000002}));
}

}  // namespace
