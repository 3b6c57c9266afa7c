// BMP, TGA and TIM2 pictures through the picture library, with a cross-check
// of BMP and TGA decoding against files that ImageMagick writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/vtg/LoadedPicture.h"
#include "tools/writers/PictureReader.h"
#include "tools/writers/PictureWriter.h"
#include "vtg/VtgPicture.h"

namespace {

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

writers::BmpDesc Bmp4(uint32_t tableEntries) {
    writers::BmpDesc d;
    d.width = 2, d.height = 1, d.bits = 4;
    for (uint32_t i = 0; i < tableEntries; ++i) d.table.push_back(0x00102030 + i);
    d.pixels = {0x12, 0, 0, 0};
    return d;
}

TEST(PictBmp, FourBitPaletteSizeFollowsTheTable) {
    LoadedPicture small(writers::WriteBmp(Bmp4(16)));
    ASSERT_TRUE(small.ok);
    EXPECT_EQ(Pict__GetPalette(small.pict)->width, 16);
    EXPECT_EQ(Word(small.Palette() + 4), 0xFF312010u);  // blue, green, red become red, green, blue, 255
    EXPECT_EQ(small.Pixels()[0], 0x21);                  // the left pixel in the low nibble

    LoadedPicture big(writers::WriteBmp(Bmp4(20)));
    ASSERT_TRUE(big.ok);
    EXPECT_EQ(Pict__GetPalette(big.pict)->width, 256);
    EXPECT_EQ(Word(big.Palette() + 4 * 19), 0xFF432010u);
    EXPECT_EQ(Word(big.Palette() + 4 * 20), 0u);
}

TEST(PictBmp, SixteenBitsWithBitfieldsIs565WithRedLow) {
    writers::BmpDesc d;
    d.width = 2, d.height = 1, d.bits = 16, d.compression = 3;
    d.pixels = {0x00, 0xF8, 0x1F, 0x00};  // pure red, pure blue in the file's 565
    LoadedPicture l(writers::WriteBmp(d));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Pict__GetImage(l.pict)->format, 0);
    EXPECT_EQ(l.Pixels()[0] | l.Pixels()[1] << 8, 0x001F);
    EXPECT_EQ(l.Pixels()[2] | l.Pixels()[3] << 8, 0xF800);
}

TEST(PictBmp, RefusedPictures) {
    auto topDown = Bmp4(16);
    topDown.height = -1;
    auto noBits = Bmp4(16);
    noBits.bits = 2;
    auto truncated = writers::WriteBmp(Bmp4(16));
    truncated.resize(truncated.size() - 4);
    EXPECT_EQ(LoadedPicture(writers::WriteBmp(topDown)).ok, 0);
    EXPECT_EQ(LoadedPicture(writers::WriteBmp(noBits)).ok, 0);
    EXPECT_EQ(LoadedPicture(truncated).ok, 0);
}

TEST(PictBmp, RunLengthRunsAreCutAtTheRowEnd) {
    writers::BmpDesc d;
    d.width = 4, d.height = 2, d.bits = 8, d.compression = 1;
    d.table = {0, 0xFFFFFF};
    d.pixels = {6, 1, 0, 0, 2, 1, 0, 1};  // 6 of 1 on a 4-wide row, end of row, 2 of 1, end
    LoadedPicture l(writers::WriteBmp(d));
    ASSERT_TRUE(l.ok);
    const uint8_t* bottom = l.Pixels() + 16;  // the file's first row is the image's last
    const uint8_t* top = l.Pixels();
    EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 4), (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<uint8_t>(top, top + 4), (std::vector<uint8_t>{1, 1, 0, 0}));
}

TEST(PictTga, GreyIsRefusedAndRunLengthRgbGetsFullAlpha) {
    writers::TgaDesc grey;
    grey.imageType = 3, grey.depth = 8, grey.pixels = {0};
    EXPECT_EQ(LoadedPicture(writers::WriteTga(grey)).ok, 0);

    writers::TgaDesc d;
    d.imageType = 10, d.depth = 24, d.width = 4, d.height = 2, d.descriptor = 0x20;
    // raw 2 (P, Q), repeat 5 (R) across the row end, raw 1 (S)
    d.pixels = {0x01, 1, 2, 3, 4, 5, 6, 0x84, 7, 8, 9, 0x00, 10, 11, 12};
    LoadedPicture l(writers::WriteTga(d));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Pict__GetImage(l.pict)->format, 3);
    const uint8_t* row0 = l.Pixels();
    const uint8_t* row1 = l.Pixels() + 16;
    EXPECT_EQ(Word(row0), 0xFF010203u);
    EXPECT_EQ(Word(row0 + 8), 0xFF070809u);
    EXPECT_EQ(Word(row0 + 12), 0xFF070809u);
    EXPECT_EQ(Word(row1 + 8), 0xFF070809u);
    EXPECT_EQ(Word(row1 + 12), 0xFF0A0B0Cu);
}

