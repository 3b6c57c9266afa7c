// Motion and collision files: relocation both ways, refusals and lookups, on
// files from the writer and on files laid out by hand.
#include "vtg/VtgMotion.h"

#include <gtest/gtest.h>

#include <iterator>

#include "VtgFileFixture.h"
#include "vtg/VtgCollision.h"

namespace {

writers::MotionDesc SampleMotion()
{
    writers::MotionDesc d;
    d.keyStride = 2;
    d.length = 2.0f;
    d.values = {0.0f, 1.0f, 0.5f, 2.0f};
    d.vectors = {{0, 0, 0, 1}};
    d.tracks = {{"hip", 2, {0, 1, 3, 1}}, {"head", 2, {0, 1, 2, 1, 3, 1}}};
    return d;
}

TEST(VtgMotion, RelocatesAndBackWithLookups)
{
    GuestCopy g(writers::WriteMotion(SampleMotion()));
    auto *m = g.As<VtgMotion>();
    std::vector<uint8_t> original = g.Bytes();
    ASSERT_EQ(VtgMotion__Relocate(m, g.size), 0);
    EXPECT_EQ(m->state, 0u);
    EXPECT_EQ(VtgMotion__GetTrackCount(m), 2u);
    EXPECT_STREQ(VtgMotion__GetTrackName(m, 1), "head");
    EXPECT_EQ(VtgMotion__GetTrackName(m, 2), nullptr);
    EXPECT_EQ(VtgMotion__GetTrackName(m, 0x10001), VtgMotion__GetTrackName(m, 1));  // the index is a u16
    EXPECT_EQ(VtgMotion__FindTrack(m, "head"), 1);
    EXPECT_EQ(VtgMotion__FindTrack(m, "tail"), -1);
    EXPECT_EQ(VtgMotion__GetKeyCount(m, 1), 3u);
    EXPECT_EQ(VtgMotion__GetKeyCount(m, 2), 65535u);
    EXPECT_EQ(VtgMotion__GetKeyTime(m, 1, 2), 2.0f);
    EXPECT_EQ(VtgMotion__GetKeyTime(m, 1, 3), 0.0f);
    float times[3] = {};
    EXPECT_EQ(VtgMotion__GetKeyTimes(m, times, 1), 1u);
    EXPECT_EQ(times[1], 0.5f);
    EXPECT_EQ(VtgMotion__GetKeyTimes(m, times, 5), 65535u);

    std::vector<uint8_t> relocated = g.Bytes();
    EXPECT_EQ(VtgMotion__Relocate(m, g.size), 0);
    EXPECT_EQ(g.Bytes(), relocated);
    ASSERT_EQ(VtgMotion__Unrelocate(m, g.size), 0);
    EXPECT_EQ(g.Bytes(), original);
}

// Laid out by hand from the format: two tracks, keys of two indices whose
// first is the key's time in the value pool.
TEST(VtgMotion, FileLaidOutByHand)
{
    std::vector<uint8_t> bytes = {
        'V', 'T', 'G', '_', 'V', 'T', 'M', 0,  // 0: tag
        0x01, 0x00, 0x02, 0x00,                // 8: version 0x20001
        0xEE, 0xEE, 0xEE, 0xEE,                // 12: not read
        0x00, 0x00,                            // 16: flags
        0x02, 0x00,                            // 18: key stride 2
        0x02, 0x00,                            // 20: two tracks
        0x01, 0x00,                            // 22: state 1: offsets
        0x00, 0x00, 0x00, 0x40,                // 24: length 2.0
        0x70, 0x00, 0x00, 0x00,                // 28: track records at 112
        0x00, 0x00, 0x00, 0x00,                // 32: no vector table
        0xA0, 0x00, 0x00, 0x00,                // 36: value pool at 160
        0x00, 0x00, 0x00, 0x00,                // 40: no quantised table
    };
    bytes.resize(112, 0);                      // 44: the rest of the header
    const uint8_t rest[] = {
        // 112: track 0
        0x88, 0x00, 0x00, 0x00,  // name at 136
        0x02, 0x00,              // key stride 2
        0x02, 0x00,              // two keys
        0x90, 0x00, 0x00, 0x00,  // key table at 144
        // 124: track 1
        0x8C, 0x00, 0x00, 0x00,  // name at 140
        0x02, 0x00,              // key stride 2
        0x01, 0x00,              // one key
        0x98, 0x00, 0x00, 0x00,  // key table at 152
        'h', 'i', 'p', 0,        // 136
        'a', 'r', 'm', 0,        // 140
        0x00, 0x00, 0x01, 0x00,  // 144: track 0, key 0: time value 0, value 1
        0x02, 0x00, 0x01, 0x00,  // 148: key 1: time value 2
        0x03, 0x00, 0x01, 0x00,  // 152: track 1, key 0: time value 3
        0, 0, 0, 0,              // 156: pad
        0x00, 0x00, 0x00, 0x00,  // 160: value 0: 0.0
        0x00, 0x00, 0x00, 0x3F,  // value 1: 0.5
        0x00, 0x00, 0x00, 0x40,  // value 2: 2.0
        0x00, 0x00, 0x80, 0x3F,  // value 3: 1.0
    };
    bytes.insert(bytes.end(), std::begin(rest), std::end(rest));
    GuestCopy g(bytes);
    auto *m = g.As<VtgMotion>();
    ASSERT_EQ(VtgMotion__Relocate(m, g.size), 0);
    EXPECT_EQ(m->state, 0u);
    EXPECT_EQ(m->length, 2.0f);
    EXPECT_EQ(VtgMotion__GetTrackCount(m), 2u);
    EXPECT_STREQ(VtgMotion__GetTrackName(m, 1), "arm");
    EXPECT_EQ(VtgMotion__FindTrack(m, "hip"), 0);
    EXPECT_EQ(VtgMotion__GetKeyCount(m, 0), 2u);
    EXPECT_EQ(VtgMotion__GetKeyTime(m, 0, 1), 2.0f);
    EXPECT_EQ(VtgMotion__GetKeyTime(m, 1, 0), 1.0f);
    EXPECT_EQ(VtgMotion__GetTrack(m, 1)->keys.get(), reinterpret_cast<uint16_t *>(g.p + 152));
    ASSERT_EQ(VtgMotion__Unrelocate(m, g.size), 0);
    EXPECT_EQ(g.Bytes(), bytes);
}

TEST(VtgMotion, ZeroTracksStillConvertsTheHeader)
{
    writers::MotionDesc d = SampleMotion();
    d.tracks.clear();
    GuestCopy g(writers::WriteMotion(d));
    auto *m = g.As<VtgMotion>();
    uint32_t values = m->values.addr;
    ASSERT_EQ(VtgMotion__Relocate(m, g.size), 0);
    EXPECT_EQ(m->state, 0u);
    EXPECT_EQ(m->values.addr, guest::ToGuest(g.p) + values);
    EXPECT_EQ(m->tracks.addr, 0u);
}

TEST(VtgMotion, RefusalsLeaveTheFileUnchanged)
{
    struct Case {
        const char *what;
        uint32_t at;
        uint32_t value;
        int expected;
        bool half = false;      // a u16 field
    };
    const Case cases[] = {
        {"wrong tag", 4, 0x41414141, 3},
        {"wrong version", 8, 0x20002, 4},
        {"track records past the end", 28, 0x100000, 5},
        {"value pool past the end", 36, 0x100000, 5},
        {"track count too large", 20, 0x7FFF, 5, true},
    };
    for (const Case &c : cases) {
        GuestCopy g(writers::WriteMotion(SampleMotion()));
        if (c.half)
            VtgWr16(g.p + c.at, uint16_t(c.value));
        else
            VtgWr32(g.p + c.at, c.value);
        std::vector<uint8_t> original = g.Bytes();
        EXPECT_EQ(VtgMotion__Relocate(g.As<VtgMotion>(), g.size), c.expected) << c.what;
        EXPECT_EQ(g.Bytes(), original) << c.what;
    }
    // A key whose time index lies past the value pool.
    writers::MotionDesc d = SampleMotion();
    d.tracks[0].keys[0] = 900;
    GuestCopy g(writers::WriteMotion(d));
    EXPECT_EQ(VtgMotion__Relocate(g.As<VtgMotion>(), g.size), 5);
    EXPECT_EQ(VtgMotion__GetTrackCount(g.As<VtgMotion>()), 2u);
    g.p[0] = 'X';
    EXPECT_EQ(VtgMotion__GetTrackCount(g.As<VtgMotion>()), 0xFFFFFFFFu);
}

writers::CollisionDesc SampleCollision()
{
    writers::CollisionDesc d;
    writers::BoxNodeDesc leafA{{1, 2, 3}, true, {9, 9, 9, 9}, {}};
    writers::BoxNodeDesc leafB{{4, 5, 6}, true, {7, 7, 7, 7}, {}};
    writers::BoxNodeDesc inner{{0, 0, 0}, false, {}, {leafA, leafB}};
    writers::ShapeDesc shape;
    shape.tree = inner;
    d.groups = {{"floor", 1, {shape}}, {"wall", 0, {shape}}};
    d.names = {"grass", "stone"};
    return d;
}

TEST(VtgCollision, RelocatesAndBackWithLookups)
{
    GuestCopy g(writers::WriteCollision(SampleCollision()));
    auto *c = g.As<VtgCollision>();
    std::vector<uint8_t> original = g.Bytes();
    EXPECT_EQ(VtgCollision__Check(c), 0);
    ASSERT_EQ(VtgCollision__Relocate(c, g.size), 0);
    EXPECT_EQ(c->state, 0u);
    EXPECT_EQ(VtgCollision__GetNameCount(c), 2u);
    EXPECT_STREQ(VtgCollision__GetName(c, 1), "stone");
    EXPECT_EQ(VtgCollision__GetName(c, 2), nullptr);
    EXPECT_EQ(VtgCollision__FindName(c, "grass"), 0);
    EXPECT_EQ(VtgCollision__FindName(c, "sand"), -1);
    EXPECT_EQ(VtgCollision__FindGroup(c, "wall"), 1);
    EXPECT_EQ(VtgCollision__GetCollidable(c, 1), 0u);
    EXPECT_EQ(VtgCollision__SetCollidable(c, 1, 1), 0u);
    EXPECT_EQ(VtgCollision__GetCollidable(c, 1), 1u);
    EXPECT_EQ(VtgCollision__GetCollidable(c, 2), 0xFFFFu);
    EXPECT_EQ(VtgCollision__SetTwoSided(c, 1), 0);
    EXPECT_EQ(VtgCollision__IsTwoSided(c), 1);
    VtgCollision__SetTwoSided(c, 0);
    VtgCollision__SetCollidable(c, 1, 0);

    const VtgCollisionBoxNode *root = c->groups.get()[0].shapes.get()[0].tree.get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->count, 2u);
    const auto *kids = reinterpret_cast<const VtgCollisionBoxNode *>(root->children.get());
    EXPECT_EQ(kids[1].box[0], 4);
    EXPECT_EQ(kids[1].children.get()[0], 7u);

