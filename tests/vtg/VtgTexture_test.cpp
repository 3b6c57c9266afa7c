// Texture objects from TIM2 data and pictures, and the texture-memory cache:
// fitting, eviction and the copy order of moved blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/writers/PictureWriter.h"
#include "vtg/VtgPicture.h"
#include "vtg/VtgTexCache.h"
#include "vtg/VtgTim2.h"

namespace {

// Owns a heap copy of a file image, which the set-up functions under test may rewrite in place.
// The destructor frees the array, so keep an instance as a local and do not copy it.
struct GuestBytes {
    explicit GuestBytes(const std::vector<uint8_t>& v) : data(new uint8_t[v.size()]), size(uint32_t(v.size())) {
        std::memcpy(data, v.data(), v.size());
    }
    ~GuestBytes() { delete[] data; }
    uint8_t* data;
    uint32_t size;
};

// In the table below, expected is 1 for an accepted TIM2 header, 2 for a CLT2 signature and 0 for
// a refusal.
struct CheckCase {
    const char* sig;
    uint8_t version, alignment;
    int expected;
};

TEST(VtgTim2, CheckAcceptsTheKnownVersions) {
    const CheckCase cases[] = {
        {"TIM2", 3, 1, 1}, {"TIM2", 0x82, 1, 1}, {"TIM2", 4, 1, 1}, {"TIM2", 4, 2, 0},
        {"TIM2", 5, 0, 0}, {"CLT2", 3, 0, 2}, {"TIM3", 3, 0, 0},
    };
    for (const CheckCase& c : cases) {
        // The rest of the header stays zero, so the result depends on the signature in bytes 0 to
        // 3, the version in byte 4 and the alignment in byte 5. Version 4 passes with alignment 1
        // and fails with 2.
        uint8_t h[16] = {};
        std::memcpy(h, c.sig, 4);
        h[4] = c.version, h[5] = c.alignment;
        EXPECT_EQ(VtgTim2__Check(h, 16), c.expected) << c.sig << " " << int(c.version);
    }
}

writers::Tim2PictureDesc Picture(uint8_t type, uint16_t w, uint16_t h) {
    writers::Tim2PictureDesc t;
    t.imageType = type, t.width = w, t.height = h;
    // Type 4 packs two texels into a byte and rounds each row up, so 3 x 8 needs (3 + 1) / 2 * 8 =
    // 16 bytes.
    const uint32_t bytes = type == 3 ? 4u * w * h : type == 4 ? (w + 1u) / 2 * h : type == 1 ? 2u * w * h : 1u * w * h;
    std::vector<uint8_t> px(bytes);
    // Since 7 is odd, the pattern repeats only after 256 bytes, so a block moved by 16 bytes shows
    // up in a compare.
    for (uint32_t i = 0; i < bytes; ++i) px[i] = uint8_t(i * 7);
    t.levels = {px};
    return t;
}

TEST(VtgTextureTim2, LargePictureIsSwizzledWithPowerOfTwoSizeWords) {
    GuestBytes f(writers::WriteTim2({Picture(3, 256, 256)}));
    // Set-up converts the file in place, so the original bytes must be saved first.
    const std::vector<uint8_t> before(f.data, f.data + f.size);
    VtgTexture t;
    VtgTexture__Init(&t);
    ASSERT_EQ(VtgTexture__InitFromTim2Simple(&t, f.data, 0, 0, f.size), 0u);
    EXPECT_EQ(t.state, 1);
    EXPECT_EQ(t.commands[0] & 1, 1u);
    // The size fields hold base-two logarithms: 256 is 2^8, hence 8 in the low byte for the width
    // and 8 in the next for the height.
    EXPECT_EQ(t.commands[5], 0xB8000000u | 8 | 8 << 8);
    EXPECT_EQ(f.data[4], kTim2Converted);
    // Row 1's first texel follows row 0's first 16 bytes (colour bytes; alpha was rescaled).
    const uint8_t* px = VtgTim2__GetImageData(VtgTim2__GetPicture(f.data, 0, f.size), 0);
    // The pixels start at byte 64 and a row is 256 * 4 = 1024 bytes. Left linear, bytes 16 to 18
    // would be 112, 119, 126; row 1 starts with 0, 7, 14, so the compare tells the two layouts
    // apart.
    EXPECT_EQ(0, std::memcmp(px + 16, &before[64 + 1024], 3));
    // A second set-up leaves the converted file alone.
    const std::vector<uint8_t> converted(f.data, f.data + f.size);
    ASSERT_EQ(VtgTexture__InitFromTim2Simple(&t, f.data, 0, 0, f.size), 0u);
    EXPECT_EQ(std::vector<uint8_t>(f.data, f.data + f.size), converted);
    // Swizzled texels cannot be read row by row, so no linear pointer is given; the linear
    // pictures in the next test do get one.
    EXPECT_EQ(VtgTexture__GetLinearPixels(&t, 0), nullptr);
}

TEST(VtgTextureTim2, SmallOrRaggedPicturesStayLinear) {
    // At four bits a texel, 4 x 4 and 3 x 8 have rows of 2 bytes, short of a 16-byte swizzle
    // block. 64 x 12 has 32-byte rows, but 12 rows do not divide into blocks of eight.
    for (auto [w, h] : {std::pair<uint16_t, uint16_t>{4, 4}, {64, 12}, {3, 8}}) {
        GuestBytes f(writers::WriteTim2({Picture(4, w, h)}));
        const std::vector<uint8_t> before(f.data, f.data + f.size);
        VtgTexture t;
        VtgTexture__Init(&t);
        ASSERT_EQ(VtgTexture__InitFromTim2Simple(&t, f.data, 0, 0, f.size), 0u) << w << "x" << h;
        EXPECT_EQ(t.commands[0] & 1, 0u) << w << "x" << h;
        // Only the bytes from 64 on are compared, so the test makes no claim about the headers.
        EXPECT_EQ(0, std::memcmp(f.data + 64, &before[64], f.size - 64));
        EXPECT_NE(VtgTexture__GetLinearPixels(&t, 0), nullptr);
    }
}

TEST(VtgTextureTim2, WidthThreeRoundsTheSizeFieldUp) {
    GuestBytes f(writers::WriteTim2({Picture(5, 3, 4)}));
    VtgTexture t;
    VtgTexture__Init(&t);
    ASSERT_EQ(VtgTexture__InitFromTim2Simple(&t, f.data, 0, 0, f.size), 0u);
    // Width 3 rounds up to 4 = 2^2, giving 2; height 4 is already 2^2.
    EXPECT_EQ(t.commands[5] & 0xFF, 2u);
    EXPECT_EQ(t.commands[5] >> 8 & 0xFF, 2u);
}

TEST(VtgTextureTim2, RefusesTwentyFourBitsAndDataOutsideTheFile) {
    GuestBytes rgb(writers::WriteTim2({Picture(2, 8, 8)}));
    VtgTexture t;
    VtgTexture__Init(&t);
    EXPECT_EQ(VtgTexture__InitFromTim2Simple(&t, rgb.data, 0, 0, rgb.size), 3u);
    GuestBytes cut(writers::WriteTim2({Picture(3, 16, 16)}));
    // Only the stated size shrinks, while the buffer stays whole. The last 16 of the 1024 pixel
    // bytes then lie past the end of the file.
    EXPECT_EQ(VtgTexture__InitFromTim2Simple(&t, cut.data, 0, 0, cut.size - 16), 3u);
}

TEST(VtgClutTim2, EightBitTablesArePutInOrderOnce) {
    auto p = Picture(5, 16, 16);
    p.clutType = 3, p.clutColors = 256;
    // Red holds the entry's own index, so a moved entry shows where it came from.
    for (uint32_t i = 0; i < 256; ++i) p.clut.insert(p.clut.end(), {uint8_t(i), 0, 0, 64});
    GuestBytes f(writers::WriteTim2({p}));
    VtgClut c;
    VtgClut__Init(&c);
    ASSERT_EQ(VtgClut__InitFromTim2(&c, f.data, 0, f.size), 0u);
    const uint8_t* e = guest::FromGuest<uint8_t>(c.address, 1024);
    // Entry 8 now holds the file's entry 16, and alpha 64 has become 127. The repeated call must
    // change neither: a second reorder or rescale would show in these same two bytes.
    EXPECT_EQ(e[4 * 8], 16);
    EXPECT_EQ(e[4 * 8 + 3], 127);
    ASSERT_EQ(VtgClut__InitFromTim2(&c, f.data, 0, f.size), 0u);
    EXPECT_EQ(e[4 * 8], 16);
    EXPECT_EQ(e[4 * 8 + 3], 127);
    // 256 entries of 4 bytes are 1024 bytes, or 32 blocks of 32 bytes.
    EXPECT_EQ(c.loadBlocks, 32);
    EXPECT_EQ(c.format, 3);
    GuestBytes none(writers::WriteTim2({Picture(5, 16, 16)}));
    EXPECT_EQ(VtgClut__InitFromTim2(&c, none.data, 0, none.size), 11u);
}

TEST(VtgTextureGim, PictureTextureIsFixedWithItsSize) {
    writers::GimImageDesc img;
    img.format = 3, img.width = 32, img.height = 16;
    img.blocks = {std::vector<uint8_t>(32 * 16 * 4, 9)};
    GuestBytes f(writers::WriteGim({{{img}, {}, {}}}));
    VtgTexture t;
    VtgTexture__Init(&t);
    ASSERT_EQ(VtgTexture__InitFromGim(&t, f.data, f.size, 0), 0u);
    EXPECT_EQ(t.state, 3);
    EXPECT_EQ(t.fixed, 1u);
    // Level sizes halve from 32 x 16 and stop at 1: level 1 is 16 wide, and at level 9 the height
    // 16 >> 9 would be 0.
    EXPECT_EQ(VtgTexture__GetLevelWidth(&t, 1), 16u);
    EXPECT_EQ(VtgTexture__GetLevelHeight(&t, 9), 1u);
    EXPECT_EQ(VtgTexture__GetLinearPixels(&t, 0)[0], 9);
    VtgTexture__Release(&t);
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(VtgTexture__InitFromGim(&t, f.data, 20, 0), 1u);
}

// A cache of 100 units over a store of eight block records.
struct Cache {
    Cache() : store(new VtgVramBlock[8]), stack(new Ptr32<VtgVramBlock>[8]), cache(new VtgVramCache) {
        VtgVramCache__Init(cache, store, 8, stack);
        VtgVramCache__SetSize(cache, 100);
    }
    // Term runs while the block records and the stack still exist; they are freed only afterwards.
    ~Cache() {
        VtgVramCache__Term(cache);
        delete cache;
        delete[] stack;
        delete[] store;
    }
    // Runs one whole group: begin, fit, commit. A reference from an earlier group can be evicted
    // unless it is passed again.
    uint32_t Fit(std::initializer_list<VtgVramRef*> refs) {
        VtgVramCache__BeginGroup(cache);
        std::vector<VtgVramRef*> v(refs);
        const uint32_t r = VtgVramCache__Fit(cache, v.data(), uint32_t(v.size()));
        VtgVramCache__Commit(cache);
        return r;
    }
    VtgVramBlock* store;
    Ptr32<VtgVramBlock>* stack;
    VtgVramCache* cache;
};

struct Refs {
    Refs() : r(new VtgVramRef[5]) {
        for (int i = 0; i < 5; ++i) VtgVramRef__Init(&r[i]);
    }
    ~Refs() { delete[] r; }
    VtgVramRef* r;
};

TEST(VtgVramCache, TheSameReferenceTwiceCountsOnce) {
    Refs refs;  // outlives the cache, whose blocks point back at them
    Cache c;
    // Counted twice, 60 would come to 120 and pass the 100 units. In the next group 60 + 50 = 110
    // really does not fit.
    refs.r[0].size = 60;
    EXPECT_EQ(c.Fit({&refs.r[0], &refs.r[0]}), 0u);
    EXPECT_EQ(c.cache->locked, 60u);
    refs.r[1].size = 50;
    EXPECT_EQ(c.Fit({&refs.r[0], &refs.r[1]}), kVramNoFit);
}

TEST(VtgVramCache, EvictionMovesTheBlocksBehindInASafeOrder) {
    Refs refs;  // outlives the cache, whose blocks point back at them
    Cache c;
    // Each block gets a group of its own. They end up at 0, 20, 40 and 60, with 20 units free at
    // 80.
    for (int i = 0; i < 4; ++i) {
        refs.r[i].size = 20;
        ASSERT_EQ(c.Fit({&refs.r[i]}), 0u);
    }
    // r1 and r3 stay locked, so no run of free or unlocked blocks holds 30
    // units: the free tail and r0 are evicted into one block at the start.
    refs.r[4].size = 30;
    // Evicting r0 and taking the free tail gives 40 units at the start. r1, r2 and r3 each move up
    // by 20, to 40, 60 and 80.
    ASSERT_EQ(c.Fit({&refs.r[1], &refs.r[3], &refs.r[4]}), 0u);
    EXPECT_FALSE(refs.r[0].block);
    ASSERT_TRUE(refs.r[4].block);
    EXPECT_EQ(refs.r[4].block->address, 0u);
    EXPECT_EQ(refs.r[1].block->address, 40u);
    EXPECT_EQ(refs.r[3].block->address, 80u);
    // Everything behind the freed space moved up; the copy order is the highest first.
    std::vector<VtgVramBlock*> moved;
    for (VtgVramBlock* b = c.cache->sentinel.link[kVramListMoved].next.get(); b != &c.cache->sentinel;
         b = b->link[kVramListMoved].next.get())
        moved.push_back(b);
    ASSERT_EQ(moved.size(), 3u);
    for (size_t i = 0; i < moved.size(); ++i) {
        // Each target is the old place of the block above: r2 goes to 60, where r3 was. Copying r3
        // first keeps its texels from being overwritten.
        EXPECT_GT(moved[i]->address, moved[i]->prevAddress);
        if (i) {
            EXPECT_LT(moved[i]->address, moved[i - 1]->address);
        }
    }
    uint32_t end = 0;
    for (VtgVramBlock* b = c.cache->sentinel.link[kVramListAddress].next.get(); b != &c.cache->sentinel;
         b = b->link[kVramListAddress].next.get())
        end = b->address + b->size;
    // The last block in address order must still end at the cache size, so no units were lost or
    // added by the move.
    EXPECT_EQ(end, 100u);
}

}  // namespace
