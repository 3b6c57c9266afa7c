// Pure helpers the draws share: the key sort of depth-ordered lists and the
// hue-to-colour conversion.
#pragma once

#include <cstdint>

struct KeyPair {
  uint32_t item;
  float key;
};
static_assert(sizeof(KeyPair) == 8);

// Comb sort, largest key first (gap x 7 / 8). Equal keys are never swapped,
// but the sort is not stable.
void SortByKeyDescending(KeyPair* pairs, int32_t count);

// hue in degrees; rgb gets three floats.
void HsvToRgb(float* rgb, float hue, float saturation, float value);