TEST(PictTga, PacketRunningPastThePictureIsBounded) {
    writers::TgaDesc d;
    d.imageType = 10, d.depth = 32, d.width = 2, d.height = 1;
    d.pixels = {0xFF, 1, 2, 3, 4};  // 128 pixels asked for 2
    EXPECT_EQ(LoadedPicture(writers::WriteTga(d)).ok, 1);
    d.pixels = {0x05, 1, 2, 3, 4};  // raw packet longer than the data
    EXPECT_EQ(LoadedPicture(writers::WriteTga(d)).ok, 0);
}

writers::Tim2PictureDesc Tim2Indexed(uint8_t imageType, uint16_t colours, uint8_t clutType) {
    writers::Tim2PictureDesc t;
    t.imageType = imageType;
    t.width = 16, t.height = 16;
    t.levels = {std::vector<uint8_t>(imageType == 4 ? 128 : 256, 0)};
    t.clutType = clutType, t.clutColors = colours;
    for (uint32_t i = 0; i < colours; ++i) t.clut.insert(t.clut.end(), {uint8_t(i), 0, 0, 128});
    return t;
}

// Laid out by hand from the format: one 4 x 2 picture of 4-bit indices with
// 16 colours of 16 bits.
TEST(PictTim2, PictureLaidOutByHand) {
    std::vector<uint8_t> file = {
        'T', 'I', 'M', '2',      // 0: signature
        0x04,                    // 4: not read
        0x00,                    // 5: alignment kind 0: the first picture at 16
        0x01, 0x00,              // 6: one picture
        0, 0, 0, 0, 0, 0, 0, 0,  // 8: not read
        // 16: picture header
        0x54, 0x00, 0x00, 0x00,  // total size 84
        0x20, 0x00, 0x00, 0x00,  // not read
        0x04, 0x00, 0x00, 0x00,  // image data size 4
        0x30, 0x00,              // header size 48
        0x10, 0x00,              // 16 palette colours
        0x00,                    // not read
        0x01,                    // one level
        0x01,                    // palette type 1: 16-bit colours (16 entries: the order does not matter)
        0x04,                    // image type 4: 4-bit indices
        0x04, 0x00,              // width 4
        0x02, 0x00,              // height 2
    };
    file.resize(16 + 48, 0);     // the rest of the picture header is not read
    for (uint8_t b : {0x10, 0x32, 0x54, 0x76}) file.push_back(b);   // 64: two rows of two bytes
    for (uint8_t i = 0; i < 16; ++i) file.insert(file.end(), {i, 0x80});   // 68: colour i is 0x8000 + i
    ASSERT_EQ(file.size(), 16u + 84u);
    LoadedPicture l(file);
    ASSERT_TRUE(l.ok);
    const PictImage* image = Pict__GetImage(l.pict);
    EXPECT_EQ(image->format, 4);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(l.Pixels()[0], 0x10);
    EXPECT_EQ(l.Pixels()[1], 0x32);
    EXPECT_EQ(l.Pixels()[16], 0x54);   // destination rows are padded to 16 bytes
    EXPECT_EQ(l.Pixels()[17], 0x76);
    ASSERT_NE(l.Palette(), nullptr);
    EXPECT_EQ(Pict__GetPalette(l.pict)->format, 1);   // 16-bit colours give 5-5-5-1
    EXPECT_EQ(Pict__GetPalette(l.pict)->width, 16);
    EXPECT_EQ(l.Palette()[2 * 3] | l.Palette()[2 * 3 + 1] << 8, 0x8003);
    EXPECT_EQ(l.Palette()[2 * 15] | l.Palette()[2 * 15 + 1] << 8, 0x800F);
}

