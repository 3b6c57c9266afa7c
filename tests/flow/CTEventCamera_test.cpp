// Moves through the scene objects, and the camera path objects over the
// recording camera manager.
#include "flow/CTEventCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "EventStandIns.h"
#include "flow/CTEventActor.h"

namespace {

class EventMoves : public EventStandIns {
 protected:
  // One object of each kind that moves something else, and where that
  // something is.
  struct Mover {
    const char* name;
    CTEventObject* object;
    // A call rather than a stored value, so each check reads the place as it stands after the
    // latest Update.
    std::function<VtgVector()> moved;
  };
  // Camera and eye owner get different indexes, 1 and 2, so a write by one cannot pass for a write
  // by the other. A second call binds the same objects again, so a test that loops must set its
  // own start position.
  std::vector<Mover> Movers() {
    camera.SetIndex(1);
    eyeOwner.SetIndex(2);
    actorObject.BindActor(5, &actor);
    slot.BindActor(6, &slotActor);
    return {
        {"camera", &camera, [this] { return cameras->fixedCameras[1].lookAt; }},
        {"eye", &eyeOwner.Eye(), [this] { return cameras->fixedCameras[2].eye; }},
        {"actor", &actorObject, [this] { return actor.position; }},
        {"character", &slot, [this] { return slotActor.position; }},
        {"proxy", &proxy, [this] { return player->position; }},
    };
  }
  CTEventCamera camera, eyeOwner;
  // Declared before actorObject and so destroyed after it, since members go in reverse order;
  // slotActor and slot are paired the same way.
  CTValObjStandIn actor{"a"};
  CTEventActor actorObject;
  CTValObjStandIn slotActor{"s"};
  CTEventCharacter slot;
  CTEventPlayer proxy;
};

// Compares x, y and z within 1e-4 and ignores w. A NaN in either point makes it false.
bool Near(const VtgVector& a, const VtgVector& b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

TEST_F(EventMoves, MoveToOverFourFramesReachesTheTargetOnEveryKind) {
  const VtgVector target{8.0f, -4.0f, 12.0f, 1.0f};
  for (const Mover& m : Movers()) {
    // The start differs from the target on all three axes, so an axis left unmoved would fail the
    // check.
    m.object->SetPosition({1.0f, 1.0f, 1.0f, 1.0f});
    m.object->MoveTo(target, 4);
    // Four steps, and the fifth that finds the move done.
    for (int i = 0; i < 4; ++i) m.object->Update();
    m.object->Update();
    EXPECT_TRUE(Near(m.moved(), target)) << m.name;
    EXPECT_EQ(static_cast<CTEventObject*>(m.object)->GetTask(), nullptr) << m.name;
  }
}

TEST_F(EventMoves, AnEasedOrArcMoveDeletedEarlySnapsToItsTarget) {
  const VtgVector target{0.0f, 0.0f, 10.0f, 1.0f};
  const VtgVector centre{0.0f, 0.0f, 0.0f, 1.0f};
  for (bool arc : {false, true}) {
    for (const Mover& m : Movers()) {
      // Start and target both lie 10 from the centre, so the arc is a quarter circle between them.
      m.object->SetPosition({10.0f, 0.0f, 0.0f, 1.0f});
      if (arc)
        m.object->MoveAround(centre, target, false, 10);
      else
        m.object->MoveTo(target, 10);
      m.object->Update();
      // One step of ten has run, which shows that the snap below comes from ending the task and
      // not from the move itself.
      EXPECT_FALSE(Near(m.moved(), target)) << m.name;
      static_cast<CTEventObject*>(m.object)->SetTask(nullptr);
      EXPECT_TRUE(Near(m.moved(), target)) << m.name << (arc ? " arc" : " eased");
    }
  }
}

TEST_F(EventMoves, ANewMoveStartsWhereTheOldOneWouldHaveEnded) {
  actorObject.BindActor(5, &actor);
  actorObject.MoveTo({10.0f, 0.0f, 0.0f, 1.0f}, 10);
  actorObject.Update();
  actorObject.MoveTo({10.0f, 0.0f, 10.0f, 1.0f}, 2);
  // Compared exactly and before any further Update: starting the second move ended the first,
  // which put x on 10 after a single step of ten. The new move therefore runs from (10, 0, 0) to
  // (10, 0, 10).
  EXPECT_EQ(actor.position.x, 10.0f);
  for (int i = 0; i < 3; ++i) actorObject.Update();
  EXPECT_TRUE(Near(actor.position, {10.0f, 0.0f, 10.0f, 1.0f}));
}

TEST_F(EventMoves, MovingTheEyeDropsItsFollowExceptFollowWithEye) {
  CTEventActor followed;
  const VtgVector v{1.0f, 2.0f, 3.0f, 1.0f};
  const struct {
    const char* name;
    std::function<void(CTEventCamera&)> op;
    bool keepsFollow;
  } rows[] = {
      {"SetEyePosition", [&](CTEventCamera& c) { c.SetEyePosition(v); }, false},
      {"MoveEyeTo", [&](CTEventCamera& c) { c.MoveEyeTo(v, 4); }, false},
      {"MoveEyeAround",
       [&](CTEventCamera& c) {
         c.MoveEyeAround({0, 0, 0, 1}, v, true, 4);
       },
       false},
      {"FollowWithEye",
       [&](CTEventCamera& c) {
         c.FollowWithEye(&followed, {0.0f, 1.0f, 0.0f, 0.0f});
       },
       true},
  };
  for (const auto& row : rows) {
    // A new camera for each row, so a follow left by one operation cannot carry over to the next.
    CTEventCamera cam;
    CTEventActor first;
    cam.SetPosition({5.0f, 6.0f, 7.0f, 1.0f});
    cam.FollowWithEye(&first, {0.0f, 0.0f, -3.0f, 0.0f});
    row.op(cam);
    if (row.keepsFollow) {
      EXPECT_EQ(cam.Eye().GetFollowObject(), &followed) << row.name;
      EXPECT_TRUE(SameVector(cam.Eye().GetFollowOffset(), {0.0f, 1.0f, 0.0f, 0.0f})) << row.name;
    } else {
      EXPECT_EQ(cam.Eye().GetFollowObject(), nullptr) << row.name;
      // With the follow gone, the offset reads as the camera's own position (5, 6, 7), neither the
      // old offset (0, 0, -3) nor the eye's new place.
      EXPECT_TRUE(SameVector(cam.Eye().GetFollowOffset(), {5.0f, 6.0f, 7.0f, 1.0f})) << row.name;
    }
  }
}

TEST_F(EventMoves, AFollowingEyeTakesTheObjectsPositionPlusTheOffsetEachStep) {
  actorObject.BindActor(5, &actor);
  actor.position = {1.0f, 2.0f, 3.0f, 1.0f};
  camera.SetIndex(3);
  camera.FollowWithEye(&actorObject, {0.0f, 5.0f, -10.0f, 0.0f});
  camera.Update();
  // (1, 2, 3) plus (0, 5, -10) gives (1, 7, -7). The offset's w is 0, which keeps the sum's w at
  // 1.
  EXPECT_TRUE(SameVector(cameras->fixedCameras[3].eye, {1.0f, 7.0f, -7.0f, 1.0f}));
  actor.position.x = 4.0f;
  camera.Update();
  EXPECT_TRUE(SameVector(cameras->fixedCameras[3].eye, {4.0f, 7.0f, -7.0f, 1.0f}));
}

TEST_F(EventMoves, DollyMovesBothPointsAlongTheLineOfSight) {
  camera.SetIndex(0);
  camera.SetPosition({0.0f, 0.0f, 0.0f, 1.0f});
  camera.SetEyePosition({0.0f, 0.0f, 10.0f, 1.0f});
  // The line runs from the look-at point to the eye, here along +z, so both points gain 5: 0
  // becomes 5 and 10 becomes 15.
  camera.Dolly(5.0f, 4);
  for (int i = 0; i < 5; ++i) camera.Update();
  EXPECT_TRUE(Near(cameras->fixedCameras[0].lookAt, {0.0f, 0.0f, 5.0f, 1.0f}));
  EXPECT_TRUE(Near(cameras->fixedCameras[0].eye, {0.0f, 0.0f, 15.0f, 1.0f}));
  EXPECT_EQ(camera.GetTask(), nullptr);
  EXPECT_EQ(camera.Eye().GetTask(), nullptr);
  // A negative distance comes closer; on one point the line has no length.
  camera.Dolly(-2.0f, 2);
  for (int i = 0; i < 3; ++i) camera.Update();
  EXPECT_TRUE(Near(cameras->fixedCameras[0].lookAt, {0.0f, 0.0f, 3.0f, 1.0f}));
  EXPECT_TRUE(Near(cameras->fixedCameras[0].eye, {0.0f, 0.0f, 13.0f, 1.0f}));
  // Puts the eye on the look-at point, which the last move left at z = 3.
  camera.SetEyePosition({0.0f, 0.0f, 3.0f, 1.0f});
  camera.Dolly(5.0f, 2);
  for (int i = 0; i < 3; ++i) camera.Update();
  // Also rules out a division by the zero length, as a NaN would fail Near.
  EXPECT_TRUE(Near(cameras->fixedCameras[0].eye, {0.0f, 0.0f, 3.0f, 1.0f}));
}

TEST_F(EventMoves, TranslateOnACameraLeavesItsPositionStaleUntilTheNextGetPosition) {
  camera.SetIndex(1);
  camera.SetPosition({1.0f, 1.0f, 1.0f, 1.0f});
  camera.Translate({1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(SameVector(cameras->fixedCameras[1].lookAt, {2.0f, 1.0f, 1.0f, 1.0f}));
  // The qualified call skips the camera's override and reads the base object's stored value. It
  // has to come before the plain GetPosition below, which brings that value up to date.
  EXPECT_TRUE(SameVector(*camera.CTEventObject::GetPosition(), {1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_TRUE(SameVector(*camera.GetPosition(), {2.0f, 1.0f, 1.0f, 1.0f}));
  // The eye moves both.
  camera.Eye().Translate({0.0f, 0.0f, 2.0f, 0.0f});
  EXPECT_EQ(cameras->fixedCameras[1].eye.z, 2.0f);
  EXPECT_EQ(camera.Eye().CTEventObject::GetPosition()->z, 2.0f);
  EXPECT_TRUE(SameVector(cameras->fixedCameras[1].eye, {0.0f, 0.0f, 2.0f, 1.0f}));
}

TEST_F(EventMoves, ResetEndsTheCameraAndEyeMoves) {
  camera.MoveTo({1.0f, 0.0f, 0.0f, 1.0f}, 8);
  camera.MoveEyeTo({0.0f, 1.0f, 0.0f, 1.0f}, 8);
  camera.Reset();
  EXPECT_EQ(camera.GetTask(), nullptr);
  EXPECT_EQ(camera.Eye().GetTask(), nullptr);
  // No Update has run, so both points reached their targets through Reset alone. The camera was
  // given no index and writes to slot 0.
  EXPECT_TRUE(SameVector(cameras->fixedCameras[0].lookAt, {1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(SameVector(cameras->fixedCameras[0].eye, {0.0f, 1.0f, 0.0f, 1.0f}));
}

TEST_F(EventMoves, WithoutACameraManagerNoCameraIsTouched) {
  TakeAllDown();
  CTEventActor followed;
  CTEventCamera cam;
  cam.SetPosition({1.0f, 2.0f, 3.0f, 1.0f});
  cam.Translate({1.0f, 0.0f, 0.0f, 0.0f});
  cam.FollowWithEye(&followed, {0.0f, 1.0f, 0.0f, 0.0f});
  cam.MoveEyeTo({0.0f, 0.0f, 9.0f, 1.0f}, 2);
  cam.Dolly(3.0f, 2);
  // Three updates carry the two-frame moves through their last step and the one that finds them
  // done.
  for (int i = 0; i < 3; ++i) cam.Update();
  EXPECT_EQ(log.Take(), "");
}

}  // namespace
