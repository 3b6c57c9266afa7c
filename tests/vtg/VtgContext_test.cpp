// Frames of the render context: default state, ring slices, packet order,
// frame-memory accounting and the texture overflow result.
#include "vtg/VtgContext.h"

#include <gtest/gtest.h>

#include <cstring>

#include "VtgTestFrame.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

// Builds small frames between VtgContext__BeginFrame and VtgContext__EndFrame, then reads back the
// finished command list and the context's counters. FlattenList turns the list into the words that
// run, in order, so the order of packets and segments can be compared directly. Each frame starts
// with these 16 default words, which AfterDefaults cuts off. Packets are told apart by marker
// words that carry an id in their low bits.
const std::vector<uint32_t> kDefaults = {0xDF000032, 0xE0000000, 0xE1000000, 0x21000001, 0x22000001, 0xDBFF0006,
                                         0x23000001, 0xDE000007, 0x24000000, 0x1D000000, 0x1F000000, 0x27000000,
                                         0x28000000, 0x1E000000, 0xD4000000, 0xD5043DDF};

// A pre-segment holding one marker word (emissive colour, harmless state).
void AddMarker(VtgPacket* p, uint32_t id) {
    // Begin hands out the address to write at, and End needs the address just past the last word,
    // which WriteWords returns. The id must fit in the low 24 bits, or it would change the top
    // byte.
    const guest::GuestAddr start = VtgPacket__BeginPreSegment(p);
    VtgPacket__EndPreSegment(p, WriteWords(start, {0x54000000 | id}));
}

// The list must hold at least the 16 default words, otherwise the first iterator lies past the
// end. Their values are not checked here.
std::vector<uint32_t> AfterDefaults(const FlatList& f) {
    return std::vector<uint32_t>(f.words.begin() + static_cast<long>(kDefaults.size()), f.words.end());
}

TEST(VtgContext, SizeIsTheBuildsOwn) {
    EXPECT_EQ(VtgSystem__GetContextSize(0), 508);
    EXPECT_EQ(VtgSystem__GetContextSize(1), -1);
}

TEST(VtgContext, EmptyFrameIsDefaultsHopAndRet) {
    VtgContext* ctx = NewTestContext();
    VtgContext__BeginFrame(ctx);
    EXPECT_EQ(VtgContext__EndFrame(ctx), 0u);
    const guest::GuestAddr list = VtgContext__GetFrameList(ctx);
    const uint32_t* w = guest::FromGuest<uint32_t>(list, 19);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(w, w + 16), kDefaults);
    // The hop goes to the word right behind it, number 18, which closes the list. Its address is
    // split over two words: for 0x08812348 they are 0x10088123, with bits 8 to 27, and 0x08812348,
    // with the low 24 bits.
    const guest::GuestAddr next = list + 18 * 4;
    EXPECT_EQ(w[16], 0x10000000 | ((next & 0x0FFFFFFF) >> 8));
    EXPECT_EQ(w[17], 0x08000000 | (next & 0xFFFFFF));
    EXPECT_EQ(w[18], 0x0B000000u);
    const FlatList f = FlattenList(list);
    // The flattened words leave out the hop and the closing word, so exactly the defaults remain.
    EXPECT_EQ(f.words, kDefaults);
    EXPECT_TRUE(f.endedWithRet);
}

TEST(VtgContext, FramesAlternateSlicesAndCount) {
    VtgContext* ctx = NewTestContext();
    guest::GuestAddr starts[3];
    for (auto& s : starts) {
        VtgContext__BeginFrame(ctx);
        VtgContext__EndFrame(ctx);
        s = VtgContext__GetFrameList(ctx);
    }
    // There are two slices, 0xB5000 bytes apart, and the third frame reuses the first. A frame's
    // list is therefore overwritten two frames later.
    EXPECT_EQ(starts[1] - starts[0], 0xB5000u);
    EXPECT_EQ(starts[2], starts[0]);
    EXPECT_EQ(ctx->frameCounter, 3u);
    EXPECT_EQ(VtgContext__GetWritePointer(ctx) & guest::kUncachedBit, guest::kUncachedBit);
}

