// Moving through the synthetic room: the doubled and capped step, the wall,
// the slope, the edge of the collision, water, and two actors pushing apart.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/CTValObj.h"
#include "field/CTActorHitsImp.h"
#include "tests/field/ActorRoom.h"
#include "tests/field/SyntheticRoom.h"

namespace {

// Puts the synthetic room in a registry and installs the field hit registry for all actors, so a
// test moves an actor with plain calls and reads back its position. Heights grow downward: a
// smaller y is higher.
struct RoomFixture : ::testing::Test {
  RoomFixture() : file(shape.desc) {
    registry.AddModel(file.file());
    SetActorHits(GetFieldActorHits());
  }
  // The hit registry is global, so it is cleared for the next test. Actors local to a test body
  // are gone by then and still had it while they were destroyed.
  ~RoomFixture() override { SetActorHits(nullptr); }
  // The settling step has no length, so an actor placed in the air stays at its height, as the
  // fall test needs with its start at y -30.
  std::unique_ptr<actors::CTValObj> Actor(float x, float y, float z) {
    auto a = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
    a->position = {x, y, z, 0};
    VtgVector still{0, 0, 0, 0};
    a->MoveWithCollision(&still);  // settle on the ground
    return a;
  }
  // Members are built in the order declared: file reads shape.desc, so shape must come before it.
  // The registry comes last and is destroyed before the file whose model it was given.
  room::Room shape = room::MakeRoom();
  room::RoomFile file;
  room::Registry registry;
};

TEST_F(RoomFixture, StepsUpToSixteenAreDoubledLongerOnesCutToSixteen) {
  ASSERT_TRUE(file.ok());
  // The limit applies to the step as given, not to the distance covered: 10 is doubled and moves
  // 20, while 20 is cut and moves only 16.
  const struct { float dx, moved; } cases[] = {{10, 20}, {20, 16}, {4, 8}};
  for (const auto& c : cases) {
    auto a = Actor(-45, 0, -25);
    VtgVector v{c.dx, 0, 0, 0};
    a->MoveWithCollision(&v);
    EXPECT_NEAR(a->position.x, -45 + c.moved, 1e-3f) << c.dx;
    EXPECT_NEAR(a->position.y, 0.0f, 1e-3f) << c.dx;
    EXPECT_FALSE(a->rec.flags & actors::AF_AIRBORNE) << c.dx;
    EXPECT_EQ(v.y, 0.0f);
  }
}

TEST_F(RoomFixture, WallStopsAWalkAndTheSlopeIsClimbed) {
  auto a = Actor(-10, 0, -25);
  a->rec.speed = 1.0f;
  a->rec.moveYaw = 0.0f;  // +x, into the wall at x 20
  for (int i = 0; i < 40; ++i) a->MoveForward(a->rec);
  // The two bounds put the stop between x 14 and 15.6, so the actor must reach the wall and be
  // held a body's width short of it.
  EXPECT_LE(a->position.x, 20.0f - 4.4f);
  EXPECT_GT(a->position.x, 20.0f - 6.0f);

  auto b = Actor(-20, 0, -30);
  b->rec.speed = 1.0f;
  b->rec.moveYaw = -1.5707964f;  // -z, up the slope
  for (int i = 0; i < 18; ++i) {
    b->MoveForward(b->rec);
    // The slope rises 1 for every 2 along -z from z -50, so z -60 means y -5. The check waits
    // until z -52, past the bend at the foot.
    if (b->position.z < -52.0f) {
      EXPECT_NEAR(b->position.y, (b->position.z + 50.0f) / 2.0f, 1.0f) << b->position.z;
    }
  }
  EXPECT_LT(b->position.z, -60.0f);
  EXPECT_LT(b->position.y, -5.0f);
}

TEST_F(RoomFixture, OutsideTheCollisionHeightIsKeptAndTheActorIsGrounded) {
  auto a = Actor(500, -7, 500);
  VtgVector v{1, 3, 0, 0};
  a->MoveWithCollision(&v);
  // The step asks for 3 downward, but with no floor under the point that part is dropped.
  EXPECT_EQ(a->position.y, -7.0f);
  EXPECT_FALSE(a->rec.flags & actors::AF_AIRBORNE);
  EXPECT_EQ(v.y, 0.0f);
}

TEST_F(RoomFixture, FallIsCappedAtEightPerHalfStep) {
  auto a = Actor(-30, -30, -25);
  a->rec.flags |= actors::AF_NO_GROUND;
  VtgVector v{0, 20, 0, 0};
  a->MoveWithCollision(&v);
  // The 20 is cut to 8 and applied in two half steps, 16 in all. The call then adds 0.12 to the
  // capped speed, which gives the 8.12 below.
  EXPECT_NEAR(a->position.y, -30 + 16.0f, 1e-4f);
  EXPECT_NEAR(v.y, 8.12f, 1e-4f);
}

TEST_F(RoomFixture, WaterAboveTheFeetSetsInWaterUnlessTheSweepIsOff) {
  for (uint8_t sweep : {1, 0}) {
    // Built by hand because Actor() already makes a move, which would run before the sweep switch
    // is set.
    auto a = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
    a->sweepEnabled = sweep;
    a->position = {-10, 2, 15, 0};  // the water face at y 0 lies 2 above the feet
    VtgVector v{0, 0, 0, 0};
    a->MoveWithCollision(&v);
    EXPECT_EQ((a->rec.flags & actors::AF_IN_WATER) != 0, sweep == 1);
  }
}

TEST_F(RoomFixture, TwoActorsWalkingIntoEachOtherArePushedApart) {
  auto a = Actor(-30, 0, -25), b = Actor(-23, 0, -25);
  a->rec.speed = 0.5f, a->rec.moveYaw = 0.0f;
  int pushed = 0;
  // MoveForward returns nonzero on a frame with a push. Unhindered, ten doubled steps of 0.5 would
  // cover 10 and carry a past b, which starts 7 away.
  for (int i = 0; i < 10; ++i) pushed += a->MoveForward(a->rec);
  EXPECT_GT(pushed, 0);
  const float gap = std::hypot(b->position.x - a->position.x, b->position.z - a->position.z);
  EXPECT_GT(gap, 4.0f);
  // b's sphere belongs to an actor, so b was handed a counter-push along a's heading.
  EXPECT_TRUE(actors::CTValObj::AsActor(b.get()));
  EXPECT_GT(b->push[0], 0.0f);
  int other = 0;
  EXPECT_FALSE(actors::CTValObj::AsActor(&other));
}

TEST_F(RoomFixture, CeilingHoldsARisingActorWithoutTakingItsSpeed) {
  auto a = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
  a->position = {-30, -32, -25, 0};
  a->rec.flags |= actors::AF_AIRBORNE;
  VtgVector v{0, -1, 0, 0};
  a->MoveWithCollision(&v);
  // Two half steps of 1 would lift it from -32 to -34. The ceiling puts it at -30.99 instead,
  // slightly lower than it began.
  EXPECT_NEAR(a->position.y, -40.0f + 4.51f + 4.5f, 1e-3f);  // below the ceiling at -40
  // Only the usual 0.12 is added to -1; the contact does not zero the rise.
  EXPECT_NEAR(v.y, -0.88f, 1e-5f);
  EXPECT_TRUE(a->rec.flags & actors::AF_AIRBORNE);
}

TEST_F(RoomFixture, ActorThatAsksForRemovalFinishesItsFrame) {
  struct Leaver final : actors::CTValObj {
    Leaver() : actors::CTValObj(nullptr, nullptr, nullptr, 0) { rec.state = 102; }
    void RunClassState(actors::ActorRecord& r) override { r.flags |= actors::AF_REMOVE; }
  };
  auto a = std::make_unique<Leaver>();
  a->position = {-30, 0, -25, 0};
  EXPECT_EQ(a->Update(), 1);
  EXPECT_EQ(a->world.col[3].x, -30.0f);  // the frame went on after the state
}

// A player on a "TH_WALL" face that looks up slides down it.
TEST(RoomSlide, PlayerOnAWallFloorSlidesByCounterAndTheCounterStopsAtEight) {
  room::ActorRoom actorRoom(room::MakeRoom({"TH_WALL", "TH_WALL", "TH_SHADOW", "TH_WATER", "TH_MAPCHANGE"}));
  for (bool player : {true, false}) {
    auto a = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
    if (player) a->rec.flags |= actors::AF_PLAYER;
    a->position = {-20, -10, -70, 0};  // on the slope
    VtgVector v{0, 0, 0, 0};
    // The counter grows by 2 a call and stays at 8.
    const uint8_t counters[] = {2, 4, 6, 8, 8};
    float perCount = -1.0f;
    for (uint8_t want : counters) {
      const uint8_t before = a->slideCounter;
      a->MoveWithCollision(&v);
      if (!player) continue;
      EXPECT_EQ(a->slideCounter, want);
      const float push = std::hypot(a->push[0], a->push[1]);
      if (before == 0) {
        EXPECT_EQ(push, 0.0f);
        continue;
      }
      EXPECT_GT(a->push[1], 0.0f);  // down the slope, toward +z
      // The push uses the counter from before the call: none at first, then 0.18 times 2, 4, 6 and
      // 8. The remaining factor comes from the slope, so the first push measured sets it and later
      // ones must match.
      if (perCount < 0.0f) perCount = push / (0.18f * before);
      EXPECT_NEAR(push / (0.18f * before), perCount, 1e-4f);
    }
    if (!player) {
      EXPECT_EQ(a->slideCounter, 0);
    }
  }
  SetActorHits(nullptr);
}

TEST(Actor, BladeRowBeyondTheTableIsRefused) {
  actors::CTValObj a(nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(a.SetSword(3));
  EXPECT_FALSE(a.SetSword(44));
  // A refused row leaves the earlier one in place.
  EXPECT_EQ(a.sword.row, 3);
}

}  // namespace

namespace {

// An actor whose camera stands where the test puts it.
struct Seen final : actors::CTValObj {
  Seen() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
  bool GetCameraPosition(VtgVector* e) override {
    *e = eye;
    return true;
  }
  VtgVector eye{0, 0, 0, 1};
};

// Reports success with a negative depth for every point, which counts as behind the camera.
bool Behind(const VtgVector&, VtgVector* s) {
  *s = {0, 0, -1, 0};
  return true;
}

TEST(Actor, CullingAtSixtyFourAndThreeHundredFiftyAndTheDistanceFade) {
  Seen a;
  a.distanceFade = 1;
  actors::SetScreenProjector(Behind);  // between the two, everything is behind the camera
  // The actor stands at the origin, so the eye's x is the distance. Up to and including 64 it is
  // kept even behind the camera; beyond that it is culled and its alpha drops to 0, although the
  // fade alone would leave it opaque at 64.5.
  const struct {
    float distance;
    bool culled;
    float alpha;
  } cases[] = {{64.0f, false, 1.0f}, {64.5f, true, 0.0f}, {349.9f, true, 0.0f}, {350.0f, true, 0.0f}};
  for (const auto& c : cases) {
    a.eye = {c.distance, 0, 0, 1};
    a.Update();
    EXPECT_EQ((a.rec.flags & actors::AF_CULLED) != 0, c.culled) << c.distance;
    EXPECT_EQ(a.alpha, c.alpha) << c.distance;
  }
  actors::SetScreenProjector(nullptr);  // in view
  // Fading out does not cull: at 279.6 and 300 the alpha is 0 while the flag stays clear.
  const struct { float distance, alpha; } fades[] = {{250.0f, 1.0f}, {265.0f, 0.3f}, {279.6f, 0.0f}, {300.0f, 0.0f}};
  for (const auto& f : fades) {
    a.eye = {0, 0, f.distance, 1};
    a.Update();
    EXPECT_FALSE(a.rec.flags & actors::AF_CULLED);
    EXPECT_NEAR(a.alpha, f.alpha, 1e-5f) << f.distance;
  }
  a.eye = {0, 0, 400, 1};
  a.Update();
  EXPECT_TRUE(a.rec.flags & actors::AF_CULLED);
  // The same actor was culled on the frame before, so Update must also clear the old flag. The
  // distance then reads 0 although the eye is 400 away.
  a.rec.flags |= actors::AF_NO_CULL;
  a.Update();
  EXPECT_FALSE(a.rec.flags & actors::AF_CULLED);
  EXPECT_EQ(a.cameraDistance, 0.0f);
}

TEST(Actor, VoiceOfKindFiveOrBeyondTheGuardsPlaysNothing) {
  struct Talker final : actors::CTValObj {
    Talker() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
    // The voice type stays fixed, so the calls differ only in the kind, including a negative one.
    uint32_t GetVoiceType() override { return 1; }
  } a;
  EXPECT_EQ(a.PlayVoice(5, nullptr, 0), 0);
  EXPECT_EQ(a.PlayVoice(19, nullptr, 0), 0);
  EXPECT_EQ(a.PlayVoice(-1, nullptr, 0), 0);
}

}  // namespace
