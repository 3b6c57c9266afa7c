/*
 * Steers a camera that looks at a followed position from a set of line segments, called key points
 * here. Each Update shifts the position upwards, lets the look-at point chase it on a spring, and
 * then picks the nearest usable segment, which yields an anchor for the eye. The orientation is
 * eased towards that anchor and the eye is placed at a fixed reach from the look-at point,
 * provided the camera ray finds the way free. The ray tester is one global pointer shared by all
 * cameras. Several fields hold the previous step's values, so the order inside a step matters.
 */
#include "field/CTKeyPointCamera.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "field/CTHitObj.h"

namespace {

constexpr float kPi = 3.14159265f;
// AddPoint grows the array when count equals capacity, so capacity has to start at this number.
constexpr uint16_t kFirstRoom = 8;
constexpr uint16_t kGrowth = 16;

// Not owned: nothing here deletes it. While it is null, Evaluate leaves the eye where it is.
CTCameraRay* g_ray = nullptr;

float Dot3(const VtgVector& a, const VtgVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length3(const VtgVector& a) { return std::sqrt(Dot3(a, a)); }
// This and the next two helpers pass on the w of their first argument, so the order of arguments
// decides whether a point stays a point.
VtgVector Sub3(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }
VtgVector Add3(const VtgVector& a, const VtgVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
VtgVector Scale3(const VtgVector& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w}; }
VtgVector Cross3(const VtgVector& a, const VtgVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// A zero vector stays zero.
VtgVector Normalise3(const VtgVector& a) {
  const float len = Length3(a);
  return len != 0.0f ? Scale3(a, 1.0f / len) : a;
}

}  // namespace

void SetCameraRay(CTCameraRay* ray) { g_ray = ray; }
CTCameraRay* GetCameraRay() { return g_ray; }

// Returns nonzero when the segment is blocked. hit may be null and is written only on a contact.
int32_t FieldTestCameraRay(const VtgVector& start, const VtgVector& vector, VtgVector* hit) {
  CTHitResult result{};
  const int32_t r = CTHitObj::QuerySegment(CTHitObj::FieldRecord(), 0x4000, &start, &vector, &result);
  if (r && hit) *hit = result.HitPoint();
  return r;
}

CTKeyPointCamera::CTKeyPointCamera() : points(new CTKeyPoint[kFirstRoom]) {}

CTKeyPointCamera::~CTKeyPointCamera() { delete[] points; }

void CTKeyPointCamera::AddPoint(int32_t sphereMode, int32_t endMode, int32_t heightMode, const VtgVector& from,
                                const VtgVector& to) {
  if (count == capacity) {
    // capacity has 16 bits and would wrap. Growing from 8 in steps of 16, the last size reached is
    // 65528, after which points are refused.
    if (capacity > 0xFFFF - kGrowth) {
      std::fprintf(stderr, "camera: no room for key point %u; it is not added\n", unsigned(count));
      return;
    }
    // Growth moves the points, so pointers to them do not last; between steps the camera remembers
    // an index instead.
    auto* grown = new CTKeyPoint[capacity + kGrowth];
    for (uint16_t i = 0; i < count; ++i) grown[i] = points[i];
    delete[] points;
    points = grown;
    capacity = uint16_t(capacity + kGrowth);
  }
  CTKeyPoint& k = points[count++];
  // Fields without a parameter, such as speed and radius, start from their defaults.
  k = CTKeyPoint{};
  k.heightMode = uint8_t(heightMode);
  k.sphereMode = int8_t(sphereMode);
  k.endMode = int8_t(endMode);
  k.length = Length3(Sub3(to, from));
  k.from = from;
  k.to = to;
}

void CTKeyPointCamera::Update(const VtgVector& position) {
  // While frozen, a snap request stays pending, and previousFollowed keeps its old value.
  if (frozen) return;
  VtgVector p = position;
  if (fightMode == 1)
    StepFight(p);
  else
    StepNormal(p);
  // Must come after the step, because Follow derives the movement from the difference to the old
  // value.
  previousFollowed = p;
  snapRequest = 0;
}

// The blend moves a step at a time and may pass its ends by less than a step.
void CTKeyPointCamera::StepFight(VtgVector& p) {
  if (fightBlend < 1.0f) fightBlend += 0.025f;
  // Raises the point by 16 at blend 0 and by 13 at blend 1; the blend takes about 40 steps.
  p.y -= 16.0f - 3.0f * fightBlend;
  Follow(p);
  Evaluate();
}

void CTKeyPointCamera::StepNormal(VtgVector& p) {
  if (fightBlend > 0.0f) fightBlend -= 0.025f;
  p.y -= 16.0f - 3.0f * fightBlend;
  Follow(p);
  Evaluate();
}

void CTKeyPointCamera::Follow(const VtgVector& p) {
  followed = p;
  if (snapRequest) {
    // Setting both look-at values to the same point leaves the spring no movement to carry on.
    lookAt = p;
    previousLookAt = p;
    return;
  }
  const VtgVector v = Scale3(Sub3(p, previousFollowed), 9.375f);
  // The aim runs ahead of the movement. At a steady 1 unit per step the lead settles near 9.375 /
  // 0.44, about 21 units.
  lead = Add3(Scale3(lead, 0.56f), v);
  const VtgVector aim = Add3(lead, p);
  const VtgVector old = previousLookAt;
  previousLookAt = lookAt;
  const VtgVector d = Sub3(lookAt, aim);
  const float len = Length3(d);
  // On the aim point the spring has no direction to push along.
  if (len > 0.01f) {
    // A negative force moves towards the aim. Standing still 11 units away gives -1.0 + 0.55 =
    // -0.45, and the two terms balance at a distance of 2.
    const float force = 0.1f * (1.0f - len) + 0.05f * Dot3(d, Sub3(old, aim)) / len;
    lookAt = Add3(lookAt, Scale3(Normalise3(d), force));
  }
}

void CTKeyPointCamera::SortPoints(CTKeyPoint** list, int32_t n) {
  while (n > 1) {
    const float pivot = list[n / 2]->distance;
    int32_t i = 0, j = n - 1;
    // Distances equal to the pivot stop both scans, which keeps i and j inside the list.
    while (i <= j) {
      while (list[i]->distance < pivot) ++i;
      while (list[j]->distance > pivot) --j;
      if (i <= j) std::swap(list[i++], list[j--]);
    }
    // The smaller side by recursion, the larger by the loop.
    if (j + 1 < n - i) {
      SortPoints(list, j + 1);
      list += i;
      n -= i;
    } else {
      SortPoints(list + i, n - i);
      n = j + 1;
    }
  }
}

// Gives each segment an anchor and a usable flag, takes the nearest usable one, then turns the
// camera and moves the eye.
void CTKeyPointCamera::Evaluate() {
  // Smooths the linear blend: 0, 0.5 and 1 stay as they are, with a gentle start and end.
  const float ease = 0.5f - 0.5f * std::cos(kPi * fightBlend);
  const float reach = distanceB * (1.0f - ease) + distanceA * ease;

  CTKeyPoint* best = nullptr;
  int32_t bestIndex = -1;
  for (int32_t i = 0; i < count; ++i) {
    CTKeyPoint& k = points[i];
    const VtgVector u = Normalise3(Sub3(k.to, k.from));
    const float s = Dot3(Sub3(lookAt, k.from), u);
    // Clamped to the segment for the closest point; the unclamped s is still needed for the test
    // in sphere mode.
    const float sc = s < 0.0f ? 0.0f : (s > k.length ? k.length : s);
    const VtgVector closest = Add3(k.from, Scale3(u, sc));
    VtgVector w = Sub3(lookAt, closest);
    k.distance = Length3(w);
    k.anchor = {closest.x, closest.y, closest.z, 1.0f};
    bool usable;
    if (k.sphereMode != 0) {
      usable = s < k.length;
      const float m = Length3(Sub3(closest, followed));
      const float pull = k.radius < m ? k.radius : m;
      const float over = m - k.radius > 0.0f ? m - k.radius : 0.0f;
      VtgVector h = Normalise3(Sub3(closest, followed));
      h.y = 0.0f;
      k.anchor = Sub3(k.anchor, Scale3(h, pull));
      // Moves the anchor along the segment to restore the reach. With radius 10, a distance of 13
      // and reach 5, over is 3 and the shift is 4.
      if (over < reach)
        k.anchor = Add3(k.anchor, Scale3(u, std::sqrt(reach * reach - over * over)));
      else
        usable = false;
    } else {
      // Draws the anchor to the look-at height as it gets close: at half the reach half of the
      // difference is left, at distance 0 none.
      if (k.heightMode != 0 && k.distance < reach) k.anchor.y -= (k.anchor.y - lookAt.y) * (1.0f - k.distance / reach);
      // Only one side of the segment counts, so swapping from and to would swap the side it
      // serves.
      usable = Cross3(u, w).y < 0.0f;
      w = Normalise3(w);
      if (w.y > maxRise) usable = false;
      if (k.endMode != 0) {
        const bool inside = Dot3(u, Sub3(lookAt, k.from)) >= 0.0f && Dot3(u, Sub3(lookAt, k.to)) <= 0.0f;
        // Mode 1 needs the look-at point between the two ends; the other nonzero modes need it
        // outside.
        if (k.endMode == 1 ? !inside : inside) usable = false;
      }
    }
    if (usable && (!best || k.distance <= best->distance)) {
      best = &k;
      bestIndex = i;
    }
  }

  VtgVector target;
  float speed;
  if (best) {
    // A change of segment restarts the easing, so the view swings over instead of jumping.
    if (currentIndex != bestIndex) transition = 0.0f;
    target = best->anchor;
    speed = best->speed;
  } else {
    speed = 1.0f;
    transition = 1.0f;
    if (!snapRequest) {
      target = eye;
    } else if (count == 0) {
      target = {0.0f, 0.0f, 0.0f, 1.0f};
    } else {
      // Rare (a snap with no usable rail): the one allocation of the step.
      auto** list = new CTKeyPoint*[count];
      // Sorts pointers, not the points, because currentIndex refers to their stored order.
      for (int32_t i = 0; i < count; ++i) list[i] = &points[i];
      SortPoints(list, count);
      target = list[0]->anchor;
      delete[] list;
    }
  }
  transition = transition + speed < 1.0f ? transition + speed : 1.0f;

  const VtgVector dir = Normalise3(Sub3(target, lookAt));
  // The tilt's axis is left as long as the cross product makes it.
  VtgQuat tilt{0.0f, 0.0f, 0.0f, 1.0f};
  if (pitchEnabled) {
    const VtgVector axis = Cross3(dir, {0.0f, -1.0f, 0.0f, 0.0f});
    const float half = pitchAngle * ease * 0.5f;
    const float sn = std::sin(half);
    tilt = {axis.x * sn, axis.y * sn, axis.z * sn, std::cos(half)};
  }
  const VtgVector a{0.0f, 0.0f, -1.0f, 0.0f};
  const VtgVector sum = Add3(a, dir);
  VtgQuat turn;
  if (Length3(sum) == 0.0f) {
    turn = {0.0f, 1.0f, 0.0f, 0.0f};  // dir opposite a: a half turn about the up axis
  } else {
    // The vector halfway between a and dir gives the sine and cosine of half the angle, which is
    // what a quaternion needs, without trigonometry.
    const VtgVector halfway = Normalise3(sum);
    const VtgVector c = Cross3(a, halfway);
    turn = {c.x, c.y, c.z, Dot3(a, halfway)};
  }
  VtgQuat q;
  VtgQuat__Mul(&q, &turn, &tilt);
  if (snapRequest) {
    orientation = q;
  } else {
    const VtgQuat old = orientation;
    VtgQuat__Slerp(&orientation, &q, &old, speed * transition);
  }

  VtgMatrix r;
  const VtgVector origin{0.0f, 0.0f, 0.0f, 1.0f};
  VtgQuat__ToMatrix(&r, &orientation, &origin);
  const VtgVector back{0.0f, 0.0f, -1.0f, 0.0f};
  VtgVector turned;
  VtgMath__MtxApplyVec4(&turned, &r, &back);
  const VtgVector candidate = Add3(lookAt, Scale3(turned, reach));

  blocked = false;
  if (g_ray) {
    VtgVector hit;
    // Tests from the anchor to the new eye position. If something is in between, the eye stays
    // where it was, though the orientation has already turned.
    blocked = g_ray->TestCameraRay(target, Sub3(candidate, target), &hit) != 0;
    if (!blocked) eye = {candidate.x, candidate.y, candidate.z, eye.w};
  }
  previousIndex = currentIndex;
  // Stored last, since the comparison above needs the old index. It is -1 when no segment was
  // usable, so the next one found restarts the easing.
  currentIndex = bestIndex;
}