TEST(VtgContext, PacketsRunInKeyOrderAndEqualKeysKeepCreationOrder) {
    VtgContext* ctx = NewTestContext();
    VtgContext__BeginFrame(ctx);
    // The expected order is 2, 5, 3, 4, 6, 1. Packet 5 runs before 3 although -0.0f == 0.0f in
    // C++, so the sign of zero counts in the sort; 3, 4 and 6 share a key and stay in creation
    // order.
    const struct { float key; uint32_t id; } packets[] = {{1.0f, 1}, {-1.0f, 2}, {0.0f, 3}, {0.0f, 4}, {-0.0f, 5}, {0.0f, 6}};
    for (const auto& p : packets) AddMarker(VtgPacket__Create(ctx, p.key), p.id);
    EXPECT_EQ(VtgContext__EndFrame(ctx), 0u);
    const FlatList f = FlattenList(VtgContext__GetFrameList(ctx));
    EXPECT_TRUE(f.endedWithRet);
    EXPECT_EQ(AfterDefaults(f), (std::vector<uint32_t>{0x54000002, 0x54000005, 0x54000003, 0x54000004, 0x54000006,
                                                       0x54000001}));
}

TEST(VtgContext, PreStateAndPostSegmentsOfAPacket) {
    VtgContext* ctx = NewTestContext();
    VtgContext__BeginFrame(ctx);
    VtgPacket* p = VtgPacket__Create(ctx, 0.0f);
    // The segments are written in the reverse of the order in which they must run: post first,
    // then sorted, then pre. The markers 1, 2, 3 show that the kind of segment decides, not the
    // time of writing.
    guest::GuestAddr s = VtgPacket__BeginPostSegment(p);
    VtgPacket__EndPostSegment(p, WriteWords(s, {0x54000003}));
    s = VtgPacket__BeginSortedSegment(p, 1.0f);
    VtgPacket__EndSortedSegment(p, WriteWords(s, {0x54000002}));
    AddMarker(p, 1);
    // The child's pre-segment still runs after the parent's post-segment, so a child follows the
    // whole of its parent.
    VtgPacket* child = VtgPacket__CreateChild(p, 0.0f);
    AddMarker(child, 4);
    VtgContext__EndFrame(ctx);
    EXPECT_EQ(AfterDefaults(FlattenList(VtgContext__GetFrameList(ctx))),
              (std::vector<uint32_t>{0x54000001, 0x54000002, 0x54000003, 0x54000004}));
}

TEST(VtgContext, FreeFrameMemoryNeverGoesNegative) {
    VtgContext* ctx = NewTestContext();
    VtgContext__BeginFrame(ctx);
    const uint32_t before = VtgContext__GetFreeFrameMemory(ctx);
    EXPECT_GT(before, 0xB0000u);
    // Sizes are given in units of 16 bytes, so 10 takes 160.
    VtgContext__AllocFrame(ctx, 10);
    EXPECT_EQ(VtgContext__GetFreeFrameMemory(ctx), before - 160);
    // This asks for all the memory that was free before the first 160 bytes went, so it exceeds
    // the rest by those 160. Free memory then reads 0 instead of wrapping round as an unsigned
    // value, and the excess shows up as the overrun.
    VtgContext__AllocFrame(ctx, before / 16);  // crosses the write pointer
    EXPECT_EQ(VtgContext__GetFreeFrameMemory(ctx), 0u);
    EXPECT_EQ(VtgContext__GetFrameOverrun(ctx), 160u);
}

TEST(VtgContext, PeakCountsBothEndsOfTheSlice) {
    VtgContext* ctx = NewTestContext();
    VtgContext__BeginFrame(ctx);
    VtgContext__AllocFrame(ctx, 100);
    VtgContext__EndFrame(ctx);
    // An empty frame: 19 list words, the root list (48 bytes) and its terminator (16).
    constexpr uint32_t kEmpty = 19 * 4 + 48 + 16;
    // 100 units of 16 bytes plus the 140 bytes that even an empty frame needs, 1740 in all.
    EXPECT_EQ(VtgContext__GetFramePeak(ctx), 1600u + kEmpty);
    VtgContext__BeginFrame(ctx);
    VtgContext__EndFrame(ctx);
    // The frame peak belongs to the latest frame and falls back to 140, while the overall peak
    // keeps 1740.
    EXPECT_EQ(VtgContext__GetFramePeak(ctx), kEmpty);
    EXPECT_EQ(VtgContext__GetPeakEver(ctx), 1600u + kEmpty);
}

TEST(VtgContext, AlignedWritePointerAndUpwardAllocation) {
    VtgContext* ctx = NewTestContext();
    VtgContext__BeginFrame(ctx);
    const guest::GuestAddr w = VtgContext__GetWritePointer(ctx);
    VtgContext__SetWritePointer(ctx, w + 4);
    // The mask drops the two top address bits, the uncached one among them. The pointer itself
    // stays at w + 4, as the next check shows.
    EXPECT_EQ(VtgContext__GetAlignedWritePointer(ctx), (w & 0x3FFFFFFF) + 128);
    // The block starts at the current pointer without being aligned first. Its 32 bytes end at w +
    // 36, and the pointer then moves on to w + 48.
    EXPECT_EQ(VtgContext__AllocFrameUp(ctx, 2), w + 4);
    EXPECT_EQ(VtgContext__GetWritePointer(ctx), w + 48);
}

