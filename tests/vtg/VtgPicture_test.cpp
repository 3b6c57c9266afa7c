// GIM pictures and animation: file checks, bounded block walks, image and
// palette creation, analysis flags, time ranges, frames and palette planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "tests/vtg/LoadedPicture.h"
#include "tools/writers/PictureWriter.h"
#include "vtg/VtgPicture.h"

namespace {

using writers::GimImageDesc;
using writers::GimPictureDesc;

GimImageDesc Image(uint16_t w, uint16_t h, uint16_t format = 3, uint16_t frames = 1, uint16_t levels = 1) {
    GimImageDesc d;
    d.format = format, d.width = w, d.height = h, d.frames = frames, d.levels = levels;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t l = 0; l < levels; ++l) {
            const uint32_t lw = std::max(1, w >> l), lh = std::max(1, h >> l);
            d.blocks.emplace_back(Pict__LevelBytes(format, lw, lh), uint8_t(f * 16 + l));
        }
    return d;
}

std::vector<uint8_t> OnePicture(const GimPictureDesc& p) { return writers::WriteGim({p}); }

TEST(PictGim, SignatureNeedsThirtyTwoBytesUnlessTheSizeIsUnknown) {
    const auto file = OnePicture({{Image(8, 8)}, {}, {}});
    PaddedCopy b(file);
    EXPECT_EQ(Pict__IsGimFile(b.data, 0), 1);
    EXPECT_EQ(Pict__IsGimFile(b.data, 20), 0);
    EXPECT_EQ(Pict__IsGimFile(b.data, 32), 1);
    b.data[3] = 'X';
    EXPECT_EQ(Pict__IsGimFile(b.data, 0), 0);
}

