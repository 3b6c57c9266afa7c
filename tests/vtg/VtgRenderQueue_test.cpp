// Sort lists, packets and state blocks: stable sorts in both directions, state
// list calls made once, block caching and the merging of equal blocks.
#include "vtg/VtgRenderQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "VtgTestFrame.h"

namespace {

// Keys with many duplicates, so stability shows.
uint32_t KeyOf(uint32_t i) { return (i * 7919u) % 5u * 0x01010101u; }

// The reference order for nodes inserted as 0, 1, 2 and so on. KeyOf repeats with period five, so
// for n = 6 the keys are 0, 4, 3, 2, 1, 0 times 0x01010101: direction 1 gives 0, 5, 4, 3, 2, 1 and
// direction 2 gives 1, 2, 3, 4, 0, 5. Nodes 0 and 5 tie and keep their insertion order both ways.
std::vector<uint32_t> StableOrder(uint32_t n, uint32_t direction) {
    std::vector<uint32_t> idx(n);
    std::iota(idx.begin(), idx.end(), 0u);
    // Descending needs its own strict comparison; reversing an ascending result would also reverse
    // the ties.
    std::stable_sort(idx.begin(), idx.end(), [direction](uint32_t a, uint32_t b) {
        return direction == 1 ? KeyOf(a) < KeyOf(b) : KeyOf(a) > KeyOf(b);
    });
    return idx;
}

// Test segments carry an id in the low 24 bits of a word whose top byte is 0x54. Dropping the
// other words leaves the order in which the flattened list reaches the segments.
std::vector<uint32_t> Markers(const FlatList& f) {
    std::vector<uint32_t> out;
    for (uint32_t w : f.words)
        if ((w >> 24) == 0x54) out.push_back(w & 0xFFFFFF);
    return out;
}

// A frame whose packet draws through the default block's segment list.
struct Frame : PacketFrame {
    // Closes the frame before reading its list, so a test must have added its segments by then.
    std::vector<uint32_t> End() {
        VtgContext__EndFrame(ctx);
        return Markers(FlattenList(VtgContext__GetFrameList(ctx)));
    }
};

class VtgSortOrder : public ::testing::TestWithParam<std::tuple<uint32_t, uint32_t>> {};

// Through a whole frame: the list's own terminator is added on top of n.
TEST_P(VtgSortOrder, SegmentsRunInStableKeyOrder) {
    const auto [n, direction] = GetParam();
    Frame f;
    VtgSortList* list = VtgSortList__Create(f.ctx, 1, direction, 0);
    VtgSortList__AddSubList(f.packet->ownList.get(), 0, list);
    for (uint32_t i = 0; i < n; ++i) {
        const guest::GuestAddr s = VtgSortList__BeginDirectSegment(list, KeyOf(i));
        VtgSortList__EndDirectSegment(list, WriteWords(s, {0x54000000 | i}));
    }
    EXPECT_EQ(f.End(), StableOrder(n, direction));
}

// With the terminator, n = 30 makes 31 nodes and n = 31 makes 32, so these two sit on either side
// of the switch between the sorts.
INSTANTIATE_TEST_SUITE_P(ShakerAndRadix, VtgSortOrder,
                         ::testing::Combine(::testing::Values(1u, 2u, 30u, 31u, 32u, 200u), ::testing::Values(1u, 2u)));

// The two sorts on bare chains: 31 nodes go to the shaker sort, 32 to the radix sort.
TEST(VtgSortList, ShakerAndRadixAgreeOnBareChains) {
    for (uint32_t n : {31u, 32u}) {
        for (uint32_t direction : {1u, 2u}) {
            auto* nodes = TestGuest<VtgSortNode>(0);
            for (uint32_t i = 0; i < n; ++i) {
                // The start field holds i + 1 as a tag that the walk below turns back into the
                // index. A node is linked one round later, when its successor is filled in, so the
                // last one keeps the null link that ends the walk.
                nodes[i] = VtgSortNode{KeyOf(i), {}, i + 1, 0, {}};
                if (i > 0) nodes[i - 1].next = &nodes[i];
            }
            std::vector<uint32_t> got;
            // Sorting relinks the nodes, so the walk starts from the returned head, which need not
            // be nodes[0].
            for (VtgSortNode* p = VtgSortList__SortNodes(nodes, direction, 0, n); p; p = p->next.get())
                got.push_back(p->start - 1);
            EXPECT_EQ(got, StableOrder(n, direction)) << n << " nodes, direction " << direction;
        }
    }
}

TEST(VtgSortList, DescendingKeepsTheTerminatorLastBehindKeyZero) {
    Frame f;
    VtgSortList* list = VtgSortList__Create(f.ctx, 1, 2, 0);
    VtgSortList__AddSubList(f.packet->ownList.get(), 0, list);
    // Keys 5 and 3 put ids 2 and 4 first, then the two zero keys follow as 1 and 3. A terminator
    // sorted ahead of key 0 would cut off those last two.
    for (auto [key, id] : {std::pair{0u, 1u}, {5u, 2u}, {0u, 3u}, {3u, 4u}}) {
        const guest::GuestAddr s = VtgSortList__BeginSegmentInline(list, key, 0);
        VtgSortList__EndSegmentInline(list, WriteWords(s, {0x54000000 | id}));
    }
    EXPECT_EQ(f.End(), (std::vector<uint32_t>{2, 4, 1, 3}));
}

TEST(VtgSortList, OnlyTheTerminatorLeavesThePatchSlot) {
    VtgContext* ctx = NewTestContext();
    VtgContext__BeginFrame(ctx);
    VtgSortList* list = VtgSortList__Create(ctx, 1, 1, 0);
    // An arbitrary value set just before the emit, so that a write to the slot would show.
    ctx->patchSlot = 0x12340;
    VtgSortList__Emit(ctx, list);
    EXPECT_EQ(ctx->patchSlot, 0x12340u);
}

TEST(VtgSortList, SameStateListIsCalledOnce) {
    Frame f;
    const guest::GuestAddr stateList = VtgContext__AllocFrame(f.ctx, 1);
    WriteWords(stateList, {0x54000100, 0x0B000000});
    VtgSortList* list = f.packet->segments.get();
    // Both segments name the same state list under the same key. Its marker 0x100 must appear
    // once, ahead of segment 1, and segment 2 must follow without a second call.
    for (uint32_t id : {1u, 2u}) {
        const guest::GuestAddr s = VtgSortList__BeginStateSegment(list, 0, 0, stateList);
        VtgSortList__EndStateSegment(list, WriteWords(s, {0x54000000 | id}));
    }
    VtgContext__EndFrame(f.ctx);
    const FlatList flat = FlattenList(VtgContext__GetFrameList(f.ctx));
    EXPECT_EQ(flat.calls, 1u);
    EXPECT_EQ(Markers(flat), (std::vector<uint32_t>{0x100, 1, 2}));
}

TEST(VtgSortList, StateChangeResetAndOtherSlots) {
    Frame f;
    const guest::GuestAddr a = VtgContext__AllocFrame(f.ctx, 1);
    const guest::GuestAddr b = VtgContext__AllocFrame(f.ctx, 1);
    WriteWords(a, {0x540000A0, 0x0B000000});
    WriteWords(b, {0x540000B0, 0x0B000000});
    VtgSortList* list = f.packet->segments.get();
    VtgSortList__AddStateChange(list, 0, 1, a);
    VtgSortList__AddStateChange(list, 0, 1, a);  // already in effect
    VtgSortList__AddStateChange(list, 0, 2, b);  // another slot
    // The reset makes slot 1 forget list a, so the next change calls it again. With equal keys the
    // entries run as added: a, skipped, b, reset, a, which makes three calls.
    VtgSortList__AddStateReset(list, 0, 1);
    VtgSortList__AddStateChange(list, 0, 1, a);
    const FlatList flat = [&] {
        VtgContext__EndFrame(f.ctx);
        return FlattenList(VtgContext__GetFrameList(f.ctx));
    }();
    EXPECT_EQ(flat.calls, 3u);
    EXPECT_EQ(Markers(flat), (std::vector<uint32_t>{0xA0, 0xB0, 0xA0}));
    EXPECT_TRUE(flat.endedWithRet);
}

TEST(VtgSortList, CallbackEndsTheWalkOnAPositiveResult) {
    // Static, so that the callback can reach it without a capture and still convert to a plain
    // function pointer.
    static uint32_t seen;
    seen = 0;
    Frame f;
    VtgSortList* list = f.packet->segments.get();
    auto note = [](uint32_t a, uint32_t b) -> int32_t {
        seen = seen * 10 + a;
        return static_cast<int32_t>(b);
    };
    VtgSortList__AddCallback(list, 0, note, 1, 0);
    // This one returns its second argument, 1, and so stops the walk. The digits build up as 1,
    // then 12; a third call would have made 123.
    VtgSortList__AddCallback(list, 1, note, 2, 1);
    VtgSortList__AddCallback(list, 2, note, 3, 0);
    f.End();
    EXPECT_EQ(seen, 12u);
}

TEST(VtgPacket, SameDescriptionGivesTheSameBlockAndOneEntry) {
    Frame f;
    // The same two values in another order count as a different description, so d1 and d2 get
    // separate blocks.
    const uint32_t ab[] = {1, 2}, ba[] = {2, 1};
    const VtgStateDesc d1{2.0f, ab, 2, 1, 1, 0}, d2{2.0f, ba, 2, 1, 1, 0};
    const uint32_t blocks = f.packet->blockCount;
    VtgStateBlock* x = VtgPacket__GetStateBlock(f.packet, &d1);
    VtgStateBlock* y = VtgPacket__GetStateBlock(f.packet, &d2);
    EXPECT_NE(x, y);
    EXPECT_EQ(VtgPacket__GetStateBlock(f.packet, &d1), x);
    EXPECT_EQ(VtgPacket__GetStateBlock(f.packet, &d2), y);
    EXPECT_EQ(f.packet->blockCount, blocks + 2);
    const VtgStateDesc zero{};
    EXPECT_EQ(VtgPacket__GetStateBlock(f.packet, &zero), VtgPacket__GetDefaultState(f.packet));
}

// Blocks of equal order key and sort mode share one sorted segment list.
TEST(VtgPacket, EqualBlocksMergeTheirSortedSegments) {
    // Depths 3, 2, 1 go alternately to a, b, a. Merged blocks sort them together into 1, 2, 3;
    // with keys 5 and 6, block a runs first with 1, 3 and b follows with 2.
    for (bool equal : {true, false}) {
        Frame f;
        const uint32_t one[] = {1}, two[] = {2};
        const VtgStateDesc da{5.0f, one, 1, 1, 1, 0}, db{equal ? 5.0f : 6.0f, two, 1, 1, 1, 0};
        VtgStateBlock* a = VtgPacket__GetStateBlock(f.packet, &da);
        VtgStateBlock* b = VtgPacket__GetStateBlock(f.packet, &db);
        for (auto [block, depth] : {std::pair{a, 3.0f}, {b, 2.0f}, {a, 1.0f}}) {
            VtgPacket__SetState(f.packet, block);
            const guest::GuestAddr s = VtgPacket__BeginSortedSegment(f.packet, depth);
            VtgPacket__EndSortedSegment(f.packet, WriteWords(s, {0x54000000 | static_cast<uint32_t>(depth)}));
        }
        EXPECT_EQ(f.End(), equal ? (std::vector<uint32_t>{1, 2, 3}) : (std::vector<uint32_t>{1, 3, 2}));
    }
}

TEST(VtgPacket, BlocksRunInOrderKeyOrder) {
    Frame f;
    for (float key : {3.0f, -2.0f, 1.0f}) {
        const VtgStateDesc d{key, nullptr, 0, 0, 1, 0};
        VtgPacket__SetState(f.packet, VtgPacket__GetStateBlock(f.packet, &d));
        const guest::GuestAddr s = VtgPacket__BeginSortedSegmentInline(f.packet, 0.0f);
        // Adding 10 keeps the marker positive, because converting a negative float to an unsigned
        // integer is undefined. Keys 3, -2, 1 become 13, 8, 11.
        VtgPacket__EndSortedSegmentInline(f.packet, WriteWords(s, {0x54000000 | static_cast<uint32_t>(key + 10)}));
    }
    EXPECT_EQ(f.End(), (std::vector<uint32_t>{8, 11, 13}));
}

TEST(VtgPacket, UserWordsAreClearedAndKept) {
    Frame f;
    EXPECT_EQ(VtgPacket__GetUserWord(f.packet, 255, 1), 0u);
    VtgPacket__SetUserWord(f.packet, 7, 1, 42);
    EXPECT_EQ(VtgPacket__GetUserWord(f.packet, 7, 1), 42u);
    EXPECT_EQ(VtgPacket__GetUserWord(f.packet, 7, 0), 0u);
}

}  // namespace