TEST(VtgContext, VramAreaSplitsEightToOne) {
    VtgContext* ctx = NewTestContext();
    VtgContext__SetVramArea(ctx, 100, 1600);
    // Of the 1600 units, 101 are split off and 1499 stay for textures, from 100 up to 1599. The
    // clut cache begins there but counts in units an eighth of the size, hence the factor 8.
    EXPECT_EQ(ctx->vramArea[1], 1600u - 101);
    EXPECT_EQ(ctx->vramArea[2], (100u + 1499) * 8);
    EXPECT_EQ(ctx->vramArea[3], 101u * 8);
    EXPECT_EQ(ctx->texCache.size, 1499u);
    EXPECT_EQ(ctx->clutCache.start, 1599u * 8);
}

TEST(VtgContext, ListEndCallbackWritesTheClosingWords) {
    VtgContext* ctx = NewTestContext();
    // The callback gets the address to write at and the user value 7, and returns the address
    // behind its last word. It has to write the closing word itself.
    VtgContext__SetListEndCallback(ctx, [](guest::GuestAddr w, uint32_t user) {
        uint32_t* p = guest::FromGuest<uint32_t>(w, 2);
        p[0] = 0x54000000 | user;
        p[1] = 0x0B000000;
        return w + 8;
    }, 7);
    VtgContext__BeginFrame(ctx);
    VtgContext__EndFrame(ctx);
    const FlatList f = FlattenList(VtgContext__GetFrameList(ctx));
    EXPECT_EQ(f.words.back(), 0x54000007u);
    EXPECT_TRUE(f.endedWithRet);
}

// Two textures without their own address in one block cannot both be placed.
struct OverflowCase {
    const char* name;
    // Copied to the textures' fixed field: 1 for a texture with its own address, 0 for one that
    // must be placed.
    uint32_t fixed0, fixed1;
    uint32_t expected;
};

class VtgContextOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(VtgContextOverflow, EndFrameReportsUnplaceableTextures) {
    const OverflowCase& c = GetParam();
    VtgContext* ctx = NewTestContext();
    auto* tex = TestGuest<VtgTexture>(0);
    // The table starts right behind the two textures, so the two arrays do not overlap.
    auto* table = TestGuest<VtgTextureEntry>(2 * sizeof(VtgTexture));
    for (int i = 0; i < 2; ++i) {
        VtgTexture__Init(&tex[i]);
        tex[i].ref.size = 4;
        table[i] = VtgTextureEntry{0, &tex[i], {}, 0};
    }
    tex[0].fixed = c.fixed0;
    tex[1].fixed = c.fixed1;
    VtgContext__SetTextureTable(ctx, table, 2);

    VtgContext__BeginFrame(ctx);
    VtgPacket* p = VtgPacket__Create(ctx, 0.0f);
    // These are indices into the texture table set above, not texture addresses.
    const uint32_t ids[] = {0, 1};
    VtgStateDesc d{1.0f, ids, 2, 0, 1, 0};
    VtgStateBlock* block = VtgPacket__GetStateBlock(p, &d);
    VtgPacket__SetState(p, block);
    const guest::GuestAddr start = VtgPacket__BeginSortedSegment(p, 0.0f);
    // EmitTexture works on a host pointer and returns it advanced, so w has to be carried from
    // call to call and turned back into a guest address to end the segment.
    uint32_t* w = guest::FromGuest<uint32_t>(start, 64);
    w = VtgStateBlock__EmitTexture(w, block, 0);
    w = VtgStateBlock__EmitTexture(w, block, 1);
    *w++ = 0x54000001;
    VtgPacket__EndSortedSegment(p, VtgGe__Addr(w));

    EXPECT_EQ(VtgContext__EndFrame(ctx), c.expected);
    const FlatList f = FlattenList(VtgContext__GetFrameList(ctx));
    EXPECT_TRUE(f.endedWithRet);
    EXPECT_EQ(f.words.back(), 0x54000001u);  // the block is still drawn
}

// One texture left to place is already enough for the overflow result in this context. Only the
// case where both have their own address returns 0.
INSTANTIATE_TEST_SUITE_P(Residency, VtgContextOverflow,
                         ::testing::Values(OverflowCase{"BothFixed", 1, 1, 0},
                                           OverflowCase{"TwoToPlace", 0, 0, kVtgFrameOverflow},
                                           OverflowCase{"OneToPlaceInEmptyCache", 1, 0, kVtgFrameOverflow}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