// Laid out by hand from the format: one picture of a 4 x 2 image of 8-bit
// indices and a palette of four 32-bit colours.
TEST(PictGim, PictureLaidOutByHand) {
    std::vector<uint8_t> file = {
        'M', 'I', 'G', '.', '0', '0', '.', '1', 'P', 'S', 'P', 0,  // 0: signature
        0xEE, 0xEE, 0xEE, 0xEE,  // 12: not read
        // 16: root block
        0x02, 0x00, 0x00, 0x00,  // type 2, a word not read
        0xF0, 0x00, 0x00, 0x00,  // size 240, with its children
        0x10, 0x00, 0x00, 0x00,  // first child at 16
        0x10, 0x00, 0x00, 0x00,  // own data at 16: none
        // 32: picture block
        0x03, 0x00, 0x00, 0x00,  // type 3: picture
        0xE0, 0x00, 0x00, 0x00,  // size 224
        0x10, 0x00, 0x00, 0x00,  // first child at 16
        0x10, 0x00, 0x00, 0x00,  // own data at 16: none
        // 48: image block
        0x04, 0x00, 0x00, 0x00,  // type 4: image
        0x70, 0x00, 0x00, 0x00,  // size 112
        0x70, 0x00, 0x00, 0x00,  // first child at 112: no children, 96 bytes of data
        0x10, 0x00, 0x00, 0x00,  // own data at 16
        // 64: image data
        0x30, 0x00,              // header size 48
        0x00, 0x00,              // reference count
        0x05, 0x00,              // format 5: 8-bit index
        0x00, 0x00,              // order: normal
        0x04, 0x00,              // width 4
        0x02, 0x00,              // height 2
        0x08, 0x00,              // 8 bits per pixel
        0x10, 0x00,              // row alignment 16
        0x01, 0x00,              // height alignment 1
        0x02, 0x00,              // two dimensions
        0x00, 0x00, 0x00, 0x00,  // not read
        0x30, 0x00, 0x00, 0x00,  // pointer table at 48
        0x40, 0x00, 0x00, 0x00,  // pixels at 64
        0x60, 0x00, 0x00, 0x00,  // total size 96
        0x00, 0x00, 0x00, 0x00,  // no plane mask
        0x01, 0x00,              // level type 1
        0x01, 0x00,              // one level
        0x03, 0x00,              // frame type 3
        0x01, 0x00,              // one frame
        0x40, 0x00, 0x00, 0x00,  // pointer table: level 0 of frame 0 at 64
    };
    file.resize(64 + 64, 0);                                  // up to the pixels
    for (uint8_t row : {0, 1})
        for (uint8_t x = 0; x < 16; ++x) file.push_back(x < 4 ? uint8_t(row * 4 + x) : 0);  // 128: rows of 16 bytes
    const uint8_t palette[] = {
        // 160: palette block
        0x05, 0x00, 0x00, 0x00,  // type 5: palette
        0x60, 0x00, 0x00, 0x00,  // size 96
        0x60, 0x00, 0x00, 0x00,  // first child at 96: 80 bytes of data
        0x10, 0x00, 0x00, 0x00,  // own data at 16
        // 176: palette data
        0x30, 0x00, 0x00, 0x00,  // header size 48, reference count
        0x03, 0x00, 0x00, 0x00,  // format 3: 8-8-8-8, order normal
        0x04, 0x00, 0x01, 0x00,  // four entries, height 1
        0x20, 0x00, 0x10, 0x00,  // 32 bits per entry, row alignment 16
        0x01, 0x00, 0x02, 0x00,  // height alignment 1, two dimensions
        0x00, 0x00, 0x00, 0x00,  // not read
        0x30, 0x00, 0x00, 0x00,  // pointer table at 48
        0x40, 0x00, 0x00, 0x00,  // colours at 64
        0x50, 0x00, 0x00, 0x00,  // total size 80
        0x00, 0x00, 0x00, 0x00,  // no plane mask
        0x02, 0x00, 0x01, 0x00,  // level type 2, one level
        0x03, 0x00, 0x01, 0x00,  // frame type 3, one frame
        0x40, 0x00, 0x00, 0x00,  // pointer table: colours at 64
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 240: colours, red green blue alpha
        0x10, 0x11, 0x12, 0x80, 0x20, 0x21, 0x22, 0x80, 0x30, 0x31, 0x32, 0x80, 0x40, 0x41, 0x42, 0x80,
    };
    file.insert(file.end(), std::begin(palette), std::end(palette));
    ASSERT_EQ(file.size(), 256u);
    LoadedPicture l(file);
    ASSERT_TRUE(l.ok);
    const PictImage* image = Pict__GetImage(l.pict);
    EXPECT_EQ(image->format, 5);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    const uint8_t* pixels = Pict__GetImagePixels(l.pict, 0, 0);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[3], 3);
    EXPECT_EQ(pixels[16 + 1], 5);
    EXPECT_EQ(Pict__GetPalette(l.pict)->format, 3);
    EXPECT_EQ(Pict__GetPalette(l.pict)->width, 4);
    const uint8_t* colours = Pict__GetPalettePixels(l.pict, 0, 0);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours[4 * 2], 0x30);
    EXPECT_EQ(colours[4 * 3 + 3], 0x80);
}

TEST(PictGim, TwoImageBlocksUseTheFirst) {
    LoadedPicture l(OnePicture({{Image(8, 8), Image(16, 32)}, {}, {}}));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Pict__GetImage(l.pict)->width, 8);
    EXPECT_EQ(Pict__GetImagePixels(l.pict, 0, 0)[0], 0);
}

TEST(PictGim, NonPowerOfTwoSizeSetsUvScale) {
    LoadedPicture l(OnePicture({{Image(300, 200)}, {}, {}}));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pict->analysis & (kPictUvInUse | kPictNotPowerOfTwo), kPictUvInUse | kPictNotPowerOfTwo);
    EXPECT_FLOAT_EQ(l.pict->uvScaleU, 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(l.pict->uvScaleV, 200.0f / 256.0f);
}

