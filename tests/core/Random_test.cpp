// Random generators: the fixed start sequence, ranges and independence.
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>

namespace {

// The step as the game has it, read at run time so the products below round
// the way the code under test does.
float Step()
{
    const uint32_t bits = 0x3680001C;
    volatile float f;
    std::memcpy((void *)&f, &bits, sizeof bits);
    return f;
}

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = SaveRandomState();
        m_round = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        SeedRandom();
    }
    void TearDown() override
    {
        std::fesetround(m_round);
        RestoreRandomState(m_saved);
    }

private:
    RandomState m_saved = {};
    int m_round = FE_TONEAREST;
};

TEST_F(RandomTest, SeededSequenceStartsAsKnown)
{
    EXPECT_EQ(GetRandom(0), 0x8CC0ED11u);
    EXPECT_EQ(GetRandom(0), 0xBDE90F2Bu);
    EXPECT_EQ(GetRandom(0), 0x6FB47F2Du);
    SeedRandom();
    EXPECT_EQ(GetRandomB(0), 0x8CC0ED11u);
}

TEST_F(RandomTest, RangesAreNeverReached)
{
    const uint32_t ranges[] = {1, 2, 3, 7, 100, 0x80000001u, 0xFFFFFFFFu};
    for (uint32_t range : ranges)
        for (int i = 0; i < 100000 / 7; ++i) {
            uint32_t r = GetRandom(range);
            ASSERT_LT(r, range);
            if (range == 1) {
                ASSERT_EQ(r, 0u);
            }
        }
    const float maxes[] = {1.0f, 6.2831855f, 1e-30f, 3e38f};
    for (float max : maxes)
        for (int i = 0; i < 100000 / 4; ++i) {
            float f = GetRandomFloat(max);
            ASSERT_GE(f, 0.0f);
            ASSERT_LT(f, max) << max;
        }
}

TEST_F(RandomTest, FloatUsesTheLow18BitsOfOneDraw)
{
    RandomState start = SaveRandomState();
    uint32_t raw = GetRandom(0);
    RestoreRandomState(start);
    float f = GetRandomFloat(1.0f);
    EXPECT_EQ(Step(), 3.8147100e-6f);
    EXPECT_EQ(f, float(raw & 0x3FFFF) * Step());
    EXPECT_EQ(GetRandom(0), 0xBDE90F2Bu);     // exactly one draw was taken
}

TEST_F(RandomTest, TheLargestStepStaysBelowMax)
{
    // Force the raw value's low 18 bits to all ones: x = s1 << 2 | s0 >> 30 ...
    RandomState state = {};
    state.a[1] = 0x3FFFF >> 2;
    state.a[0] = 0xC0000000u;
    RestoreRandomState(state);
    float f = GetRandomFloat(1.0f);
    volatile float largest = 262143.0f;
    EXPECT_EQ(f, largest * Step());
    EXPECT_LT(f, 1.0f);
}

TEST_F(RandomTest, GeneratorsAreIndependent)
{
    uint32_t a[5], b[5];
    for (uint32_t &v : a) v = GetRandom(0);
    SeedRandom();
    for (int i = 0; i < 50; ++i) GetRandomB(0);
    GetRandom16(10);
    // A continues from the seed as if B had never run.
    SeedRandom();
    for (int i = 0; i < 50; ++i) GetRandomB(0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetRandom(0), a[i]);
    SeedRandom();
    for (uint32_t &v : b) v = GetRandomB(0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]);
}

TEST_F(RandomTest, SixteenBitGenerator)
{
    RandomState start = SaveRandomState();
    EXPECT_EQ(GetRandom16(1), 0u);
    EXPECT_NE(SaveRandomState().state16, start.state16);     // still advanced
    EXPECT_EQ(GetRandom16(0), 0u);
    int seen[9] = {};
    for (int i = 0; i < 9000; ++i) {
        uint32_t v = GetRandom16(10);
        ASSERT_LT(v, 10u);
        int s = GetRandom16Signed(5);
        ASSERT_GE(s, -4);
        ASSERT_LE(s, 4);
        ++seen[s + 4];
    }
    for (int count : seen) EXPECT_GT(count, 500);     // every value turns up
    EXPECT_EQ(GetRandom16Signed(1), 0);
}

}  // namespace
