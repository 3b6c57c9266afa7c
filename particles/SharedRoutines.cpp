/*
 * Links and unlinks caller-owned nodes, steps a mass point and draws random values in steps of
 * 1/n. AccumulateForces rebuilds the force from the flags; Integrate then turns it into motion, so
 * it comes second. The list routines free nothing.
 */
#include "particles/SharedRoutines.h"

#include "core/Random.h"

void SListPushFront(SListNode* node, SListNode** head) {
  node->next = *head;
  *head = node;
}

void SListRemove(SListNode* node, SListNode** head) {
  SListNode* first = *head;
  if (first == node) *head = node->next;
  // A removed head keeps its own next, so the walk can still start from it.
  for (SListNode* n = first; n; n = n->next)
    if (n->next == node) n->next = node->next;
}

void ClothPoint::AccumulateForces() {
  force.x = force.y = force.z = 0.0f;
  if (flags & kGravity) {
    force.y = float(double(mass) * 9.80665);
    if (flags & kAirDrag) force.y -= velocity.y * 0.1f;
  }
  if (flags & kWind)
    force = {force.x + wind.x * windFactor, force.y + wind.y * windFactor, force.z + wind.z * windFactor,
             force.w + wind.w * windFactor};
  if (flags & kDrag)
    force = {force.x - velocity.x * drag, force.y - velocity.y * drag, force.z - velocity.z * drag,
             force.w - velocity.w * drag};
  // Comes after the drag, which reads the undamped velocity; the factor applies per call, not per
  // second.
  if (flags & kKeep)
    velocity = {velocity.x * velocityKeep, velocity.y * velocityKeep, velocity.z * velocityKeep,
                velocity.w * velocityKeep};
}

void ClothPoint::Integrate(float t) {
  acceleration = {force.x * forceFactor, force.y * forceFactor, force.z * forceFactor, force.w * forceFactor};
  velocity = {velocity.x + acceleration.x * t, velocity.y + acceleration.y * t, velocity.z + acceleration.z * t,
              velocity.w + acceleration.w * t};
  // Moves by the velocity just updated.
  position = {position.x + velocity.x * t, position.y + velocity.y * t, position.z + velocity.z * t,
              position.w + velocity.w * t};
}

float RandomQuantised(int32_t n, float low, float high) {
  const float lo = low * float(n), hi = high * float(n);
  const int32_t first = int32_t(lo), last = int32_t(hi);
  const int32_t count = last - first + 1;
  // Guards both divisions, and draws no random number.
  if (n <= 0 || count <= 0) return low;
  const int32_t raw = LibRandom();
  const int64_t magnitude = raw < 0 ? -int64_t(raw) : int64_t(raw);
  float k = float(first + int32_t(magnitude % count));
  // With n 10, low 0.25 and high 0.55, k runs 2 to 5; 2 is raised to 2.5, giving 0.25.
  if (k < lo) k = lo;
  if (k > hi) k = hi;
  return k / float(n);
}