// Files that claim more than they hold are refused, and the walk ends.
TEST(PictGim, DamagedFilesAreRefused) {
    const auto good = OnePicture({{Image(8, 8, 3, 2)}, {}, {}});
    struct Case {
        const char* what;
        size_t offset;  // into the image block's data (after the 16+16+16+16 headers)
        uint32_t value;
        uint32_t bytes;
    };
    const size_t data = 16 + 16 + 16 + 16;  // signature, root, picture, image headers
    const Case cases[] = {
        {"zero-size child block", 16 + 16 + 4, 0, 4},
        {"zero frames", data + 46, 0, 2},
        {"zero levels", data + 42, 0, 2},
        {"table past the data", data + 24, 0xFFF0, 4},
        {"pixel block past the data", data + 48, 0x10000, 4},
        {"width above 512", data + 8, 513, 2},
        {"bits per pixel not the format's", data + 12, 0, 2},
    };
    for (const Case& c : cases) {
        auto file = good;
        std::memcpy(&file[c.offset], &c.value, c.bytes);
        LoadedPicture l(file);
        EXPECT_EQ(l.ok, 0) << c.what;
    }
    LoadedPicture fine(good);
    EXPECT_EQ(fine.ok, 1);
}

TEST(PictGim, SequenceWithoutEndingRunIsRefused) {
    writers::GimSequenceDesc s;
    s.tracks.push_back({3, 0, {4, 0, 4, 1, 4, 2, 4, 3}});  // no {0, v} run, and no padding after it
    LoadedPicture l(OnePicture({{Image(8, 8, 3, 2)}, {}, {s}}));
    EXPECT_EQ(l.ok, 0);
}

TEST(PictRecord, CreateImageRefusesBadArgumentsAndKeepsTheRecord) {
    Pict* p = Pict__Create(nullptr);
    ASSERT_TRUE(Pict__CreateImage(p, 3, 16, 16, 1, 1, nullptr));
    PictImage* before = Pict__GetImage(p);
    EXPECT_EQ(Pict__CreateImage(p, 3, 16, 16, 9, 1, nullptr), 0);
    EXPECT_EQ(Pict__CreateImage(p, 3, 513, 16, 1, 1, nullptr), 0);
    EXPECT_EQ(Pict__CreateImage(p, 3, 16, 16, 1, 0, nullptr), 0);
    EXPECT_EQ(Pict__GetImage(p), before);
    Pict__Release(p);
}

TEST(PictRecord, RecreatingKeepsDataAClonesStillShows) {
    Pict* p = Pict__Create(nullptr);
    ASSERT_TRUE(Pict__CreateImage(p, 3, 16, 16, 1, 2, nullptr));
    Pict* c = Pict__Clone(p, 1);
    ASSERT_NE(c, p);
    PictImage* shared = Pict__GetImage(c);
    EXPECT_EQ(shared->refs, 2);
    ASSERT_TRUE(Pict__CreateImage(p, 3, 32, 32, 1, 1, nullptr));
    EXPECT_EQ(Pict__GetImage(c), shared);
    EXPECT_EQ(shared->refs, 1);
    EXPECT_EQ(shared->width, 16);
    Pict__Release(p);
    Pict__Release(c);
}

TEST(PictRecord, FrameIndexWrapsBothWays) {
    Pict* p = Pict__Create(nullptr);
    ASSERT_TRUE(Pict__CreateImage(p, 3, 8, 8, 1, 4, nullptr));
    EXPECT_EQ(Pict__GetImagePixels(p, 0, -1), Pict__GetImagePixels(p, 0, 3));
    EXPECT_EQ(Pict__GetImagePixels(p, 0, 5), Pict__GetImagePixels(p, 0, 1));
    EXPECT_EQ(Pict__GetImagePixels(p, 1, 0), nullptr);
    EXPECT_EQ(Pict__GetImagePixels(p, 0, 1) - Pict__GetImagePixels(p, 0, 0), 8 * 32);
    Pict__Release(p);
}

TEST(PictRecord, PlaneMaskGivesShiftAndMaskPerPlane) {
    LoadedPicture l(OnePicture({{[] {
                             auto d = Image(8, 8, 5);
                             d.planeMask = 0xFF00;
                             return d;
                         }()},
                         {Image(256, 1, 3)},
                         {}}));
    ASSERT_TRUE(l.ok);
    Pict__SetPalettePlane(l.pict, 0);
    EXPECT_EQ(l.pict->paletteShift, 0u);
    EXPECT_EQ(l.pict->paletteMask, 0xFFu);
    Pict__SetPalettePlane(l.pict, 1);
    EXPECT_EQ(l.pict->paletteShift, 8u);
    EXPECT_EQ(l.pict->paletteMask, 0xFFu);
    EXPECT_EQ(Pict__CountPlaneChanges(l.pict), 2u);
}

