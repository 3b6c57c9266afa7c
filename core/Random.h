// The game's random numbers: two 128-bit shift-register generators (A for
// almost everything, B for a few callers that must not disturb A) and a small
// 16-bit generator for scenery effects. Game thread only.
#pragma once

#include <cstdint>

void SeedRandom();
// range 0: the raw 32-bit value; otherwise 0..range-1.
uint32_t GetRandom(uint32_t range);
uint32_t GetRandomB(uint32_t range);
// [0, max) in steps of about max / 262144, one draw of generator A.
float GetRandomFloat(float max);
// (state >> 16) mod n; 0 for n below 2 (the state still advances).
uint32_t GetRandom16(int32_t n);
// -(n - 1) .. n - 1.
int32_t GetRandom16Signed(int32_t n);

// Test seam: the whole random state, to save, seed and restore.
struct RandomState {
    uint32_t a[4];
    uint32_t b[4];
    uint32_t state16;
};
RandomState SaveRandomState();
void RestoreRandomState(const RandomState &state);

// The run-time library's generator (rand from its default seed), which a few
// development screens use; tests put a scripted source in its place (null
// restores rand).
int32_t LibRandom();
void SetLibRandomSource(int32_t (*source)());
