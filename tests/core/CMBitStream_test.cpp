// Bit streams: byte packing, round trips of random widths, and a reader that
// runs off the end of its buffer.
#include "core/CMBitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// One WriteBits call: the low `width` bits of `value`, so a test can list a whole stream as pairs.
struct Field { uint32_t value; uint32_t width; };

// Packs the fields in order and returns only the bytes Flush counted, so one comparison with the
// expected vector checks length and content together. `stored` must not be null.
std::vector<uint8_t> Write(const std::vector<Field> &fields, uint32_t *stored)
{
    // The 0xEE fill exposes a byte that was counted but never written.
    std::vector<uint8_t> buffer(64, 0xEE);
    CMBitWriter w;
    w.Init(buffer.data(), uint32_t(buffer.size()));
    for (const Field &f : fields) w.WriteBits(f.value, f.width);
    *stored = w.Flush();
    buffer.resize(*stored);
    return buffer;
}

TEST(CMBitWriter, PacksMostSignificantBitFirst)
{
    // The first case reads 1, then 10, then 00101: 11000101, which is 0xC5. A field that ends
    // inside a byte is padded with zero bits below it, as 0xABC in 12 bits gives AB C0.
    struct Case { const char *name; std::vector<Field> fields; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"1, 2, 5 bits", {{1, 1}, {2, 2}, {5, 5}}, {0xC5}},
        {"12 bits", {{0xABC, 12}}, {0xAB, 0xC0}},
        {"exactly a byte gains no flush byte", {{0x5A, 8}}, {0x5A}},
        {"high bits of value ignored", {{0xFF, 3}}, {0xE0}},
        {"32 bits", {{0x12345678, 32}}, {0x12, 0x34, 0x56, 0x78}},
        {"32 bits off a boundary", {{1, 1}, {0xFFFFFFFF, 32}}, {0xFF, 0xFF, 0xFF, 0xFF, 0x80}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases) {
        uint32_t stored = 0;
        EXPECT_EQ(Write(c.fields, &stored), c.bytes) << c.name;
        EXPECT_EQ(stored, c.bytes.size()) << c.name;
    }
}

TEST(CMBitWriter, StopsAtItsCapacity)
{
    // The third byte is a guard: Init is told of two, so 0x77 must survive.
    uint8_t buffer[3] = {0, 0, 0x77};
    CMBitWriter w;
    w.Init(buffer, 2);
    w.WriteBits(0xABCDEF, 24);
    // Flush counts the bytes stored, not those asked for: 24 bits were written and two bytes fit.
    EXPECT_EQ(w.Flush(), 2u);
    EXPECT_TRUE(w.Overrun());
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[1], 0xCD);
    EXPECT_EQ(buffer[2], 0x77);
}

TEST(CMBitStream, RandomWidthsAndFloatsRoundTrip)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        struct Item { uint32_t width; uint32_t value; bool isFloat; };
        std::vector<Item> items;
        std::vector<uint8_t> buffer(1024);
        CMBitWriter w;
        // At most 60 items of 4 bytes are written, 240 in all, so the writer cannot run out of
        // room here.
        w.Init(buffer.data(), uint32_t(buffer.size()));
        int count = 1 + int(rng() % 60);
        for (int i = 0; i < count; ++i) {
            Item it;
            it.isFloat = rng() % 5 == 0;
            it.width = it.isFloat ? 32 : 1 + rng() % 32;
            it.value = rng();
            if (it.isFloat) {
                // Quiet and signalling NaNs with payloads, infinities, plain values.
                static const uint32_t kPatterns[] = {0x7FC00001, 0x7F800123, 0xFFFFFFFF, 0x7F800000, 0x80000000};
                if (rng() % 2) it.value = kPatterns[rng() % 5];
                float f;
                // Values travel as bit patterns. A NaN never equals itself as a float, so only the
                // raw 32 bits can show that its payload survived.
                std::memcpy(&f, &it.value, 4);
                w.WriteFloat(f);
            } else {
                // The writer drops bits above the width, so the expected value must drop them too:
                // width 5 keeps 0x1F. Width 32 has its own branch because shifting a 32-bit value
                // by 32 is undefined.
                it.value &= it.width == 32 ? 0xFFFFFFFFu : (1u << it.width) - 1;
                w.WriteBits(it.value, it.width);
            }
            items.push_back(it);
        }
        uint32_t size = w.Flush();
        CMBitReader r;
        r.Init(buffer.data(), size);
        for (const Item &it : items) {
            uint32_t got;
            if (it.isFloat) {
                float f = r.ReadFloat();
                std::memcpy(&got, &f, 4);
            } else {
                got = r.ReadBits(it.width);
            }
            ASSERT_EQ(got, it.value) << "round " << round << " width " << it.width;
        }
        EXPECT_FALSE(r.Overrun());
    }
}

TEST(CMBitReader, ReadsZerosPastTheEndAndSaysSo)
{
    const uint8_t data[] = {0xAB, 0xCD, 0xFF};
    CMBitReader r;
    r.Init(data, 2);
    EXPECT_EQ(r.ReadBits(12), 0xABCu);
    EXPECT_FALSE(r.Overrun());
    // 4 bits remain, the next 8 lie past the end (the 0xFF must not be read).
    EXPECT_EQ(r.ReadBits(12), 0xD00u);
    EXPECT_TRUE(r.Overrun());
    EXPECT_EQ(r.ReadBits(32), 0u);
    // The zeros made up past the end are not counted as loaded bytes.
    EXPECT_EQ(r.BytesLoaded(), 2u);

    CMBitReader empty;
    empty.Init(data, 0);
    EXPECT_EQ(empty.ReadBool(), 0u);
    EXPECT_TRUE(empty.Overrun());
}

TEST(CMBitReader, BytesAndSignedFields)
{
    const uint8_t data[] = {0x12, 0x34, 0xF0};
    CMBitReader r;
    r.Init(data, sizeof data);
    uint8_t bytes[2];
    r.ReadBytes(bytes, 2);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    // After two whole bytes the reader stands at 0xF0. Its upper four bits, 1111, are -1 in two's
    // complement, and the lower four are 0.
    EXPECT_EQ(r.ReadSigned(4), -1);
    EXPECT_EQ(r.ReadSigned(4), 0);
}

}  // namespace