struct RangeCase {
    int loop;
    float expected;
};
class PictRange : public testing::TestWithParam<RangeCase> {};

TEST_P(PictRange, CrossingTheEndWrapsOrHolds) {
    Pict* p = Pict__Create(nullptr);
    ASSERT_TRUE(Pict__CreateImage(p, 3, 8, 8, 1, 2, nullptr));
    Pict__SetRange(p, 0.0f, 4.0f);
    Pict__SetRate(p, 1.0f);
    Pict__SetLoop(p, GetParam().loop);
    p->time = 3.9f;
    Pict__Update(p, 0.2f);
    EXPECT_FLOAT_EQ(p->time, GetParam().expected);
    Pict__Release(p);
}
INSTANTIATE_TEST_SUITE_P(Loop, PictRange, testing::Values(RangeCase{1, 0.0f}, RangeCase{0, 4.0f}));

TEST(PictAnimation, TwoFramesStepAtRateTwelve) {
    Pict* p = Pict__Create(nullptr);
    ASSERT_TRUE(Pict__CreateImage(p, 3, 8, 8, 1, 2, nullptr));
    ASSERT_TRUE(Pict__IsAnimated(p));
    int steps = 0;
    for (; steps < 10; ++steps) {
        Pict__Update(p, 1.0f / 60.0f);
        if (p->time >= 1.0f) break;
        EXPECT_EQ(p->imageFrameA, 0) << steps;
    }
    EXPECT_LE(steps, 5);
    EXPECT_EQ(p->imageFrameA, 1);
    Pict__Release(p);
}

TEST(PictAnimation, SequenceTrackStepsFramesAndUv) {
    writers::GimSequenceDesc s;
    s.rangeEnd = 8, s.rate = 1;
    s.commands = {{32, 3}};
    s.tracks.push_back({3, 0, {-3, 0, 1, 2, 0, 3}});          // one value a unit, then hold 3
    s.tracks.push_back({16, 1, {4, 0, 4, 64, 0, 64}});        // linear u offset 0 -> 64 over 4
    LoadedPicture l(OnePicture({{Image(64, 64, 3, 4)}, {}, {s}}));
    ASSERT_TRUE(l.ok);
    Pict__SelectSequence(l.pict, 0);
    EXPECT_EQ(l.pict->blendPreset, 3u);
    Pict__Update(l.pict, 1.5f);
    EXPECT_EQ(l.pict->imageFrameA, 1);
    EXPECT_FLOAT_EQ(l.pict->uvOffsetU, 24.0f / 64.0f);
    Pict__Update(l.pict, 5.0f);
    EXPECT_EQ(l.pict->imageFrameA, 3);
    EXPECT_FLOAT_EQ(l.pict->uvOffsetU, 1.0f);
}

// What the data allocator handed out, in order, and how much.
std::vector<std::pair<void*, uint32_t>> g_taken;
void* Take(uint32_t size) {
    void* p = ::operator new(size);
    g_taken.emplace_back(p, size);
    return p;
}
void Give(void* p) { ::operator delete(p); }

struct ReachCase {
    const char* what;
    std::vector<uint8_t> file;
};

std::vector<ReachCase> ReachCases() {
    GimImageDesc palette = Image(256, 1, 3);
    GimImageDesc swizzled = Image(40, 20, 4);
    swizzled.order = 1;
    swizzled.blocks = {std::vector<uint8_t>(32 * 24, 7)};  // rows of 32 bytes in whole bands of 8
    writers::Tim2PictureDesc tim2;
    tim2.imageType = 5, tim2.width = 30, tim2.height = 9;
    tim2.levels = {std::vector<uint8_t>(30 * 9, 7)};
    tim2.clutType = 3, tim2.clutColors = 256, tim2.clut.assign(1024, 9);
    writers::BmpDesc bmp;
    bmp.width = 3, bmp.height = 5, bmp.bits = 24, bmp.pixels.assign(12 * 5, 7);
    writers::TgaDesc tga;
    tga.width = 5, tga.height = 3, tga.pixels.assign(4 * 15, 7);
    return {
        {"8-bit 392 x 392, the menu's wheel", OnePicture({{Image(392, 392, 5)}, {palette}, {}})},
        {"32-bit 16 x 16", OnePicture({{Image(16, 16)}, {}, {}})},
        {"32-bit 24 x 12 of two levels", OnePicture({{Image(24, 12, 3, 1, 2)}, {}, {}})},
        {"8-bit 20 x 10 of two frames", OnePicture({{Image(20, 10, 5, 2)}, {palette}, {}})},
        {"4-bit 40 x 20 swizzled", OnePicture({{swizzled}, {}, {}})},
        {"TIM2 8-bit 30 x 9", writers::WriteTim2({tim2})},
        {"BMP 24-bit 3 x 5", writers::WriteBmp(bmp)},
        {"TGA 32-bit 5 x 3", writers::WriteTga(tga)},
    };
}

