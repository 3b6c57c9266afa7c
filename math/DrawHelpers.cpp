#include "math/DrawHelpers.h"

void SortByKeyDescending(KeyPair* pairs, int32_t count) {
  if (count < 2) return;
  int32_t gap = count;
  bool swapped;
  do {
    gap = gap * 7 / 8;
    swapped = false;
    if (gap == 0) break;
    for (int32_t i = 0; i + gap <= count - 1; i++) {
      if (pairs[i].key < pairs[i + gap].key) {
        KeyPair t = pairs[i];
        pairs[i] = pairs[i + gap];
        pairs[i + gap] = t;
        swapped = true;
      }
    }
  } while (swapped || gap > 1);
}

void HsvToRgb(float* rgb, float hue, float saturation, float value) {
  if (saturation == 0.0f) {
    rgb[0] = rgb[1] = rgb[2] = value;
    return;
  }
  const float h = hue / 60.0f;
  const int32_t i = int32_t(h);
  const float f = h - float(i);
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  // Which of value, p, q and t red, green and blue take in each sixth of the
  // circle; a hue outside it counts as the first.
  static constexpr uint8_t kSextant[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
  const float levels[4] = {value, p, q, t};
  const uint8_t* pick = kSextant[i >= 1 && i <= 5 ? i : 0];
  for (int32_t k = 0; k < 3; ++k) rgb[k] = levels[pick[k]];
}
