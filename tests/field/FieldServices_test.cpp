// The field's services: the map exit on the synthetic room's map-change
// patch, the direct camera in normal and versus play, the orbit camera's
// limits, the listener's yaw, map attacks, the ground query, wall planes and
// the effect slots.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CMPadMng.h"
#include "field/CTFieldServices.h"
#include "tests/field/SyntheticRoom.h"

namespace {

// The field services see the players, the map and the pad vector through this host. A test sets
// the public members before a call and reads back the ones the services write, which are the
// attack kind and id and the input lock. The defaults are a living player at the origin in normal
// play.
class HostStandIn final : public CTFieldHost {
 public:
  bool IsVersus() override { return versus; }
  bool IsLinkHost() override { return linkHost; }
  const VtgVector* PlayerPosition() override { return &position; }
  const VtgVector* Player2Position() override { return &position2; }
  CTHitObj* PlayerHitSphere() override { return sphere; }
  bool IsPlayerDead() override { return dead; }
  int32_t PlayerState() override { return state; }
  uint8_t GetPlayerInputLock() override { return lock; }
  void SetPlayerInputLock(uint8_t l) override { lock = l; }
  int32_t EntryPointCount() override { return int32_t(entries.size()); }
  // The index is not checked, so a caller has to stay below EntryPointCount().
  VtgVector EntryPoint(int32_t i) override { return entries[size_t(i)]; }
  VtgVector PadMoveVector() override { return move; }
  // The member's address serves as an identity, which the map attack test compares with the
  // record's owner.
  void* MapPart() override { return &mapPart; }
  void SetMapAttack(int32_t kind, int32_t id) override {
    attackKind = kind;
    attackId = id;
  }
  bool versus = false, linkHost = false, dead = false;
  VtgVector position{0, 0, 0, 1}, position2{0, 0, 0, 1}, move{0, 0, 0, 0};
  CTHitObj* sphere = nullptr;
  int32_t state = 0;
  uint8_t lock = 0;
  std::vector<VtgVector> entries;
  int mapPart = 0;
  // Starting at -1 keeps an attack of kind or id 0 distinct from no attack at all.
  int32_t attackKind = -1, attackId = -1;
};

class FieldServices : public testing::Test {
 protected:
  void SetUp() override {
    // The pad manager outlives a single test, so it is created once and its buttons are released
    // before and after each test.
    if (!GetPadState(0)) CreatePadMng();
    Hold(0);
  }
  void TearDown() override { Hold(0); }
  // The whole button mask is replaced, so a combination has to name every held button again, and
  // an omitted stick value returns to the centre.
  static void Hold(uint16_t buttons, int8_t stickX = 0, int8_t stickY = 0) {
    CMPadState* pad = GetPadState(0);
    pad->buttons.current = buttons;
    pad->stickX = stickX;
    pad->stickY = stickY;
  }
  HostStandIn host;
  // The host must stay declared above the services, which take its address on construction and so
  // are destroyed before it.
  CTFieldServices field{&host};
};

struct Room : FieldServices {
  void SetUp() override {
    FieldServices::SetUp();
    ASSERT_TRUE(file.ok());
    registry.AddModel(file.file());
    // The sphere hangs on the player's matrix, whose position StandAt writes. Its radius of 4.4
    // decides which places in the exit test touch the curtain.
    host.sphere = registry.AddSphere(player.m, 0, 4.4f);
  }
  void StandAt(float x, float y, float z) {
    host.position = {x, y, z, 1.0f};
    // The host's position and the sphere's matrix are separate copies, so both have to move or the
    // collision and the distance checks would disagree.
    player.m->col[3] = host.position;
  }
  // The room with a map-change curtain: the plane x = -30 over z -40..-20, facing -x.
  static room::Room Shape() {
    room::Room r = room::MakeRoom();
    room::AddQuad(r, 4, {-30, -40, -40}, {-30, -40, -20}, {-30, 0, -20}, {-30, 0, -40}, {1, 0, 0});
    return r;
  }
  // The file is built from this shape's desc, so the shape must be declared first.
  room::Room shape = Shape();
  room::RoomFile file{shape.desc};
  room::Registry registry;
  room::OwnerMatrix player;
};

// The query takes no floors: the floor patch never exits, the curtain does.
TEST_F(Room, TouchingAMapChangeFaceExitsByTheNearestEntryTheLowerOnATie) {
  // From (-33, 0, -30) entries 1 and 2 are both 2 away, entry 3 is 40 away and entry 0 much
  // farther, so the tie goes to index 1.
  host.entries = {{100, 0, 100, 1}, {-31, 0, -30, 1}, {-35, 0, -30, 1}, {-33, 0, 10, 1}};
  // No entry has the index -7, so finding it afterwards shows that the index was not written.
  field.exitIndex = -7;
  const struct {
    const char* name;
    float x, z;
    bool dead, versus;
    int32_t result, exitIndex;
  } cases[] = {
      {"water patch", -10, 15, false, false, 0, -7},
      {"floor", -10, -20, false, false, 0, -7},
      {"map-change floor", 10, 15, false, false, 0, -7},
      {"off the curtain", -36, -30, false, false, 0, -7},
      {"dead", -33, -30, true, false, 0, -7},
      {"versus", -33, -30, false, true, 0, -7},
      {"map-change curtain", -33, -30, false, false, 1, 1},
  };
  // The index is not reset between rows, so the one row that exits has to come last. At x -33 the
  // sphere is 3 from the curtain and touches it; at -36 it is 6 away, beyond its radius of 4.4.
  for (const auto& c : cases) {
    StandAt(c.x, 0.0f, c.z);
    host.dead = c.dead;
    host.versus = c.versus;
    EXPECT_EQ(field.TestMapExit(), c.result) << c.name;
    EXPECT_EQ(field.exitIndex, c.exitIndex) << c.name;
  }
  // Without entry points the index keeps its value.
  host.entries.clear();
  field.exitIndex = 3;
  // The player still stands at the curtain from the last row, so the exit is reported even with no
  // entry to choose.
  EXPECT_EQ(field.TestMapExit(), 1);
  EXPECT_EQ(field.exitIndex, 3);
}

TEST_F(FieldServices, TheFirstDirectCameraStepOfAFieldLooksAlongPlusX) {
  // The camera state is shared between fields, so a new field's first step must discard this yaw.
  GetDirectCameraState().yaw = 1.0f;  // as a previous field left it
  const VtgVector target{10.0f, 20.0f, 30.0f, 1.0f};
  field.StepDirectCamera(target, 0.16f);
  const DirectCameraState& c = GetDirectCameraState();
  EXPECT_EQ(field.directCameraReset, 0);
  // 13 * 0.16 is 2.08, which puts the point at y 17.92 and the eye at 5.92. The eye's offset of
  // (80, 12) is 8 times the (10, 1.5) that gives the view direction.
  EXPECT_FLOAT_EQ(c.pointA.y, 20.0f - 13.0f * 0.16f);
  EXPECT_FLOAT_EQ(field.eye.x, c.pointA.x - 80.0f);
  EXPECT_FLOAT_EQ(field.eye.y, c.pointA.y - 12.0f);
  EXPECT_FLOAT_EQ(field.eye.z, c.pointA.z);
  const float len = std::sqrt(100.0f + 2.25f);
  EXPECT_FLOAT_EQ(field.viewDirection.x, 10.0f / len);
  EXPECT_FLOAT_EQ(field.viewDirection.y, 1.5f / len);
  EXPECT_EQ(field.viewDirection.z, 0.0f);
}

// Only while paused: L with the move vector turns and raises, L with UP pulls back, R with DOWN lowers the lift.
TEST_F(FieldServices, WhilePausedThePadSteersTheDirectCamera) {
  // This step takes up the field's pending reset, so the amounts below count from the starting
  // values.
  field.StepDirectCamera({0, 0, 0, 1}, 0.16f);
  host.move = {1.0f, 0.0f, 0.5f, 0.0f};
  Hold(0x100);
  field.StepDirectCamera({0, 0, 0, 1}, 0.16f);
  // L and the move vector are already held here, but the field is not paused yet.
  EXPECT_EQ(GetDirectCameraState().targetYaw, 0.0f);
  field.paused = 1;
  field.StepDirectCamera({0, 0, 0, 1}, 0.16f);
  EXPECT_FLOAT_EQ(GetDirectCameraState().targetYaw, 0.1f);
  EXPECT_FLOAT_EQ(GetDirectCameraState().targetHeight, 1.5f + 0.35f);
  Hold(0x100 | 0x8);
  field.StepDirectCamera({0, 0, 0, 1}, 0.16f);
  EXPECT_FLOAT_EQ(GetDirectCameraState().distance, 8.2f);
  // The move vector is still set, yet with UP held the step pulls back and does not turn further.
  EXPECT_FLOAT_EQ(GetDirectCameraState().targetYaw, 0.1f);
  Hold(0x400 | 0x2);
  field.StepDirectCamera({0, 0, 0, 1}, 0.16f);
  EXPECT_FLOAT_EQ(GetDirectCameraState().lift, 12.8f);
}

// 200 apart: span 33 is cut to 14, the shift is 0.5 toward the target and the point drops 15 in y.
TEST_F(FieldServices, FarApartVersusFightersPutTheLookAtOnTheTargetsPoint) {
  for (const bool linkHost : {false, true}) {
    // Each pass needs a new field, so that its step is a first one and the shared camera state
    // starts over.
    CTFieldServices f{&host};
    host.versus = true;
    host.linkHost = linkHost;
    const VtgVector target{100.0f, 0.0f, 0.0f, 1.0f};
    host.position2 = {-100.0f, 0.0f, 0.0f, 1.0f};
    f.StepDirectCamera(target, 0.16f);
    const DirectCameraState& c = GetDirectCameraState();
    EXPECT_FLOAT_EQ(c.height, 14.0f) << linkHost;
    // The link host's own point is pointA, the other side's is pointB.
    const VtgVector& own = linkHost ? c.pointA : c.pointB;
    EXPECT_FLOAT_EQ(own.x, 100.0f) << linkHost;
    EXPECT_FLOAT_EQ(own.y, -1.5f) << linkHost;
    EXPECT_FLOAT_EQ(c.lookAt.x, own.x) << linkHost;
    EXPECT_FLOAT_EQ(c.lookAt.y, own.y + 15.0f) << linkHost;
    EXPECT_FLOAT_EQ(c.lift, 5.0f);
    const float dx = c.lookAt.x - f.eye.x, dz = c.lookAt.z - f.eye.z;
    // The eye's horizontal distance is ten times the height of 14.
    EXPECT_NEAR(std::hypot(dx, dz), 140.0f, 1e-3f);
  }
}

TEST_F(FieldServices, TheOrbitPitchStaysWithinNinetyDegrees) {
  // The stick counts beyond 90: -91 moves the pitch by one, 90 leaves it. Steps that would pass
  // the limit end on it, as from 88 to 90.
  const struct {
    int32_t from;
    bool fast;
    uint16_t buttons;
    int8_t stickY;
    int32_t to;
  } cases[] = {
      {-88, true, 0x8, 0, -90}, {-89, false, 0x8, 0, -90}, {-90, false, 0x8, -128, -90}, {88, true, 0x2, 0, 90},
      {0, false, 0, 127, 1},    {0, false, 0, -91, -1},    {0, true, 0x8, -100, -8},     {0, false, 0, 90, 0},
  };
  for (const auto& c : cases) {
    // With the reset pending, the call would set the pitch to 0 and lose the row's starting value.
    field.directCameraReset = 0;
    GetOrbitCameraState().pitch = c.from;
    Hold(c.buttons, 0, c.stickY);
    field.OrbitCamera({0, 0, 0, 1}, 1, c.fast ? 1 : 0, 0.0f, 0.0f, 50.0f);
    EXPECT_EQ(GetOrbitCameraState().pitch, c.to) << c.from << " " << c.buttons << " " << int(c.stickY);
  }
}

TEST_F(FieldServices, TheOrbitCameraSitsBehindTheLiftedTarget) {
  GetOrbitCameraState() = {30, 40};
  const VtgVector eye = field.OrbitCamera({10, 20, 30, 1}, 0, 0, 5.0f, 2.0f, 50.0f);
  EXPECT_EQ(GetOrbitCameraState().pitch, 0);  // the field's first step resets it
  EXPECT_FLOAT_EQ(eye.x, 10.0f);
  EXPECT_FLOAT_EQ(eye.y, 15.0f);
  // The target's z of 30 less the offset of 2 gives 28, and the eye stands 50 behind that, at -22.
  EXPECT_FLOAT_EQ(eye.z, 28.0f - 50.0f);
  EXPECT_FLOAT_EQ(field.viewDirection.z, 1.0f);
  Hold(0x1);
  field.OrbitCamera({10, 20, 30, 1}, 1, 0, 5.0f, 2.0f, 50.0f);
  EXPECT_EQ(GetOrbitCameraState().yaw, 1);
}

TEST_F(FieldServices, TheListenerYawFollowsTheViewUnlessHeldByARunningPlayerNearby) {
  // The hold is shared state, so a value left by an earlier test would freeze the yaw here.
  ListenerHold() = 0;
  field.eye = {0, 0, 0, 1};
  // The length of 5 is deliberate: the update has to normalise the direction to 1.
  field.viewDirection = {0, 0, 5, 0};
  host.position = {0, 0, 20, 1};
  field.UpdateViewAndListener();
  EXPECT_FLOAT_EQ(field.listenerYaw, 3.14159265f);
  EXPECT_EQ(field.viewDirection.z, 1.0f);
  // Near and running: the yaw stays and the hold sets; standing clears it again after one step.
  host.position = {0, 0, 5, 1};
  host.state = kPlayerRunning;
  // Looking along +x would give a yaw of half pi, so an unchanged pi shows that the hold works.
  field.viewDirection = {1, 0, 0, 0};
  field.UpdateViewAndListener();
  EXPECT_FLOAT_EQ(field.listenerYaw, 3.14159265f);
  EXPECT_EQ(ListenerHold(), 1);
  host.state = kPlayerStanding;
  field.UpdateViewAndListener();
  EXPECT_EQ(ListenerHold(), 0);
  EXPECT_FLOAT_EQ(field.listenerYaw, 3.14159265f);
  field.UpdateViewAndListener();
  EXPECT_FLOAT_EQ(field.listenerYaw, 3.14159265f - 1.5707963f);
}

TEST_F(Room, MapAttacksHitAroundThePointAsTheMapsPartZero) {
  StandAt(500, 0, 500);  // the player's sphere is a target too
  room::OwnerMatrix a(0, -5, 0), b(3, -5, 0);
  CTHitObj* first = registry.AddSphere(a.m, 1, 2.0f);
  CTHitObj* second = registry.AddSphere(b.m, 1, 2.0f);
  // The spheres' centres are 1 and 2 away from the point, so both are hit, yet the result is 1: it
  // is a flag and not a count. Passing -1 as the kind yields kind 7 on the host and 12 on the
  // targets.
  EXPECT_EQ(field.ProbeCollision({1.0f, -5.0f, 0.0f, 3.0f}, 4, -1), 1);
  EXPECT_EQ(host.attackKind, 7);
  EXPECT_EQ(host.attackId, 4);
  EXPECT_EQ(first->attackKind, 12);
  EXPECT_EQ(second->attackKind, 12);
  EXPECT_EQ(CTHitObj::FieldRecord()->ownerObject, &host.mapPart);
  EXPECT_NE(CTHitObj::FieldRecord()->flags & 0x4, 0u);
  EXPECT_EQ(field.ProbeCollision({100.0f, -5.0f, 100.0f, 3.0f}, 4, -1), 0);

  // The second sphere reaches from x 1 to 5, one short of the point at 6, while the first ends at
  // 2 and is out of reach.
  CTHitObj* hit = field.MapAttackAt({6.0f, -5.0f, 0.0f, 1.0f}, -1, 2, 11, 1.0f);
  EXPECT_EQ(hit, second);
  EXPECT_EQ(host.attackKind, 2);
  EXPECT_EQ(host.attackId, 11);
  EXPECT_FALSE(CTHitObj::FieldRecord()->ownerMatrix);
  ASSERT_NE(MapAttackMatrix(), nullptr);
  EXPECT_EQ(MapAttackMatrix()->col[3].x, 6.0f);
}

TEST_F(Room, ProbeWithKindNineStopsAtTheFirstRecord) {
  StandAt(500, 0, 500);
  room::OwnerMatrix a(0, -5, 0), b(1, -5, 0);
  CTHitObj* first = registry.AddSphere(a.m, 1, 2.0f);
  CTHitObj* second = registry.AddSphere(b.m, 1, 2.0f);
  // Both spheres are in reach as before, but kind 9 ends after the first, which leaves the
  // second's attack kind at 0.
  EXPECT_EQ(field.ProbeCollision({0.5f, -5.0f, 0.0f, 3.0f}, 0, 9), 1);
  EXPECT_EQ(first->attackKind, 9);
  EXPECT_EQ(second->attackKind, 0);
}

TEST_F(Room, TheGroundQueryStartsOneAboveAndLeavesThePoint) {
  const VtgVector point{-10.0f, -0.5f, -20.0f, 1.0f};
  CTHitResult r{};
  // The query starts at y -1.5, above the floor at 0 because y points down, and the caller's point
  // keeps its -0.5.
  EXPECT_NE(field.GroundQuery(room::kMapMask, &point, &r), 0);
  EXPECT_EQ(point.y, -0.5f);
  EXPECT_NEAR(r.HitPoint().y, 0.0f, 1e-4f);
}

TEST_F(Room, AWallPlaneGoesToTheEndOfTheList) {
  const VtgVector p{0, 0, 30, 1}, n{0, 0, -1, 0};
  CTHitObj* wall = field.AddWallPlane(p, n, 5);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->kind, 15);
  EXPECT_EQ(wall->releaseFlag, 5);
  CTHitObj* last = nullptr;
  // End() is a sentinel past the last node, so its value is not read.
  for (HitObjList::Node* n = registry.list.First(); n != registry.list.End(); n = n->next.get()) last = n->value.get();
  EXPECT_EQ(last, wall);
}

TEST_F(FieldServices, FourEffectSlotsAndTheInputLock) {
  int objects[5];
  for (int i = 0; i < 4; ++i) EXPECT_EQ(field.AddEffectSlot(&objects[i]), 1) << i;
  EXPECT_EQ(field.AddEffectSlot(&objects[4]), 0);
  EXPECT_EQ(field.RemoveEffectSlot(&objects[4]), 0);
  EXPECT_EQ(field.RemoveEffectSlot(&objects[2]), 1);
  EXPECT_EQ(field.effectSlots[2], nullptr);
  // The freed slot 2 is filled again, and the other objects keep their slots.
  EXPECT_EQ(field.AddEffectSlot(&objects[4]), 1);
  EXPECT_EQ(field.effectSlots[2], &objects[4]);

  // The host's lock is a uint8_t, so 0x101 keeps its low byte, 1.
  field.SetPlayerInputLock(0x101);
  EXPECT_EQ(host.lock, 1);
  EXPECT_EQ(FieldGetPlayerInputLock(), 1);
}

}  // namespace
