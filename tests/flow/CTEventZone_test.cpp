// Trigger zones: the touch, line and facing tests of the three forms, and
// their debug shapes drawn through the graphics engine.
#include "flow/CTEventZone.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>

#include "tests/vtg/VtgDrawFixture.h"

namespace {

// Checks trigger zones by calling them with probes placed just inside and just outside their
// reach. A table pairs a function that builds a zone with a function that tests it, so sphere,
// capsule and plain zones go through the same loop. A second test moves a zone and checks that its
// radius survives. The last one draws the debug shapes into a frame, renders it and looks for wire
// pixels where the camera should put them.
constexpr float kPi = std::numbers::pi_v<float>;

// Centre at the origin, radius 2.
std::unique_ptr<CTEventZone> Sphere() {
  auto z = std::make_unique<CTEventZoneSphere>();
  z->SetPosition({0.0f, 0.0f, 0.0f, 1.0f});
  // The radius is kept in the position's w, and the position given above has a w of 1, so the
  // radius is set last.
  z->SetRadius(2.0f);
  return z;
}

// From the origin to (0, 0, 10), radius 1.
std::unique_ptr<CTEventZone> Capsule() {
  auto z = std::make_unique<CTEventZoneCapsule>();
  z->SetPosition({0.0f, 0.0f, 0.0f, 1.0f});
  z->SetRadius(1.0f);
  z->SetEnd({0.0f, 0.0f, 10.0f, 1.0f});
  return z;
}

// The radius of 5 is large enough to cover the probes used on it, so a miss comes from the kind of
// zone and not from its size.
std::unique_ptr<CTEventZone> Plain() {
  auto z = std::make_unique<CTEventZone>();
  z->SetRadius(5.0f);
  return z;
}

TEST(EventZone, TouchLineAndFacingTestsJustInsideAndOutside) {
  using Test = std::function<bool(CTEventZone&)>;
  auto touch = [](float x, float y, float z, float r) -> Test {
    // The probe's w is its own radius, added to the zone's. Captured by value, because the
    // parameters are gone by the time the returned test runs.
    return [=](CTEventZone& zone) { return zone.TouchTest({x, y, z, r}); };
  };
  auto line = [](VtgVector a, VtgVector b) -> Test {
    return [=](CTEventZone& zone) { return zone.LineTest(a, b); };
  };
  auto facing = [](float x, float z, float yaw) -> Test {
    return [=](CTEventZone& zone) { return zone.FacingTest({x, 0.0f, z, 0.5f}, yaw); };
  };
  // The sphere reaches 2 + 0.5 = 2.5, so a touch at 2.4 hits and one at 2.6 misses. The diagonal
  // probe has no radius and lies sqrt(1.7 * 1.7 * 2), about 2.404, away: a miss, although each
  // axis alone is within 2. The capsule reaches 1.5 around its axis and so 11.5 along z, between
  // the probes at 11.4 and 11.6.
  const struct {
    const char* name;
    std::function<std::unique_ptr<CTEventZone>()> zone;
    // A facing test needs the touch as well as the angle. The angle must lie within pi / 2 either
    // way, ends included, and is not wrapped: atan2(0.01, -1) is about pi - 0.01, and less a yaw
    // of -(pi - 0.01) it becomes 2 pi - 0.02, a miss.
    Test test;
    bool hit;
  } rows[] = {
      {"sphere touch inside", Sphere, touch(2.4f, 0.0f, 0.0f, 0.5f), true},
      {"sphere touch outside", Sphere, touch(2.6f, 0.0f, 0.0f, 0.5f), false},
      {"sphere touch diagonal", Sphere, touch(0.0f, -1.7f, 1.7f, 0.0f), false},
      {"sphere line inside", Sphere, line({-5.0f, 1.9f, 0.0f, 1.0f}, {5.0f, 1.9f, 0.0f, 1.0f}), true},
      {"sphere line outside", Sphere, line({-5.0f, 2.1f, 0.0f, 1.0f}, {5.0f, 2.1f, 0.0f, 1.0f}), false},
      // A line, not a segment: both points beyond the sphere on one side.
      {"sphere line beyond its points", Sphere, line({5.0f, 0.0f, 0.0f, 1.0f}, {6.0f, 0.0f, 0.0f, 1.0f}), true},
      {"capsule touch beside", Capsule, touch(0.0f, 1.4f, 5.0f, 0.5f), true},
      {"capsule touch beside outside", Capsule, touch(0.0f, 1.6f, 5.0f, 0.5f), false},
      {"capsule touch past the end", Capsule, touch(0.0f, 0.0f, 11.4f, 0.5f), true},
      {"capsule touch past the end outside", Capsule, touch(0.0f, 0.0f, 11.6f, 0.5f), false},
      {"capsule touch before the centre", Capsule, touch(0.0f, 0.0f, -1.4f, 0.5f), true},
      {"capsule line inside", Capsule, line({-5.0f, 0.9f, 5.0f, 1.0f}, {5.0f, 0.9f, 5.0f, 1.0f}), true},
      {"capsule line outside", Capsule, line({-5.0f, 1.1f, 5.0f, 1.0f}, {5.0f, 1.1f, 5.0f, 1.0f}), false},
      {"plain touch at its centre", Plain, touch(0.0f, 0.0f, 0.0f, 10.0f), false},
      {"plain line through", Plain, line({-5.0f, 0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 0.0f, 1.0f}), false},
      {"plain facing", Plain, facing(0.0f, 0.0f, 0.0f), false},
      // atan2(x, z) of the probe from the centre, less the yaw.
      {"sphere facing straight on", Sphere, facing(0.0f, 1.0f, 0.0f), true},
      {"sphere facing at +pi/2", Sphere, facing(1.0f, 0.0f, 0.0f), true},
      {"sphere facing at -pi/2", Sphere, facing(-1.0f, 0.0f, 0.0f), true},
      {"sphere facing just beyond +pi/2", Sphere, facing(1.0f, 0.0f, -0.001f), false},
      {"sphere facing just beyond -pi/2", Sphere, facing(-1.0f, 0.0f, 0.001f), false},
      {"sphere facing behind", Sphere, facing(0.0f, -1.0f, 0.0f), false},
      // The raw difference is near 2 pi, the true one small: kept a miss.
      {"sphere facing raw near 2 pi", Sphere, facing(0.01f, -1.0f, -(kPi - 0.01f)), false},
      {"sphere facing raw near -2 pi", Sphere, facing(-0.01f, -1.0f, kPi - 0.01f), false},
      {"sphere facing same angle", Sphere, facing(0.01f, -1.0f, kPi - 0.01f), true},
      {"sphere facing out of reach", Sphere, facing(0.0f, 2.6f, 0.0f), false},
      {"capsule facing ignores the yaw", Capsule, facing(0.0f, 5.0f, kPi), true},
      {"capsule facing out of reach", Capsule, facing(3.0f, 5.0f, 0.0f), false},
  };
  for (const auto& row : rows) {
    // Built anew for each row, so no row depends on what an earlier test did to its zone.
    auto zone = row.zone();
    EXPECT_EQ(row.test(*zone), row.hit) << row.name;
  }
}

TEST(EventZone, ZonesKeepTheirRadiusWhenMovedAndTheirConfirmFlag) {
  auto zone = Sphere();
  // The target's w is 1 while the radius is 2, so a move that copied all four components would
  // shrink the zone.
  zone->MoveTo({10.0f, 0.0f, 0.0f, 1.0f}, 3);
  for (int i = 0; i < 4; ++i) zone->Update();
  EXPECT_EQ(zone->GetPosition()->w, 2.0f);
  // Centred on x = 10, the sphere now reaches to 12, so a point at 11.9 is inside.
  EXPECT_TRUE(zone->TouchTest({11.9f, 0.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(zone->GetNeedsConfirm());
  zone->SetNeedsConfirm(true);
  EXPECT_TRUE(zone->GetNeedsConfirm());
  auto capsule = std::make_unique<CTEventZoneCapsule>();
  capsule->SetPosition({1.0f, 2.0f, 3.0f, 1.0f});
  capsule->SetEnd({1.0f, 5.0f, 3.0f, 1.0f});
  // The axis is the end less the position: 5 - 2 = 3 on y and 1 - 1 = 0 on x.
  EXPECT_EQ(capsule->GetAxis().y, 3.0f);
  EXPECT_EQ(capsule->GetAxis().x, 0.0f);
}

// Under the usual camera a point (x, y, 20) lands near (240 + 26.6 x,
// 136 + 25 y); world y runs down the screen.
TEST(EventZone, DebugDrawingShowsTheWireShapesInAHeadlessFrame) {
  // Declared before the frame that is built on it, and so destroyed after it.
  drawtest::Guest mem;
  drawtest::Frame frame{mem};
  CTEventZoneSphere sphere;
  // Lands near (134, 136). A radius of 2 spans about 53 pixels across and 50 down, which gives the
  // probes at 81, 187, 86 and 186.
  sphere.SetPosition({-4.0f, 0.0f, 20.0f, 1.0f});
  sphere.SetRadius(2.0f);
  CTEventZoneCapsule capsule;
  // The ends land near (346, 86) and (346, 186). A radius of 1 adds 25 pixels up or down, hence
  // the probes at 61 and 211.
  capsule.SetPosition({4.0f, -2.0f, 20.0f, 1.0f});
  capsule.SetRadius(1.0f);
  capsule.SetEnd({4.0f, 2.0f, 20.0f, 1.0f});
  // Nothing may appear for this one. Its rim would be 3 * 26.6, about 80 pixels, from the centre,
  // at x = 320.
  CTEventZone plain;
  plain.SetPosition({0.0f, 0.0f, 20.0f, 1.0f});
  plain.SetRadius(3.0f);
  sphere.DrawDebug(frame.packet);
  capsule.DrawDebug(frame.packet);
  plain.DrawDebug(frame.packet);
  const ge::Image img = frame.Render();
  auto pixel = [&](int x, int y) { return &img.rgba[(y * img.width + x) * 4]; };
  auto drawn = [&](int x, int y) {
    const uint8_t* p = pixel(x, y);
    // A pixel counts as drawn when any channel differs from the background colour.
    return p[0] != 0x20 || p[1] != 0x20 || p[2] != 0x30;
  };
  // Searches a 7 by 7 block, so a line may be a few pixels off. For a probe that expects no wire,
  // the whole block must be background.
  auto drawnNear = [&](int cx, int cy) {
    for (int y = cy - 3; y <= cy + 3; ++y)
      for (int x = cx - 3; x <= cx + 3; ++x)
        if (drawn(x, y)) return true;
    return false;
  };
  const struct {
    const char* name;
    int x, y;
    bool wire;
  } probes[] = {
      {"sphere top", 134, 86, true},
      {"sphere bottom", 134, 186, true},
      {"sphere left", 81, 136, true},
      {"sphere right", 187, 136, true},
      {"sphere inside", 160, 112, false},
      {"capsule first sphere top", 346, 61, true},
      {"capsule second sphere bottom", 346, 211, true},
      {"capsule second sphere side", 373, 186, true},
      {"capsule line", 346, 136, true},
      {"beside the capsule line", 326, 136, false},
      {"plain zone's place", 240, 136, false},
      {"plain zone's rim", 320, 136, false},
  };
  for (const auto& p : probes) EXPECT_EQ(drawnNear(p.x, p.y), p.wire) << p.name;
  // The line between the capsule's ends is white.
  bool white = false;
  // Row 136 is halfway between the two ends, clear of both spheres' outlines. One bright pixel
  // among the seven columns around 346 is enough, and the limit of 200 allows for a white that is
  // not full.
  for (int x = 343; x <= 349; ++x) {
    const uint8_t* p = pixel(x, 136);
    white = white || (p[0] > 200 && p[1] > 200 && p[2] > 200);
  }
  EXPECT_TRUE(white);
}

}  // namespace