    ASSERT_EQ(VtgCollision__Unrelocate(c, g.size), 0);
    EXPECT_EQ(c->state, 1u);
    EXPECT_EQ(g.Bytes(), original);
}

// Laid out by hand from the format: one group of one shape whose box tree is
// a single leaf, and one surface name.
TEST(VtgCollision, FileLaidOutByHand)
{
    std::vector<uint8_t> bytes = {
        'V', 'T', 'G', '_', 'V', 'T', 'C', 0,            // 0: tag
        0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,  // 8: not read
        0x01,                                            // 16: state 1: offsets
        0x04,                                            // 17: attribute stride 4
        0x01,                                            // 18: two-sided
        0x00,                                            // 19: not read
        0x01, 0x00,                                      // 20: one group
        0x01, 0x00,                                      // 22: one name
        0x30, 0x00, 0x00, 0x00,                          // 24: group records at 48
        0x3C, 0x00, 0x00, 0x00,                          // 28: name list at 60
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,  // 32: attribute value table
        // 48: group 0
        0x40, 0x00, 0x00, 0x00,                          // name at 64
        0x01, 0x00,                                      // one shape
        0x01, 0x00,                                      // collidable
        0x50, 0x00, 0x00, 0x00,                          // shape records at 80
        0x48, 0x00, 0x00, 0x00,                          // 60: name list: name 0 at 72
        'f', 'l', 'o', 'o', 'r', 0, 0, 0,                // 64
        'g', 'r', 'a', 's', 's', 0, 0, 0,                // 72
    };
    bytes.resize(80 + 36, 0);                            // 80: shape 0's data, zeros
    const uint8_t rest[] = {
        0x00, 0x00, 0x00, 0x00,                          // 116: no attribute records
        0x80, 0x00, 0x00, 0x00,                          // 120: box tree at 128
        0x00, 0x00, 0x00, 0x00,                          // 124: no vertices
        // 128: box-tree root
        0x00, 0x80,                                      // a leaf of no triangles
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00,              // its box
        0x00, 0x00, 0x00, 0x00,                          // no leaf data
    };
    bytes.insert(bytes.end(), std::begin(rest), std::end(rest));
    GuestCopy g(bytes);
    auto *c = g.As<VtgCollision>();
    ASSERT_EQ(VtgCollision__Relocate(c, g.size), 0);
    EXPECT_EQ(c->state, 0u);
    EXPECT_EQ(VtgCollision__IsTwoSided(c), 1);
    EXPECT_EQ(VtgCollision__GetGroupCount(c), 1u);
    EXPECT_STREQ(VtgCollision__GetGroupName(c, 0), "floor");
    EXPECT_EQ(VtgCollision__GetCollidable(c, 0), 1u);
    EXPECT_STREQ(VtgCollision__GetName(c, 0), "grass");
    const VtgCollisionShape *shape = c->groups.get()[0].shapes.get();
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(shape), g.p + 80);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(shape->tree.get()), g.p + 128);
    EXPECT_EQ(shape->tree.get()->box[2], 3);
    ASSERT_EQ(VtgCollision__Unrelocate(c, g.size), 0);
    EXPECT_EQ(g.Bytes(), bytes);
}