// The engine reads every level the emitted commands name at their
// power-of-two size. Those bytes lie in the image's own allocation, all zero
// past the picture's data, and the planner asks for what the load takes.
TEST(PictMemory, TheImageCoversWhatTheEngineReadsAndThePlanMatchesTheLoad) {
    for (const ReachCase& c : ReachCases()) {
        SCOPED_TRACE(c.what);
        g_taken.clear();
        Pict__SetDataAllocator(Take, Give);
        PaddedCopy buf(c.file);
        uint32_t plan[2];
        const uint32_t planned = Pict__PlanLoad(buf.data, buf.size, 0, plan);
        Pict* p = Pict__Create(nullptr);
        ASSERT_TRUE(Pict__Load(p, buf.data, buf.size, 0));
        ASSERT_EQ(g_taken.size(), planned);
        for (uint32_t i = 0; i < planned; ++i) EXPECT_EQ(g_taken[i].second, plan[i]) << i;
        const PictImage* img = Pict__GetImage(p);
        const auto* start = reinterpret_cast<const uint8_t*>(img);
        uint32_t bytes = 0;
        for (const auto& [at, size] : g_taken)
            if (at == img) bytes = size;
        ASSERT_NE(bytes, 0u);

        uint32_t words[64] = {};
        const uint32_t* end = VtgPicture__EmitTexture(words, p);
        uint32_t mode = 0, addr[8] = {}, stride[8] = {}, size[8] = {}, levels = 0;
        for (const uint32_t* w = words; w < end; ++w) {
            const uint32_t op = *w >> 24, arg = *w & 0xFFFFFF;
            if (op == 0xC2) mode = arg;
            if (op >= 0xA0 && op < 0xA8) addr[op - 0xA0] |= arg, levels = std::max(levels, op - 0xA0 + 1);
            if (op >= 0xA8 && op < 0xB0) addr[op - 0xA8] |= (arg & 0xFF0000) << 8, stride[op - 0xA8] = arg & 0xFFFF;
            if (op >= 0xB8 && op < 0xC0) size[op - 0xB8] = arg;
        }
        ASSERT_GE(levels, 1u);
        for (uint32_t l = 0; l < levels; ++l) {
            const uint32_t wide = 1u << (size[l] & 15), high = 1u << (size[l] >> 8 & 15);
            uint32_t pitch = (stride[l] ? stride[l] : wide) * img->bpp / 8;
            const uint32_t last = (wide * img->bpp + 7) / 8 - 1;  // the last byte of a row
            uint32_t reach = (high - 1) * pitch + last + 1;
            if (mode & 1) {
                pitch = (pitch + 15) & ~15u;
                const uint32_t y = high - 1;
                reach = ((y >> 3) * (pitch >> 4) + (last >> 4)) * 128 + (y & 7) * 16 + (last & 15) + 1;
            }
            const uint8_t* pixels = guest::FromGuest<uint8_t>(addr[l]);
            ASSERT_GE(pixels, start) << l;
            EXPECT_LE(pixels + reach, start + bytes) << "level " << l;
        }
        ASSERT_LE(img->totalSize, bytes);
        EXPECT_EQ(std::count(start + img->totalSize, start + bytes, 0), bytes - img->totalSize);
        Pict__Release(p);
        Pict__SetDataAllocator(nullptr, nullptr);
    }
}

}  // namespace
