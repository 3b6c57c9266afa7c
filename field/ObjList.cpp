#include "field/ObjList.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/CMHeapMng.h"
#include "math/MathUtil.h"

namespace objlist {

void* AllocNode() {
  void* node = GetHeapMng()->Alloc(12, 16, 0);
  if (!node) {
    // The heap has printed its report; a list without its node cannot go on.
    std::fprintf(stderr, "object list: the game heap is exhausted\n");
    std::abort();
  }
  return node;
}

void FreeNode(void* node) { GetHeapMng()->Free(node); }

uint32_t NextVersion() {
  static uint32_t last = 0;  // lists are changed on the game thread only
  return ++last;
}

}  // namespace objlist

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

namespace {

constexpr float kPi = 3.14159265358979f;

// Any number of turns.
float UnwindAngle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

}  // namespace

int32_t GetHitDirection(uint32_t flags, float facing, float direction) {
  facing = UnwindAngle(facing);
  if (flags & 3) {
    const double quarter = 3.14159265358979323846 / 2.0;
    direction = float((flags & 4) ? double(direction) - quarter : double(direction) + quarter);
  }
  direction = UnwindAngle(direction);
  const float d = GetAngleDelta(facing, direction);
  const float a = std::fabs(d);
  if (a < kPi / 4.0f) return 1;
  if (a < 3.0f * kPi / 4.0f) return d >= 0.0f ? 3 : 2;
  return 0;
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