TEST(VtgCollision, AllOnesBecomesNoneAndConvertedTreesStay)
{
    writers::CollisionDesc d = SampleCollision();
    d.noGroups = true;
    d.noNames = true;
    GuestCopy empty(writers::WriteCollision(d));
    ASSERT_EQ(VtgCollision__Relocate(empty.As<VtgCollision>(), empty.size), 0);
    EXPECT_EQ(empty.As<VtgCollision>()->groups.addr, 0u);
    EXPECT_EQ(empty.As<VtgCollision>()->names.addr, 0u);

    // A box node whose children field already holds an address is left alone.
    GuestCopy g(writers::WriteCollision(SampleCollision()));
    auto *c = g.As<VtgCollision>();
    uint32_t shapes = VtgRd32(g.p + c->groups.addr + 8);
    uint32_t rootNode = VtgRd32(g.p + shapes + 40);
    uint32_t children = VtgRd32(g.p + rootNode + 8);
    VtgWr32(g.p + rootNode + 8, guest::ToGuest(g.p) + children);
    ASSERT_EQ(VtgCollision__Relocate(c, g.size), 0);
    EXPECT_EQ(VtgRd32(g.p + rootNode + 8), guest::ToGuest(g.p) + children);
}

TEST(VtgCollision, CyclesAndBadOffsetsAreRefusedOrStop)
{
    // The inner node's first child points back at the inner node's own array.
    GuestCopy g(writers::WriteCollision(SampleCollision()));
    auto *c = g.As<VtgCollision>();
    uint32_t shapes = VtgRd32(g.p + c->groups.addr + 8);
    uint32_t rootNode = VtgRd32(g.p + shapes + 40);
    uint32_t children = VtgRd32(g.p + rootNode + 8);
    VtgWr16(g.p + children, 2);                  // child 0 becomes an inner node ...
    VtgWr32(g.p + children + 8, children);       // ... whose children are its own siblings
    EXPECT_EQ(VtgCollision__Relocate(c, g.size), kVtgBadOffset);   // a looping tree would trap every query

    struct Case {
        const char *what;
        uint32_t at;
        uint32_t value;
    };
    const Case cases[] = {{"group records past the end", 24, 0x10000}, {"name list past the end", 28, 0x10000}};
    for (const Case &k : cases) {
        GuestCopy h(writers::WriteCollision(SampleCollision()));
        VtgWr32(h.p + k.at, k.value);
        std::vector<uint8_t> original = h.Bytes();
        EXPECT_EQ(VtgCollision__Relocate(h.As<VtgCollision>(), h.size), kVtgBadOffset) << k.what;
        EXPECT_EQ(h.Bytes(), original) << k.what;
    }
}

