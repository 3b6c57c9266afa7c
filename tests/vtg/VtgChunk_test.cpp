// Chunk records: each type converts exactly its offset fields and arrays, in
// both directions, and refuses what reaches outside the image.
#include "vtg/VtgChunk.h"

#include <gtest/gtest.h>

#include "core/CMHeapMng.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// One node at 0 whose record sits at 32; node offsets count from the buffer.
struct OneNode {
    // Offset 0 would read as no data, and the node itself fills the first 16 bytes, so the record
    // starts clear of both.
    static constexpr uint32_t kRecord = 32;
    explicit OneNode(uint32_t info, std::vector<uint32_t> record, uint32_t size = 256)
        : size(size), p(static_cast<uint8_t *>(GetHeapMng()->Alloc(size, 16, 1)))
    {
        // Zeroing leaves the child address and all padding at 0, which lets whole-buffer
        // comparisons depend on nothing but the record and the node fields set below.
        std::memset(p, 0, size);
        Node()->data.addr = record.empty() ? 0 : kRecord;
        Node()->info = info;
        // The copy has no bounds check, so a record must fit in size - 32 bytes: 56 words at the
        // default 256, 24 words at 128.
        if (!record.empty()) std::memcpy(p + kRecord, record.data(), record.size() * 4);
    }
    ~OneNode() { GetHeapMng()->Free(p); }
    VtgChunk *Node() const { return reinterpret_cast<VtgChunk *>(p); }
    uint32_t Word(uint32_t i) const { return VtgRd32(p + kRecord + 4 * i); }
    guest::GuestAddr Base() const { return guest::ToGuest(p); }
    VtgImage Image() const { return {Base(), size}; }
    // A copy of the entire buffer, so a comparison also catches writes to the node or to bytes
    // outside the record.
    std::vector<uint8_t> Bytes() const { return {p, p + size}; }
    int Relocate() const { return VtgChunk__Relocate(Node(), Base(), Image()); }
    int Unrelocate() const { return VtgChunk__Unrelocate(Node(), Base(), Image()); }

    uint32_t size;
    uint8_t *p;
};

TEST(VtgChunkRecord, EachTypeConvertsItsOffsetsAndBack)
{
    struct Case {
        const char *what;
        uint32_t type;
        std::vector<uint32_t> record;   // words; offsets count from the record
        std::vector<int> converted;     // word indices that become record + value
    };
    // In the type 8 row, word 0 (8) and word 1 (64) become record + 8 and record + 64. The array
    // then found at word 16 has two elements: 8 is converted, the 0 after it stays 0.
    const Case cases[] = {
        {"45 with count 0 converts only its array field", 45, {64, 0}, {0}},
        {"77 with u8 count 0 converts 0, 4 and 8", 77, {16, 20, 24, 0}, {0, 1, 2}},
        {"77 array elements, a zero element stays 0", 77, {0, 64, 0, 2u << 16}, {1, 16}},
        {"8: field 0 and the array at 4", 8, {8, 64, 2, 0}, {0, 1, 16}},
        {"56: two parallel arrays", 56, {64, 72, 1, 0}, {0, 1, 16, 18}},
        {"38 layer: 20 and 24 only", 38, {1, 2, 3, 4, 5, 64, 68, 0xFFFFFFFF, 9, 16, 0, 0, 0, 0}, {5, 6}},
        {"0 with data is left alone", 0, {64, 64}, {}},
        {"1 with data is left alone", 1, {64, 64}, {}},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> record = c.record;
        // Arrays live at record + 64 (word 16) and + 72 (word 18): fill their elements.
        record.resize(20, 0);
        // Nonzero elements at words 16 and 18 make a conversion visible, even a wrong one: the
        // type 45 row has count 0, so its word 16 must still read 8 afterwards.
        record[16] = 8;
        record[17] = 0;
        record[18] = 12;
        OneNode n(VtgChunk__MakeInfo(c.type, 0), record);
        std::vector<uint8_t> original = n.Bytes();
        ASSERT_EQ(n.Relocate(), 0) << c.what;
        guest::GuestAddr rec = n.Base() + OneNode::kRecord;
        EXPECT_EQ(n.Node()->data.addr, rec) << c.what;
        // Each word is checked, not just the listed ones, so a type that converts one field too
        // many fails as well.
        for (uint32_t i = 0; i < record.size(); i++) {
            bool conv = std::find(c.converted.begin(), c.converted.end(), int(i)) != c.converted.end();
            EXPECT_EQ(n.Word(i), conv ? rec + record[i] : record[i]) << c.what << " word " << i;
        }
        ASSERT_EQ(n.Unrelocate(), 0) << c.what;
        // Going back must restore the node's own data offset, 32, along with the record's words.
        EXPECT_EQ(n.Bytes(), original) << c.what;
    }
}

