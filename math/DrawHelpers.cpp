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
  float r = value, g = t, b = p;
  switch (i) {
    case 1:
      r = q, g = value, b = p;
      break;
    case 2:
      r = p, g = value, b = t;
      break;
    case 3:
      r = p, g = q, b = value;
      break;
    case 4:
      r = t, g = p, b = value;
      break;
    case 5:
      r = value, g = p, b = q;
      break;
    default:
      break;
  }
  rgb[0] = r, rgb[1] = g, rgb[2] = b;
}
