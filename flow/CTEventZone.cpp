// Trigger zones over the primitive intersection tests.
#include "flow/CTEventZone.h"

#include <cmath>
#include <numbers>

#include "vtg/VtgCollide.h"
#include "vtg/VtgPrim.h"

// Answers whether a probe sphere or a line hits a trigger zone by handing the zone's shape to the
// shared intersection tests. The plain zone says no to everything and draws nothing. Sphere and
// capsule pass position_ whole, so its w reaches the tests as the radius, and the capsule adds an
// axis that SetEnd works out.
bool CTEventZone::TouchTest(const VtgVector& probe) { return (void)probe, false; }
bool CTEventZone::LineTest(const VtgVector& a, const VtgVector& b) { return (void)a, (void)b, false; }
bool CTEventZone::FacingTest(const VtgVector& probe, float yaw) { return (void)probe, (void)yaw, false; }
void CTEventZone::DrawDebug(VtgPacket* packet) { (void)packet; }

bool CTEventZoneSphere::TouchTest(const VtgVector& probe) {
  return VtgCollide__SphereSphere(&position_, &probe) != 0;
}

bool CTEventZoneSphere::LineTest(const VtgVector& a, const VtgVector& b) {
  VtgVector d;
  VtgMath__Vec4Sub(&d, &a, &b);
  return VtgCollide__SphereLine(&position_, &a, &d) != 0;
}

bool CTEventZoneSphere::FacingTest(const VtgVector& probe, float yaw) {
  constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
  // The bearing of the probe seen from the centre, zero along +z: with yaw 0 a probe straight
  // along +x gives pi/2 and still passes.
  float a = std::atan2(probe.x - position_.x, probe.z - position_.z) - yaw;
  return a >= -kQuarter && a <= kQuarter && TouchTest(probe);
}

void CTEventZoneSphere::DrawDebug(VtgPacket* packet) {
  VtgDebug__DrawWireSphere(packet, nullptr, &position_, position_.w);
}

bool CTEventZoneCapsule::TouchTest(const VtgVector& probe) {
  return VtgCollide__SphereCapsule(&probe, &position_, &axis_) != 0;
}

bool CTEventZoneCapsule::LineTest(const VtgVector& a, const VtgVector& b) {
  VtgVector d;
  VtgMath__Vec4Sub(&d, &a, &b);
  return VtgCollide__CapsuleLine(&position_, &axis_, &a, &d) != 0;
}

bool CTEventZoneCapsule::FacingTest(const VtgVector& probe, float yaw) { return (void)yaw, TouchTest(probe); }

void CTEventZoneCapsule::DrawDebug(VtgPacket* packet) {
  VtgVector end;
  VtgMath__Vec4Add(&end, &position_, &axis_);
  end.w = position_.w;
  VtgDebug__DrawWireSphere(packet, nullptr, &position_, position_.w);
  VtgDebug__DrawWireSphere(packet, nullptr, &end, position_.w);
  static const VtgColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
  VtgDebug__DrawLine3D(packet, &position_, &end, &kWhite);
}

// The axis is relative to the centre at this moment, so the centre must be set first; later moves
// carry the whole capsule along.
void CTEventZoneCapsule::SetEnd(const VtgVector& p) {
  VtgMath__Vec4Sub(&axis_, &p, &position_);
  // Drops p's w minus the radius, so that adding the axis to the centre leaves the radius alone.
  axis_.w = 0.0f;
}