TEST(VtgChunkRecord, TypeRulesAndTheNoHookBit)
{
    struct Case {
        const char *what;
        uint32_t info;
        bool data;
        int expected;
    };
    // Expected is the return code of the relocation, 0 for success. The two rows for 95 with data
    // differ in the third MakeInfo argument alone, which turns the refusal 3 into success.
    const Case cases[] = {
        {"4 is refused without data", VtgChunk__MakeInfo(4, 0), false, 4},
        {"54 is refused", VtgChunk__MakeInfo(54, 0), true, 4},
        {"95 with data and hook", VtgChunk__MakeInfo(95, 0), true, 3},
        {"95 with data, no hook", VtgChunk__MakeInfo(95, 0, true), true, 0},
        {"95 without data", VtgChunk__MakeInfo(95, 0), false, 0},
        {"85 with no hook keeps its field", VtgChunk__MakeInfo(85, 0, true), true, 0},
    };
    for (const Case &c : cases) {
        // Word 0 holds 16, an offset that would fit the image, so finding 16 there after a
        // successful call shows the field was left unconverted.
        OneNode n(c.info, c.data ? std::vector<uint32_t>{16, 0, 0, 0} : std::vector<uint32_t>{});
        std::vector<uint8_t> original = n.Bytes();
        EXPECT_EQ(n.Relocate(), c.expected) << c.what;
        if (c.expected) {
            EXPECT_EQ(n.Bytes(), original) << c.what;
        } else if (c.data) {
            EXPECT_EQ(n.Word(0), 16u) << c.what;
        }
    }
    // The loop checks both sides of the rule: the listed numbers are refused and the remaining
    // ones below 128 are accepted.
    for (uint32_t t = 0; t < 128; t++) {
        bool rejected = t == 4 || t == 22 || t == 36 || t == 44 || t == 46 || t == 47 || t == 54 || t == 63 ||
                        t == 64 || t == 65 || t == 72 || t == 78 || t == 81;
        EXPECT_EQ(VtgChunk__IsTypeAllowed(t), !rejected) << t;
    }
}

TEST(VtgChunkRecord, AddressesOutsideTheImageAreRefused)
{
    struct Case {
        const char *what;
        uint32_t type;
        std::vector<uint32_t> record;
    };
    // With 128 bytes and the record at 32, the type 45 array starts at 96, leaving 32 bytes for
    // its 100 elements. The type 8 row has a good array at word 4, but the element stored there,
    // 5000, points outside.
    const Case cases[] = {
        {"field past the end", 85, {1000}},
        {"array past the end", 45, {64, 100}},
        {"element past the end", 8, {0, 16, 1, 0, 5000}},
        {"record larger than what is left", 82, {}},
    };
    for (const Case &c : cases) {
        // An empty record would mean no data at all, so one zero word stands in and the next line
        // then moves the data offset.
        OneNode n(VtgChunk__MakeInfo(c.type, 0), c.record.empty() ? std::vector<uint32_t>{0} : c.record, 128);
        if (c.record.empty()) n.Node()->data.addr = 100;    // a 48-byte record at 100 of 128
        std::vector<uint8_t> original = n.Bytes();
        EXPECT_EQ(n.Relocate(), kVtgBadOffset) << c.what;
        // A refusal must leave nothing half converted, even where an earlier field was good, such
        // as the array address in the type 8 row.
        EXPECT_EQ(n.Bytes(), original) << c.what;
    }
}

TEST(VtgChunkTree, DeepChainsStopAtTheLimit)
{
    // Node i's single child is node i + 1: a chain of 80 nodes.
    const uint32_t count = 80;
    OneNode n(0, {}, count * 16);
    for (uint32_t i = 0; i < count; i++) {
        auto *node = reinterpret_cast<VtgChunk *>(n.p + 16 * i);
        // The second MakeInfo argument is the child count, so the last node, with count 0 and
        // child address 0, ends the chain.
        node->info = VtgChunk__MakeInfo(0, i + 1 < count ? 1 : 0);
        node->children.addr = i + 1 < count ? 16 * (i + 1) : 0;
        node->data.addr = 0;
    }
    std::vector<uint8_t> original = n.Bytes();
    // The last node starts at 1264 of 1280 bytes, so no offset leaves the image and the refusal
    // can come from the depth alone.
    EXPECT_EQ(n.Relocate(), kVtgBadOffset);
    EXPECT_EQ(n.Bytes(), original);
}

}  // namespace