TEST(PictTim2, RearrangedPaletteOf256ColoursIsPutInOrder) {
    LoadedPicture l(writers::WriteTim2({Tim2Indexed(5, 256, 3)}));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.Palette()[4 * 8], 16);
    EXPECT_EQ(l.Palette()[4 * 16], 8);
    EXPECT_EQ(l.Palette()[4 * 40], 48);
    EXPECT_EQ(l.Palette()[4 * 7], 7);

    LoadedPicture plain(writers::WriteTim2({Tim2Indexed(5, 256, 0x83)}));
    EXPECT_EQ(plain.Palette()[4 * 8], 8);
    LoadedPicture sixteen(writers::WriteTim2({Tim2Indexed(4, 16, 3)}));
    ASSERT_TRUE(sixteen.ok);
    EXPECT_EQ(sixteen.Palette()[4 * 8], 8);
}

TEST(PictTim2, AlphaOf128IsOpaque) {
    writers::Tim2PictureDesc t;
    t.imageType = 3, t.width = 2, t.height = 1;
    t.levels = {{1, 2, 3, 128, 4, 5, 6, 64}};
    LoadedPicture l(writers::WriteTim2({t}));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.Pixels()[3], 255);
    EXPECT_EQ(l.Pixels()[7], 127);
}

TEST(PictTim2, PictureSkippingStaysInsideTheFile) {
    auto file = writers::WriteTim2({Tim2Indexed(5, 256, 3), Tim2Indexed(5, 256, 3)});
    std::vector<uint8_t> copy(file);
    Pict* p = Pict__Create(nullptr);
    EXPECT_EQ(Pict__LoadTim2(p, copy.data(), uint32_t(copy.size()), 1), 1);
    EXPECT_EQ(Pict__LoadTim2(p, copy.data(), uint32_t(copy.size()), 2), 0);
    EXPECT_EQ(Pict__LoadTim2(p, copy.data(), uint32_t(copy.size()), -1), 0);
    const uint32_t huge = 0x7FFFFFF0;
    std::memcpy(&copy[16], &huge, 4);  // the first picture's total size
    EXPECT_EQ(Pict__LoadTim2(p, copy.data(), uint32_t(copy.size()), 1), 0);
    Pict__Release(p);
}

// ImageMagick writes the files and decodes them to raw RGBA; ours must agree.
// Its raw output keeps the stored row order, so it is asked to orient first.
class PictImageMagick : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is missing";
        dir_ = testing::TempDir() + "pict_im_" + std::to_string(::getpid());
        std::system(("mkdir -p " + dir_).c_str());
        // A 7 x 5 picture with distinct colours (odd sizes exercise row padding).
        std::string ppm = "P6\n7 5\n255\n";
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) ppm += {char(x * 36), char(y * 60), char((x * y * 13) & 255)};
        std::ofstream(dir_ + "/in.ppm", std::ios::binary) << ppm;
    }
    std::vector<uint8_t> Read(const std::string& name) {
        std::ifstream f(dir_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    bool Convert(const std::string& args) { return std::system(("cd " + dir_ + " && convert " + args).c_str()) == 0; }
    std::string dir_;
};

TEST_F(PictImageMagick, BmpAndTgaDecodeAsImageMagickDecodesThem) {
    const char* cases[][2] = {
        {"in.ppm BMP3:rgb24.bmp", "rgb24.bmp"},
        {"in.ppm -colors 12 -type Palette BMP3:pal8.bmp", "pal8.bmp"},
        {"in.ppm -colors 12 -type Palette -compress RLE BMP3:rle8.bmp", "rle8.bmp"},
        {"in.ppm -alpha on -channel A -evaluate set 50% +channel BMP:rgba32.bmp", "rgba32.bmp"},
        {"in.ppm tga24.tga", "tga24.tga"},
        {"in.ppm -compress RLE rle24.tga", "rle24.tga"},
        {"in.ppm -colors 12 -type Palette cmap.tga", "cmap.tga"},
        {"in.ppm -colors 12 -type Palette -compress RLE cmaprle.tga", "cmaprle.tga"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c[1]);
        ASSERT_TRUE(Convert(c[0]));
        ASSERT_TRUE(Convert(std::string(c[1]) + " -auto-orient -depth 8 rgba:" + c[1] + ".raw"));
        LoadedPicture l(Read(c[1]));
        ASSERT_EQ(l.ok, 1);
        const writers::Rgba ours = writers::PictToRgba(l.pict, 0, 0);
        ASSERT_EQ(ours.width, 7u);
        ASSERT_EQ(ours.height, 5u);
        EXPECT_EQ(ours.pixels, Read(std::string(c[1]) + ".raw"));
    }
}

}  // namespace
