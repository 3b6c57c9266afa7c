/*
 * Gives the pointer lists their node memory and change versions, and classes a hit by the angle
 * between facing and direction.
 */
#include "field/ObjList.h"

#include <cmath>

#include "core/CMHeapMng.h"
#include "core/HeapAllocOrAbort.h"
#include "field/UnwindAngle.h"
#include "math/MathUtil.h"

namespace objlist {

void* AllocNode() { return HeapAllocOrAbort(12, "object list"); }

void FreeNode(void* node) { GetHeapMng()->Free(node); }

uint32_t NextVersion() {
  static uint32_t last = 0;  // lists are changed on the game thread only
  // The first value is 1, so 0 stays with lists that have not changed yet.
  return ++last;
}

}  // namespace objlist

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

int32_t GetHitDirection(uint32_t flags, float facing, float direction) {
  facing = field::UnwindAngle(facing);
  if (flags & 3) {
    const double quarter = 3.14159265358979323846 / 2.0;
    direction = float((flags & 4) ? double(direction) - quarter : double(direction) + quarter);
  }
  direction = field::UnwindAngle(direction);
  const float d = GetAngleDelta(facing, direction);
  const float a = std::fabs(d);
  // A delta of 2.0 lies between 0.785 and 2.356 and gives side 3, -2.0 gives 2, and 3.0 gives 0.
  if (a < kPi / 4.0f) return 1;
  if (a < 3.0f * kPi / 4.0f) return d >= 0.0f ? 3 : 2;
  return 0;
}

