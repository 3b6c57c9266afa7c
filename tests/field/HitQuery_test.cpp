// The collision queries on the synthetic room: sphere filters, the ground ray
// and its culling, segments, sweeps, attacks and target searches, and the
// sphere queries against a brute-force loop over the room's triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "SyntheticRoom.h"
#include "field/CTHitObj.h"

namespace {

using room::kAllAttributes;
using room::kMapMask;
using room::OwnerMatrix;
using room::Registry;
using room::RoomFile;

// The fourth component often carries a radius: the start's w in a capsule attack, the vector's w
// in a sphere attack.
VtgVector V(float x, float y, float z, float w = 0) { return {x, y, z, w}; }
// A query mask holds record kinds in its low bits (1 << kind) and map attributes from bit 20 up.
// The shadow probe's 0x08004000 is therefore kind 14 plus bit 27, attribute 7.
constexpr uint32_t Attr(int a) { return 1u << (20 + a); }

struct RoomQueries : ::testing::Test {
  RoomQueries() : file(room::MakeRoom().desc) {}
  RoomFile file;
  Registry reg;
};

TEST_F(RoomQueries, ARestingSphereIsSeenAsAFloorOnly) {
  ASSERT_TRUE(file.ok());
  reg.AddModel(file.file());
  // Y points down, so -3 is three units above the floor at y 0, within the radius of 4. The
  // contact normal points from the floor to the centre, and best is the squared distance, 3 x 3 =
  // 9.
  const VtgVector centre = V(-10, -3, -20);
  CTHitResult r{};
  ASSERT_EQ(CTHitObj::SphereQueryFloors(reg.self, kMapMask, &centre, &r, 4.0f), 1);
  EXPECT_FLOAT_EQ(r.normal.y, -1.0f);
  EXPECT_FLOAT_EQ(r.point.y, 0.0f);
  EXPECT_FLOAT_EQ(r.best, 9.0f);
  EXPECT_EQ(r.attribute, uint32_t(kAttrGround));
  EXPECT_EQ(r.origin.y, -3.0f);
  EXPECT_EQ(CTHitObj::SphereQueryNoFloors(reg.self, kMapMask, &centre, &r, 4.0f), 0);
  // A miss resets best to kNothing, so a result reused between queries keeps no old distance.
  EXPECT_EQ(r.best, kNothing);
  EXPECT_EQ(CTHitObj::SphereQueryCeilings(reg.self, kMapMask, &centre, &r, 4.0f), 0);
  EXPECT_EQ(CTHitObj::SphereQueryAny(reg.self, kMapMask, &centre, &r, 4.0f), 1);

  // Walls and ceilings through their filters; the attribute bits choose.
  const VtgVector nearWall = V(17, -20, -20), nearCeiling = V(-10, -37, -20);
  EXPECT_EQ(CTHitObj::SphereQueryNoFloors(reg.self, kMapMask, &nearWall, &r, 4.0f), 1);
  EXPECT_FLOAT_EQ(r.normal.x, -1.0f);
  EXPECT_EQ(r.attribute, uint32_t(kAttrWall));
  // The wall is within reach, but a mask that names only the ground attribute leaves it out.
  EXPECT_EQ(CTHitObj::SphereQueryNoFloors(reg.self, 1u << 14 | Attr(kAttrGround), &nearWall, &r, 4.0f), 0);
  EXPECT_EQ(CTHitObj::SphereQueryCeilings(reg.self, kMapMask, &nearCeiling, &r, 4.0f), 1);
  EXPECT_FLOAT_EQ(r.normal.y, 1.0f);
  // Kind not in the mask, left out of shape queries, left out of everything.
  EXPECT_EQ(CTHitObj::SphereQueryAny(reg.self, kAllAttributes | 1u << 10, &centre, &r, 4.0f), 0);
  for (uint32_t flag : {kHitNoShape, kHitIgnored}) {
    // Each flag is set alone and taken off again, so both are shown to hide the record from sphere
    // and ray queries by themselves.
    reg.list.First()->value.get()->flags |= flag;
    EXPECT_EQ(CTHitObj::SphereQueryAny(reg.self, kMapMask, &centre, &r, 4.0f), 0) << flag;
    EXPECT_EQ(CTHitObj::QueryGround(reg.self, kMapMask, &centre, &centre, &r), 0) << flag;
    reg.list.First()->value.get()->flags &= ~flag;
  }
}

TEST_F(RoomQueries, ThePlaneRecordCountsAsAWallOrInfinityAndOnlyWhereItShould) {
  reg.AddModel(file.file());
  CTHitObj* plane = reg.AddRoomPlane();
  const VtgVector centre = V(-30, -20, 28);
  CTHitResult r{};
  ASSERT_EQ(CTHitObj::SphereQueryNoFloors(reg.self, kMapMask, &centre, &r, 4.0f), 1);
  EXPECT_EQ(r.attribute, uint32_t(kAttrInfinity));
  // The plane at z 30 is 2 away from the centre with a radius of 4. For a plane best is a ratio to
  // the radius, 0.5, not the squared distance a triangle reports.
  EXPECT_FLOAT_EQ(r.best, 0.5f);
  EXPECT_FLOAT_EQ(r.point.z, 30.0f);
  // This flag changes only the attribute under which the plane is reported, from infinity to wall.
  plane->flags |= kHitPlaneWall;
  ASSERT_EQ(CTHitObj::SphereQueryNoFloors(reg.self, kMapMask, &centre, &r, 4.0f), 1);
  EXPECT_EQ(r.attribute, uint32_t(kAttrWall));
  EXPECT_EQ(CTHitObj::SphereQueryAny(reg.self, 1u << 15, &centre, &r, 4.0f), 0);

  const VtgVector start = V(-30, -20, 10), ahead = V(0, 0, 40);
  ASSERT_EQ(CTHitObj::QueryGround(reg.self, 1u << 15, &start, &ahead, &r), 1);
  EXPECT_FLOAT_EQ(r.HitPoint().z, 30.0f);
  // The hit point's w carries the fraction along the given vector: the plane is 20 ahead and the
  // vector is 40 long, so 0.5. The vector is not normalised first.
  EXPECT_FLOAT_EQ(r.HitPoint().w, 0.5f);
  EXPECT_FLOAT_EQ(HitRegistryState().best, 0.5f);
  EXPECT_EQ(r.HitNormal().z, -1.0f);
  // Planes are never part of a segment query.
  EXPECT_EQ(CTHitObj::QuerySegment(reg.self, 1u << 15, &start, &ahead, &r), 0);
  // Sweeps see the plane within the sweep only.
  EXPECT_EQ(CTHitObj::SweepSphere(reg.self, 1u << 15, &start, &ahead, &r), 1);
  // This sweep ends at z 20, ten short of the plane.
  const VtgVector shortMove = V(0, 0, 10);
  EXPECT_EQ(CTHitObj::SweepSphere(reg.self, 1u << 15, &start, &shortMove, &r), 0);
}

TEST_F(RoomQueries, TheGroundRayFindsAttributesAndCullsVerticalRaysByHorizontalDistance) {
  // The owner's matrix lowers the whole room by 50, so its floor lies at y 50 in world space.
  OwnerMatrix below(0, 50, 0);
  CTHitObj* map = reg.AddModel(file.file(), 14, below.m);
  // The start is 50 from the record in space but only 5 across, sqrt(3 x 3 + 4 x 4). A radius of
  // 10 therefore keeps the record for a straight vertical ray and drops it for the slightly
  // slanted one and for the segment.
  map->radius = 10.0f;
  const VtgVector start = V(3, 0, -4), down = V(0, 1, 0);
  CTHitResult r{};
  ASSERT_EQ(CTHitObj::QueryGround(reg.self, kMapMask, &start, &down, &r), 1);
  EXPECT_FLOAT_EQ(r.HitPoint().y, 50.0f);
  EXPECT_FLOAT_EQ(HitRegistryState().best, 50.0f);
  // For a triangle the ray's normal has the opposite sign to the sphere queries' normal: +1 on a
  // floor, where a resting sphere gets -1.
  EXPECT_FLOAT_EQ(r.HitNormal().y, 1.0f);
  EXPECT_EQ(HitRegistryState().lastAttribute, uint32_t(kAttrGround));
  EXPECT_EQ(HitRegistryState().ownerMatrix, below.m);  // the model record tested last
  const VtgVector slanted = V(0.01f, 1, 0), segment = V(0, 60, 0);
  EXPECT_EQ(CTHitObj::QueryGround(reg.self, kMapMask, &start, &slanted, &r), 0);
  EXPECT_EQ(CTHitObj::QuerySegment(reg.self, kMapMask, &start, &segment, &r), 0);
  EXPECT_EQ(HitRegistryState().best, kNothing);
  // A radius of zero turns the distance cull off, so the same segment now reaches the floor.
  map->radius = 0.0f;
  ASSERT_EQ(CTHitObj::QuerySegment(reg.self, kMapMask, &start, &segment, &r), 1);
  // A segment reports a fraction of its length, here 50 of 60, where the unit ray above reported
  // the distance itself.
  EXPECT_NEAR(HitRegistryState().best, 50.0f / 60.0f, 1e-6);

  // Over the patches the attribute bits choose what is ground.
  struct {
    float x;
    uint32_t mask;
    int32_t attribute;  // -1: nothing
  } const patches[] = {
      {-30, kMapMask, kAttrShadow},   {-10, kMapMask, kAttrWater},
      {10, kMapMask, kAttrMapChange}, {-30, 1u << 14 | Attr(kAttrGround), -1},
      {-30, 0x08004000, kAttrShadow},  // the shadow probe's mask
  };
  for (const auto& p : patches) {
    // Starting at y 10 puts the ray 40 above the lowered floor. No ground lies under the patch at
    // x -30, so the mask with only the ground bit finds nothing there.
    const VtgVector at = V(p.x, 10, 15);
    const int32_t hit = CTHitObj::QueryGround(reg.self, p.mask, &at, &down, &r);
    EXPECT_EQ(hit, p.attribute >= 0 ? 1 : 0) << p.x;
    if (hit) {
      EXPECT_EQ(HitRegistryState().lastAttribute, uint32_t(p.attribute)) << p.x;
    }
  }
  // Attributes at or past the record's slot count are never asked, whatever its mask holds.
  const VtgVector shadow = V(-30, 10, 15);
  const int32_t slots = map->slotCount;
  // These two checks make sure the shadow attribute is mapped and within the slots; without them
  // the miss below could have another cause.
  ASSERT_GT(slots, kAttrShadow);
  ASSERT_NE(map->attributeMask & 1u << kAttrShadow, 0u);
  // The slot count is an exclusive limit: a count equal to the attribute's number shuts it out,
  // and one more lets it in.
  map->slotCount = kAttrShadow;
  EXPECT_EQ(CTHitObj::QueryGround(reg.self, 0x08004000, &shadow, &down, &r), 0);
  map->slotCount = kAttrShadow + 1;
  EXPECT_EQ(CTHitObj::QueryGround(reg.self, 0x08004000, &shadow, &down, &r), 1);
  map->slotCount = slots;
}

TEST(HitQuery, SweepSphereIgnoresABackFaceThatTheBothSidesSweepReports) {
  room::Room two = room::MakeRoom();
  two.desc.twoSided = 1;
  RoomFile file(two.desc);
  Registry reg;
  reg.AddModel(file.file());
  const uint32_t walls = 1u << 14 | Attr(kAttrWall);
  // The sphere starts outside the wall at x 20 and moves inwards, so it meets the face from
  // behind, 5 units along a 10 unit move.
  const VtgVector behind = V(25, -10, -20, 1), towardRoom = V(-10, 0, 0);
  CTHitResult r{};
  EXPECT_EQ(CTHitObj::SweepSphere(reg.self, walls, &behind, &towardRoom, &r), 0);
  // The direction is filled in at unit length even when the sweep hits nothing.
  EXPECT_EQ(r.Direction().x, -1.0f);
  // The fraction is where the sweep's axis crosses the face.
  ASSERT_EQ(CTHitObj::SweepSphereBothSides(reg.self, walls, &behind, &towardRoom, &r), 1);
  EXPECT_NEAR(HitRegistryState().best, 0.5f, 1e-5);
  // From x 15 the same wall is met from the front, again halfway. The 1 in the start's w does not
  // shorten the fraction.
  const VtgVector inside = V(15, -10, -20, 1), towardWall = V(10, 0, 0);
  ASSERT_EQ(CTHitObj::SweepSphere(reg.self, walls, &inside, &towardWall, &r), 1);
  EXPECT_NEAR(HitRegistryState().best, 0.5f, 1e-5);
  EXPECT_NEAR(r.HitNormal().x, 1.0f, 1e-6);
  EXPECT_NEAR(r.HitPoint().x, 20.0f, 1e-4);
  // A sweep that does not move meets nothing, and leaves no NaN.
  const VtgVector still = V(0, 0, 0);
  EXPECT_EQ(CTHitObj::SweepSphere(reg.self, walls, &inside, &still, &r), 0);
  EXPECT_EQ(CTHitObj::SweepSphereBothSides(reg.self, walls, &inside, &still, &r), 0);
  // Normalising a zero move would divide by zero, so the direction must be left as a real number.
  EXPECT_FALSE(std::isnan(r.Direction().x));
}

TEST(HitQuery, AContactAtTheCentreIsSkipped) {
  RoomFile file(room::MakeRoom().desc);
  Registry reg;
  reg.AddModel(file.file());
  // The centre lies exactly in the floor's plane, so its distance to the face below is zero and
  // there is no direction in which to push it.
  const VtgVector onFloor = V(-10, 0, -20);
  CTHitResult r{};
  // The face under the centre gives no push; the other half of the floor
  // quad touches at its edge, sideways.
  EXPECT_EQ(CTHitObj::SphereQueryFloors(reg.self, kMapMask, &onFloor, &r, 2.0f), 0);
  EXPECT_FALSE(std::isnan(r.normal.x));
  ASSERT_EQ(CTHitObj::SphereQueryNoFloors(reg.self, kMapMask, &onFloor, &r, 2.0f), 1);
  // The nearest point of the neighbouring triangle lies on the shared edge at the same height, so
  // the push is level and the contact passes as a non-floor one.
  EXPECT_NEAR(r.normal.y, 0.0f, 1e-6);
  // A zero radius is answered with no hit.
  EXPECT_EQ(CTHitObj::SphereQueryAny(reg.self, kMapMask, &onFloor, &r, 0.0f), 0);
}

TEST(HitQuery, AttacksMarkWhatTheyHit) {
  Registry reg;
  OwnerMatrix a(10, 0, 0), b(20, 0, 0), attackerAt(0, 0, 0);
  CTHitObj* first = reg.AddSphere(a.m, 4, 1.0f);
  CTHitObj* second = reg.AddSphere(b.m, 4, 1.0f);
  CTHitObj* attacker = reg.AddSphere(attackerAt.m, 0, 1.0f);
  // The capsule runs from x 0 to 30, so both targets lie on its axis. Which of them is struck
  // depends on the attack kind: kind 9 ends at the first, while kind 1 below goes through both and
  // returns the last.
  CTHitAttack attack{V(0, 0, 0, 0.5f), V(30, 0, 0), 12.0f, 9, 3};

  EXPECT_EQ(CTHitObj::AttackCapsule(attacker, 1u << 4, &attack, nullptr, nullptr), first);
  EXPECT_EQ(first->flags & kHitStruck, kHitStruck);
  EXPECT_EQ(second->flags & kHitStruck, 0u);
  EXPECT_EQ(first->attackKind, 9);
  EXPECT_EQ(first->attackPower, 12.0f);
  EXPECT_EQ(first->attackByte, 3);
  EXPECT_EQ(first->attacker, attacker);
  // The struck record's vector receives the point a fifth of the way along the attack: 0 + 30 x
  // 0.2 = 6.
  EXPECT_FLOAT_EQ(first->vector.x, 6.0f);  // start + vector x 0.2
  // The call writes the radius it used back into the caller's description; 0.5 went in and 3.0
  // comes out, so a reused attack has to be given its radius again.
  EXPECT_EQ(attack.start.w, 3.0f);

  // The mark from the first attack is taken off, so finding it set again proves the second attack
  // struck this record too.
  first->flags &= ~kHitStruck;
  attack.kind = 1;
  int calls = 0;
  auto count = [](CTHitObj*, void* n) { ++*static_cast<int*>(n); };
  EXPECT_EQ(CTHitObj::AttackCapsule(attacker, 1u << 4, &attack, count, &calls), second);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(first->flags & kHitStruck, kHitStruck);

  // Radius bits 2 attack with 1.0 whatever the description says; 3 keeps it.
  OwnerMatrix off(10, 0, 4);
  Registry reg2;
  CTHitObj* target = reg2.AddSphere(off.m, 4, 1.0f);
  CTHitObj* hitter = reg2.AddSphere(attackerAt.m, 0, 1.0f);
  // The radius choice sits in bits 16 and 17 of the attacker's flags: 0x20000 is 2 and 0x30000 is
  // 3.
  hitter->flags |= 0x20000;
  attack.start.w = 50.0f;
  EXPECT_EQ(CTHitObj::AttackCapsule(hitter, 1u << 4, &attack, nullptr, nullptr), nullptr);
  EXPECT_EQ(attack.start.w, 1.0f);
  hitter->flags |= 0x30000;
  attack.start.w = 4.0f;
  EXPECT_EQ(CTHitObj::AttackCapsule(hitter, 1u << 4, &attack, nullptr, nullptr), target);
  EXPECT_EQ(attack.start.w, 4.0f);
  // Solid targets tell the attacker; bit 14 marks bit 15.
  target->flags = kHitActive | kHitSolid;
  hitter->flags |= kHitMarksTarget;
  CTHitObj::AttackCapsule(hitter, 1u << 4, &attack, nullptr, nullptr);
  EXPECT_EQ(hitter->flags & kHitStruckSolid, kHitStruckSolid);
  EXPECT_EQ(target->flags & kHitMarked, kHitMarked);
  target->flags |= kHitNoAttack;
  EXPECT_EQ(CTHitObj::AttackCapsule(hitter, 1u << 4, &attack, nullptr, nullptr), nullptr);
  // The attacker's solid mark is renewed by each attack: it was set by the one before and has to
  // be gone after one that meets nothing.
  EXPECT_EQ(hitter->flags & kHitStruckSolid, 0u);
}

// The partner is skipped by the queries made with the record that names it;
// the partner's own queries still meet that record.
TEST(HitQuery, APartnerIsSkippedOnlyByTheRecordThatNamesIt) {
  // Each reaches both records wherever it starts.
  using Query = CTHitObj* (*)(CTHitObj* self);
  struct {
    const char* name;
    Query run;
  } const queries[] = {
      {"touching spheres", [](CTHitObj* self) { return CTHitObj::QuerySpheres(self, 1u << 4, nullptr, nullptr); }},
      {"capsule attack",
       [](CTHitObj* self) {
         // The swing runs from x -10 to 10 and passes both records, at x 0 and 3. The querying
         // record never returns itself.
         CTHitAttack swing{V(-10, 0, 0, 0.5f), V(20, 0, 0), 1.0f, 1, 0};
         return CTHitObj::AttackCapsule(self, 1u << 4, &swing, nullptr, nullptr);
       }},
      {"sphere attack",
       [](CTHitObj* self) {
         // The blow is centred midway between the two records, and its radius of 3 is in the
         // vector's w.
         CTHitAttack blow{V(1.5f, 0, 0), V(0, 0, 0, 3.0f), 1.0f, 1, 0};
         return CTHitObj::AttackSphere(self, 1u << 4, &blow, nullptr, nullptr, 0);
       }},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(q.name);
    Registry reg;
    // The records are 3 apart with radii of 2 each, so they overlap and the touching query finds
    // them as well.
    OwnerMatrix atA(0, 0, 0), atB(3, 0, 0);
    CTHitObj* a = reg.AddSphere(atA.m, 4, 2.0f);
    CTHitObj* b = reg.AddSphere(atB.m, 4, 2.0f);
    // The link is set on one side only; b never names a, so b's own queries still return a.
    a->partner = b;
    EXPECT_EQ(q.run(a), nullptr) << "the partner is left out";
    EXPECT_EQ(q.run(b), a) << "the partner's own query";
    a->partner = nullptr;
    EXPECT_EQ(q.run(a), b) << "without the link";
  }
}

// The hit callback captures nothing, so it reaches the registry, the far position and its counter
// through a global pointer to this.
struct Nested {
  room::Registry* reg;
  room::OwnerMatrix* at;
  int calls = 0;
};
Nested* gNested = nullptr;

TEST(HitQuery, CallbacksMayQueryAndRegisterDuringAWalk) {
  Registry reg;
  // The added records stand at x 500, far beyond the attack's end at 30, so they enlarge the
  // registry without becoming targets.
  OwnerMatrix a(10, 0, 0), b(20, 0, 0), far(500, 0, 0), attackerAt(0, 0, 0);
  Nested nested{&reg, &far};
  gNested = &nested;
  CTHitObj* first = reg.AddSphere(a.m, 4, 1.0f);
  CTHitObj* second = reg.AddSphere(b.m, 4, 1.0f);
  CTHitObj* attacker = reg.AddSphere(attackerAt.m, 0, 1.0f);
  auto onHit = [](CTHitObj*, void*) {
    // Adding records can move the table's storage in the middle of the attack's walk. The walk
    // must not hold on to the old storage, and the nested search must not disturb its place, or
    // the second target would be missed.
    for (int i = 0; i < 40; i++) gNested->reg->AddSphere(gNested->at->m, 4, 1.0f);  // grows the table
    EXPECT_NE(CTHitObj::FindNearby(nullptr, nullptr, 1u << 4, 15.0f), nullptr);
    gNested->calls++;
  };
  CTHitAttack attack{V(0, 0, 0, 0.5f), V(30, 0, 0), 1.0f, 1, 0};
  EXPECT_EQ(CTHitObj::AttackCapsule(attacker, 1u << 4, &attack, onHit, nullptr), second);
  EXPECT_EQ(nested.calls, 2);
  EXPECT_EQ(first->flags & kHitStruck, kHitStruck);
  // Three records at the start and 40 from each of two hits make 83.
  EXPECT_EQ(reg.list.count, 83u);
  // The nested state is a local, so the global pointer is cleared before it goes.
  gNested = nullptr;
}

TEST(HitQuery, SphereAttacksAndTheMapsWalls) {
  RoomFile file(room::MakeRoom().desc);
  Registry reg;
  OwnerMatrix at(0, -10, 0), attackerAt(0, 0, 0);
  CTHitObj* map = reg.AddModel(file.file(), 10);
  CTHitObj* sphere = reg.AddSphere(at.m, 4, 1.0f);
  CTHitObj* attacker = reg.AddSphere(attackerAt.m, 0, 1.0f);
  // The attack sphere is centred 2 above the floor with a radius of 3, so it touches the map.
  CTHitAttack attack{V(0, -2, -20), V(0, 0, 0, 3.0f), 5.0f, 1, 0};
  EXPECT_EQ(CTHitObj::AttackSphere(attacker, 1u << 10 | kAllAttributes, &attack, nullptr, nullptr, 0), map);
  EXPECT_EQ(map->flags & kHitStruck, kHitStruck);
  // The target at y -10 is 3 away, within 3 + 1.
  attack.start = V(0, -7, 0);
  EXPECT_EQ(CTHitObj::AttackSphere(attacker, 1u << 4, &attack, nullptr, nullptr, 0), sphere);
  // The target is now sqrt(81 + 1), about 9.06, away, just over 8 + 1, and this call misses.
  // Distance alone does not decide it: with 0 as the last argument and bit 0x4 on the attacker,
  // the calls below return the sphere from the same place.
  attack.start = V(0, -1, 1);
  attack.vector.w = 8.0f;
  EXPECT_EQ(CTHitObj::AttackSphere(attacker, 1u << 4, &attack, nullptr, nullptr, 1), nullptr);
  attacker->flags |= 0x4;
  attack.kind = 35;
  // The flags are set back to active alone, so the strike mark left by the earlier hit cannot be
  // taken for a new one. Kind 35 returns its target without marking it.
  sphere->flags = kHitActive;
  EXPECT_EQ(CTHitObj::AttackSphere(attacker, 1u << 4, &attack, nullptr, nullptr, 0), sphere);
  EXPECT_EQ(sphere->flags & kHitStruck, 0u);
  attack.kind = 2;
  CTHitObj::AttackSphere(attacker, 1u << 4, &attack, nullptr, nullptr, 0);
  // Here attackPower receives an angle in place of the attack's power of 5: the direction from the
  // attack's start at z 1 to the target at z 0, atan2(-1, 0).
  EXPECT_NEAR(sphere->attackPower, std::atan2(-1.0f, 0.0f), 1e-6);

  // A capsule attack with kind 9 tests every attribute of a map record.
  CTHitAttack swing{V(-10, -2, -20, 3.0f), V(0, 0, 5), 1.0f, 9, 0};
  // The mask names kind 10 and no attributes. Kind 9 hits the map all the same, while kind 1 keeps
  // to the mask and finds nothing. The flags are reset before each attack to drop earlier marks.
  map->flags = kHitActive | kHitModelOrPlane;
  EXPECT_EQ(CTHitObj::AttackCapsule(attacker, 1u << 10, &swing, nullptr, nullptr), map);
  swing.kind = 1;
  map->flags = kHitActive | kHitModelOrPlane;
  EXPECT_EQ(CTHitObj::AttackCapsule(attacker, 1u << 10, &swing, nullptr, nullptr), nullptr);
}

TEST(HitQuery, TargetSearchesTakeTheBest) {
  Registry reg;
  const float facing = 0.0f;
  // Both targets are 250 away and differ only in angle: 0.5 radians off the facing is outside the
  // cone, 0.4 is inside.
  OwnerMatrix wide(250 * std::cos(0.5f), 0, 250 * std::sin(0.5f));
  OwnerMatrix inside(250 * std::cos(0.4f), 0, 250 * std::sin(0.4f));
  reg.AddSphere(wide.m, 4, 1.0f);
  const VtgVector origin = V(0, 0, 0);
  VtgVector out{};
  EXPECT_EQ(CTHitObj::FindInCone(reg.self, &origin, &out, 1u << 4, facing), 0);
  reg.AddSphere(inside.m, 4, 1.0f);
  ASSERT_EQ(CTHitObj::FindInCone(reg.self, &origin, &out, 1u << 4, facing), 1);
  EXPECT_FLOAT_EQ(out.x, inside.m->col[3].x);

  // The nearest of more than 32 candidates wins.
  Registry many;
  // The records refer to their owners' matrices, so each one is allocated separately; growing this
  // vector then moves only pointers.
  std::vector<std::unique_ptr<OwnerMatrix>> places;
  for (int i = 0; i < 40; i++) {
    // Each target is 4 nearer than the one before, so the last, at 200 - 39 x 4 = 44, is the
    // nearest. A search that stopped after 32 would give 76.
    places.push_back(std::make_unique<OwnerMatrix>(200.0f - float(i) * 4.0f, 0, 0));
    many.AddSphere(places.back()->m, 7, 1.0f);
  }
  ASSERT_EQ(CTHitObj::FindInCone(many.self, &origin, &out, 1u << 7, facing), 1);
  EXPECT_FLOAT_EQ(out.x, 44.0f);
  const VtgVector* position = nullptr;
  CTHitObj* nearest = CTHitObj::FindNearby(many.self, &position, 1u << 7, 300.0f);
  ASSERT_NE(nearest, nullptr);
  EXPECT_FLOAT_EQ(position->x, 44.0f);
  EXPECT_EQ(CTHitObj::FindNearby(many.self, &position, 1u << 7, 10.0f), nullptr);
  CTHitObj* cone = CTHitObj::FindNearbyInCone(many.self, 1u << 7, 300.0f, 1.0f);
  ASSERT_NE(cone, nullptr);
  // All forty targets lie along the positive x axis, so between these two calls only the angle
  // changes the answer.
  EXPECT_EQ(CTHitObj::FindNearbyInCone(many.self, 1u << 7, 300.0f, 2.5f), nullptr);
}

TEST(HitQuery, KindClasses) {
  // Each row is an attack kind and its expected class. The last two rows, 0 and 255, are the ends
  // of the byte's range, and both give class 0.
  const int table[][2] = {{2, 0}, {19, 2}, {3, 1}, {20, 1}, {5, 3}, {16, 3}, {10, 2}, {0, 0}, {255, 0}};
  CTHitObj r;
  for (const auto& row : table) {
    r.attackKind = uint8_t(row[0]);
    EXPECT_EQ(CTHitObj::GetKindClass(&r), row[1]) << row[0];
  }
}

// The library's sphere contact with one triangle, done the long way.
struct Brute {
  // Smallest squared distance so far, the same measure the sphere queries return for triangles;
  // kNothing means no contact.
  float best = kNothing;
  // Set when a value falls so near a limit that rounding could decide it either way; such a sample
  // is not compared.
  bool ambiguous = false;
};

room::P3 Sub(room::P3 a, room::P3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Dot3(room::P3 a, room::P3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

room::P3 Closest(const room::P3& p, const room::P3& a, const room::P3& b, const room::P3& c, bool* interior) {
  const room::P3 ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
  const room::P3 n = room::Cross(ab, ac);
  const float nn = Dot3(n, n);
  // Dividing by the squared length of the unnormalised normal lets the foot be found without a
  // square root.
  const float dist = Dot3(ap, n) / nn;
  const room::P3 foot{p[0] - n[0] * dist, p[1] - n[1] * dist, p[2] - n[2] * dist};
  // Barycentric test of the foot.
  auto side = [&](room::P3 u, room::P3 v) { return Dot3(room::Cross(Sub(v, u), Sub(foot, u)), n); };
  *interior = side(a, b) > 0 && side(b, c) > 0 && side(c, a) > 0;
  if (*interior) return foot;
  room::P3 best{};
  float bestD = INFINITY;
  // When the foot lies outside the triangle, the nearest point is on its border. Clamping t to
  // 0..1 keeps the point on the edge, so corners are covered as well.
  for (auto [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    const room::P3 e = Sub(v, u);
    float t = Dot3(Sub(p, u), e) / Dot3(e, e);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const room::P3 q{u[0] + e[0] * t, u[1] + e[1] * t, u[2] + e[2] * t};
    const float d = Dot3(Sub(p, q), Sub(p, q));
    if (d < bestD) bestD = d, best = q;
  }
  return best;
}

Brute BruteSphere(const room::Room& rm, const room::P3& k, float r, float minUy) {
  Brute out;
  for (const room::Triangle& t : rm.triangles) {
    const room::P3 n = room::Cross(Sub(t.v[1], t.v[0]), Sub(t.v[2], t.v[1]));
    const float len = std::sqrt(Dot3(n, n));
    // Signed distance along the face's winding normal. The room's front side is the negative one,
    // so only centres with d from -r to 0 can touch; a centre 3 above the floor has d = -3.
    const float d = Dot3(n, Sub(k, t.v[0])) / len;
    if (std::fabs(d) < 1e-3f || std::fabs(std::fabs(d) - r) < 1e-3f) out.ambiguous = true;
    if (d < -r || d > 0) continue;
    bool interior = false;
    const room::P3 c = Closest(k, t.v[0], t.v[1], t.v[2], &interior);
    const room::P3 diff = Sub(k, c);
    const float dist2 = Dot3(diff, diff);
    if (dist2 > r * r) continue;
    // The limit is measured differently inside and at the border: with a radius of 4 and a
    // distance of 3, a contact within the face gives 0.75, one on an edge 9 / 16 = 0.5625.
    const float w = interior ? std::fabs(d) / r : dist2 / (r * r);
    if (std::fabs(w - 0.9999f) < 2e-3f) out.ambiguous = true;
    // Contacts at the very rim are dropped, and so is a centre lying on the triangle, where the
    // division below would be by zero.
    if (!(w < 0.9999f) || !(dist2 > 0)) continue;
    const float uy = diff[1] / std::sqrt(dist2);
    if (std::fabs(uy - minUy) < 1e-3f) out.ambiguous = true;
    if (uy > minUy) continue;  // minUy -0.5 keeps floors; 2 keeps everything
    // Among all the triangles touched, the nearest contact wins.
    if (dist2 < out.best) out.best = dist2;
  }
  return out;
}

TEST(HitQuery, RandomSphereQueriesAgreeWithBruteForce) {
  const room::Room rm = room::MakeRoom();
  RoomFile file(rm.desc);
  Registry reg;
  reg.AddModel(file.file());
  // A fixed seed repeats the same spheres on every run with the same standard library, so the
  // index printed by a failure can be found again.
  std::mt19937 rng(4133);
  std::uniform_real_distribution<float> x(-55, 25), y(-45, 5), z(-85, 35), radius(0.5f, 8.0f);
  int hits = 0, compared = 0;
  for (int i = 0; i < 10000; i++) {
    const room::P3 k{x(rng), y(rng), z(rng)};
    const float r = radius(rng);
    // Odd samples test the floor filter and even ones the unfiltered query; the reference gets the
    // matching limit on the normal's y.
    const bool floors = i % 2;
    const Brute want = BruteSphere(rm, k, r, floors ? -0.5f : 2.0f);
    if (want.ambiguous) continue;
    compared++;
    const VtgVector centre = V(k[0], k[1], k[2]);
    CTHitResult got{};
    const int32_t hit = floors ? CTHitObj::SphereQueryFloors(reg.self, kMapMask, &centre, &got, r)
                               : CTHitObj::SphereQueryAny(reg.self, kMapMask, &centre, &got, r);
    ASSERT_EQ(hit, want.best != kNothing ? 1 : 0) << i << " " << k[0] << " " << k[1] << " " << k[2] << " " << r;
    if (hit) {
      hits++;
      // The tolerance grows with the value: a squared distance of 9 may differ by 0.01.
      ASSERT_NEAR(got.best, want.best, 1e-3f * (1 + want.best)) << i;
      // The reference keeps no normal, so only its unit length is checked here.
      ASSERT_NEAR(got.normal.x * got.normal.x + got.normal.y * got.normal.y + got.normal.z * got.normal.z, 1.0f, 1e-4f);
    }
  }
  // These two counts keep the test from passing on nothing: most samples must be clear enough to
  // compare, and enough of them must really touch the room.
  EXPECT_GT(compared, 9000);
  EXPECT_GT(hits, 500);
}

}  // namespace