// Records may overlap: here one word is both group 0's shape count and its
// shape's vertex offset, so relocating that offset rewrites the count it was
// checked against. The file is placed where its guest address ends in 0x0010,
// which turns the one shape into 17; the 16 that follow lie past the end,
// where bytes that look like offsets must stay untouched.
TEST(VtgCollision, CountRewrittenByRelocationIsNotWalkedPastTheEnd)
{
    std::vector<uint8_t> bytes = {
        'V', 'T', 'G', '_', 'V', 'T', 'C', 0,            // 0: tag
        0, 0, 0, 0, 0, 0, 0, 0,                          // 8: shape 0 starts
        0x01, 0x04, 0x00, 0x00,                          // 16: state 1: offsets
        0x01, 0x00, 0x00, 0x00,                          // 20: one group, no names
        0x30, 0x00, 0x00, 0x00,                          // 24: group records at 48
        0x00, 0x00, 0x00, 0x00,                          // 28: no name list
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // 32
        0x00, 0x00, 0x00, 0x00,                          // 44: shape 0: no attribute records
        0x3C, 0x00, 0x00, 0x00,                          // 48: group 0's name, shape 0's box tree: 60
        0x01, 0x00, 0x00, 0x00,                          // 52: one shape, not collidable; vertices at 1
        0x08, 0x00, 0x00, 0x00,                          // 56: shape records at 8
        0x00, 0x00, 0, 0, 0, 0, 0, 0,                    // 60: "", and a root of no children
        0xFF, 0xFF, 0xFF, 0xFF,                          // 68: its children: none
    };
    const uint32_t size = uint32_t(bytes.size());
    std::vector<uint8_t> tail(112, 0);                   // past the end, from 72
    VtgWr32(tail.data() + 92 - 72, 0x10);                // shape 1's attribute offset
    VtgWr32(tail.data() + 96 - 72, 0x3C);                // shape 1's box tree

    const uint32_t span = 0x10000 + size + uint32_t(tail.size()) + 16;
    auto *block = static_cast<uint8_t *>(GetHeapMng()->Alloc(span, 16, 1));
    ASSERT_NE(block, nullptr);
    uint8_t *p = block + ((0x10010 - (guest::ToGuest(block) & 0xFFFF)) & 0xFFFF);
    std::memcpy(p, bytes.data(), size);
    std::memcpy(p + size, tail.data(), tail.size());

    EXPECT_EQ(VtgCollision__Relocate(reinterpret_cast<VtgCollision *>(p), size), kVtgBadOffset);
    EXPECT_EQ(std::vector<uint8_t>(p + size, p + size + tail.size()), tail);
    GetHeapMng()->Free(block);
}

}  // namespace
