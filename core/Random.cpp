// Shift-register generators A and B and the 16-bit generator.
#include "core/Random.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Generator {
    uint32_t s[4];

    // s[0] is the newest word. The two shift pairs each cut a 32-bit window across neighbouring
    // words, so one call makes 32 new bits. An all-zero state yields only zeros, so SeedRandom
    // must run before the first useful draw.
    uint32_t Next()
    {
        uint32_t x = ((s[1] << 2) | (s[0] >> 30)) ^ ((s[3] << 1) | (s[2] >> 31));
        s[3] = s[2];
        s[2] = s[1];
        s[1] = s[0];
        s[0] = x;
        return x;
    }

    void Seed()
    {
        s[0] = 0x8D256309;
        s[1] = 0xAE5BE5B5;
        s[2] = 0xC4BE4186;
        s[3] = 0x1AD7BDE3;
    }
};

Generator s_a = {};
Generator s_b = {};
uint32_t s_state16 = 0;

// Takes the high half of the 64-bit product instead of a remainder: value 0x80000000 with range 10
// gives 5. The result stays below range.
uint32_t Scale(uint32_t value, uint32_t range)
{
    if (range == 0) return value;
    return uint32_t((uint64_t(value) * range) >> 32);
}

// 0x3680001C: a hair above 1/262144, yet 0x3FFFF of it stays below 1.
float RandomFloatStep()
{
    const uint32_t bits = 0x3680001C;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

void SeedRandom()
{
    // Both generators start from the same words and give equal sequences; the 16-bit state is left
    // alone.
    s_a.Seed();
    s_b.Seed();
}

uint32_t GetRandom(uint32_t range) { return Scale(s_a.Next(), range); }
uint32_t GetRandomB(uint32_t range) { return Scale(s_b.Next(), range); }

float GetRandomFloat(float max)
{
    static const float step = RandomFloatStep();
    return float(GetRandom(0) & 0x3FFFF) * step * max;
}

uint32_t GetRandom16(int32_t n)
{
    // The state moves before n is tested, so a call with n below 2 still uses up one step.
    s_state16 ^= s_state16 * 32u;
    s_state16 = s_state16 * 0x41C64E6Du + 12345u;
    if (n < 2) return 0;
    return (s_state16 >> 16) % uint32_t(n);
}

int32_t GetRandom16Signed(int32_t n)
{
    if (n < 1) {     // empty range: draw anyway so the sequence stays in step
        GetRandom16(0);
        return 0;
    }
    // For n = 3 the range is 5: a draw of 0..4 less 2 gives -2..2.
    int32_t range = n > 0x40000000 ? 0x7FFFFFFF : 2 * n - 1;
    return int32_t(GetRandom16(range) - uint32_t(n - 1));
}

RandomState SaveRandomState()
{
    RandomState state;
    std::memcpy(state.a, s_a.s, sizeof state.a);
    std::memcpy(state.b, s_b.s, sizeof state.b);
    state.state16 = s_state16;
    return state;
}

void RestoreRandomState(const RandomState &state)
{
    std::memcpy(s_a.s, state.a, sizeof state.a);
    std::memcpy(s_b.s, state.b, sizeof state.b);
    s_state16 = state.state16;
}

namespace {
int32_t (*s_libSource)() = nullptr;
}

int32_t LibRandom() { return s_libSource ? s_libSource() : std::rand(); }

void SetLibRandomSource(int32_t (*source)()) { s_libSource = source; }
