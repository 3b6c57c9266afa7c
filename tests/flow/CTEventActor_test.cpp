// Character scene objects over the recording actor, player and model
// stand-ins: what each operation asks of them, and nothing without them.
#include "flow/CTEventActor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "EventStandIns.h"
#include "tests/common/ObjStandIn.h"

namespace {

class EventActor : public EventStandIns {};

// The operation returns double so that flags, angles and counts share one table. Operations
// without a result append a 0 through the comma operator.
struct NothingRow {
  const char* name;
  std::function<double(CTEventActor&)> op;
  double expected;
};

// Every operation of an object with nothing bound: no call reaches any
// stand-in, and the answer is 0, 0.0 or null (or the documented 1 and 8).
TEST_F(EventActor, WithNothingBoundEveryOperationDoesNothing) {
  const VtgVector v{1.0f, 2.0f, 3.0f, 1.0f};
  // Some rows return a state instead of a result: MakeMortal must leave the death watch off, and
  // LoadSoundGroups must leave 808 in the first group slot. IsIdle and Update answer 1, so a
  // script waiting on an unbound object is not held up.
  const NothingRow rows[] = {
      {"IsIdle", [](CTEventActor& o) { return o.IsIdle(); }, 1},
      {"Update", [](CTEventActor& o) { return o.Update(); }, 1},
      {"GetYaw", [](CTEventActor& o) { return o.GetYaw(); }, 0},
      {"SetYaw", [](CTEventActor& o) { return o.SetYaw(1.5f), 0; }, 0},
      {"Reset", [](CTEventActor& o) { return o.Reset(), 0; }, 0},
      {"Release", [](CTEventActor& o) { return o.Release(), 0; }, 0},
      {"ShrinkModel", [](CTEventActor& o) { return o.ShrinkModel(), 0; }, 0},
      {"GetActor", [](CTEventActor& o) { return o.GetActor() != nullptr; }, 0},
      {"GetModel", [](CTEventActor& o) { return o.GetModel() != nullptr; }, 0},
      {"MatchesId", [](CTEventActor& o) { return o.MatchesId(29); }, 0},
      {"SetVisible", [](CTEventActor& o) { return o.SetVisible(false), 0; }, 0},
      {"SetTalking", [](CTEventActor& o) { return o.SetTalking(true), 0; }, 0},
      {"SetMouthFrame", [](CTEventActor& o) { return o.SetMouthFrame(3), 0; }, 0},
      {"UpdateLipSync talking", [](CTEventActor& o) { return o.UpdateLipSync({1, 1, 110, 4}), 0; }, 0},
      {"UpdateLipSync silent", [](CTEventActor& o) { return o.UpdateLipSync({1, 0, 110, 4}), 0; }, 0},
      {"ShowNodeGinBamboo", [](CTEventActor& o) { return o.ShowNodeGinBamboo(true), 0; }, 0},
      {"ShowNodeBodyMegane", [](CTEventActor& o) { return o.ShowNodeBodyMegane(false), 0; }, 0},
      {"SetFaceFrame", [](CTEventActor& o) { return o.SetFaceFrame(2), 0; }, 0},
      {"SetEyeFrame", [](CTEventActor& o) { return o.SetEyeFrame(2), 0; }, 0},
      {"SetPartVariantA", [](CTEventActor& o) { return o.SetPartVariantA(1), 0; }, 0},
      {"SetPartVariantB", [](CTEventActor& o) { return o.SetPartVariantB(1), 0; }, 0},
      {"EquipSword", [](CTEventActor& o) { return o.EquipSword(2, 1), 0; }, 0},
      {"EquipSecondSword", [](CTEventActor& o) { return o.EquipSecondSword(-1, 1), 0; }, 0},
      {"EquipSwordChecked", [](CTEventActor& o) { return o.EquipSwordChecked(2, 1), 0; }, 0},
      {"EquipSecondSwordChecked", [](CTEventActor& o) { return o.EquipSecondSwordChecked(2, 1), 0; }, 0},
      {"SpawnSwordProp", [](CTEventActor& o) { return o.SpawnSwordProp(), 0; }, 0},
      {"ClearSwordPropFlag", [](CTEventActor& o) { return o.ClearSwordPropFlag(), 0; }, 0},
      {"ThrowItem", [](CTEventActor& o) { return o.ThrowItem(), 0; }, 0},
      {"LookAt", [&](CTEventActor& o) { return o.LookAt(&v), 0; }, 0},
      {"LookAt null", [](CTEventActor& o) { return o.LookAt(nullptr), 0; }, 0},
      {"ClearLookAt", [](CTEventActor& o) { return o.ClearLookAt(), 0; }, 0},
      {"GetActorAnchor", [](CTEventActor& o) { return o.GetActorAnchor() != nullptr; }, 0},
      {"GetActorYaw", [](CTEventActor& o) { return o.GetActorYaw(); }, 0},
      {"SetCollisionFlag", [](CTEventActor& o) { return o.SetCollisionFlag(true), 0; }, 0},
      {"PlayAction 3", [](CTEventActor& o) { return o.PlayAction(3), 0; }, 0},
      {"PlayAction 7", [](CTEventActor& o) { return o.PlayAction(7), 0; }, 0},
      {"PlayAction -1", [](CTEventActor& o) { return o.PlayAction(-1), 0; }, 0},
      {"PlayMotionByName", [](CTEventActor& o) { return o.PlayMotionByName("walk", false, false); }, 8},
      {"StartAction6", [](CTEventActor& o) { return o.StartAction6(2.0f), 0; }, 0},
      {"WalkTo", [&](CTEventActor& o) { return o.WalkTo(v, true), 0; }, 0},
      {"SetAltMotionFlag", [](CTEventActor& o) { return o.SetAltMotionFlag(1), 0; }, 0},
      {"SetFollowFlag", [](CTEventActor& o) { return o.SetFollowFlag(1), 0; }, 0},
      {"ForceIdle", [](CTEventActor& o) { return o.ForceIdle(), 0; }, 0},
      {"SetIdle", [](CTEventActor& o) { return o.SetIdle(), 0; }, 0},
      {"MakeMortal", [](CTEventActor& o) { return o.MakeMortal(), o.IsDeathWatched(); }, 0},
      {"SetMode", [](CTEventActor& o) { return o.SetMode(1), 0; }, 0},
      {"LoadSoundGroups", [](CTEventActor& o) { return o.LoadSoundGroups(), o.GetSoundGroups()[0] != 808; }, 0},
      {"UnloadSoundGroups", [](CTEventActor& o) { return o.UnloadSoundGroups(), 0; }, 0},
      {"CancelEventMotionBlend", [](CTEventActor& o) { return o.CancelEventMotionBlend(), 0; }, 0},
  };
  // Factories are used instead of shared objects because a row may change its object; a new one
  // for each row keeps the rows independent.
  const struct {
    const char* kind;
    std::function<std::unique_ptr<CTEventActor>()> make;
  } kinds[] = {
      {"scene object", [] { return std::make_unique<CTEventActor>(); }},
      {"character", [] { return std::make_unique<CTEventCharacter>(); }},
      {"player proxy", [] { return std::make_unique<CTEventPlayer>(); }},
  };
  // This has to come before the objects are made, since the proxy binds the current player when it
  // is constructed.
  SetPlayer(nullptr);  // the proxy has no player either
  for (const auto& k : kinds) {
    for (const NothingRow& row : rows) {
      auto object = k.make();
      EXPECT_EQ(row.op(*object), row.expected) << k.kind << ": " << row.name;
      // The log is taken for each row, so a stray call is reported under the operation that made
      // it.
      EXPECT_EQ(log.Take(), "") << k.kind << ": " << row.name;
    }
  }
}

// Without a player the operations have nothing to act on, and they do not fall back to the proxy's
// own position: both getters still give the starting point (0, 0, 0, 1).
TEST_F(EventActor, PlayerProxyWithoutPlayerLeavesItsPositionAlone) {
  SetPlayer(nullptr);
  CTEventPlayer proxy;
  const VtgVector start{0.0f, 0.0f, 0.0f, 1.0f};
  proxy.Translate({1.0f, 2.0f, 3.0f, 0.0f});
  proxy.SetPlayerIdle();
  proxy.WalkPlayerTo({1.0f, 0.0f, 0.0f, 1.0f}, true);
  proxy.SetPlayerEventFlag(true);
  proxy.SyncPosition();
  proxy.RebindPlayer();
  EXPECT_TRUE(SameVector(*proxy.GetPosition(), start));
  EXPECT_TRUE(SameVector(proxy.GetPositionCopy(), start));
  EXPECT_EQ(proxy.GetActor(), nullptr);
  EXPECT_EQ(log.Take(), "");
}

TEST_F(EventActor, SetPositionOnACharacterEndsItsMoveAndPlacesTheActor) {
  CTValObjStandIn actor("a");
  CTEventCharacter slot;
  slot.BindActor(3, &actor);
  slot.MoveTo({10.0f, 0.0f, 0.0f, 1.0f}, 8);
  // One step of the eight puts the move in progress, so SetPosition has a live task to end.
  slot.Update();
  const VtgVector there{1.0f, 2.0f, 3.0f, 1.0f};
  slot.SetPosition(there);
  EXPECT_EQ(slot.GetTask(), nullptr);
  EXPECT_TRUE(SameVector(actor.position, there));
  // Its step pushes the position into the actor again.
  actor.position = {9.0f, 9.0f, 9.0f, 1.0f};
  // If SetPosition had left the task running, this step would carry the actor on towards x = 10
  // instead of back to the placed point.
  slot.Update();
  EXPECT_TRUE(SameVector(actor.position, there));
}

// The actor wins when both are bound: the model of the second object stays at the origin. The
// first object has just a model, so the position goes there.
TEST_F(EventActor, SceneObjectSetPositionGoesToTheActorElseTheModel) {
  CTValObjStandIn actor("a");
  CTObjStandIn model("m");
  CTEventActor withModel, withBoth;
  withModel.BindModel(137, &model);
  const VtgVector p{4.0f, 5.0f, 6.0f, 1.0f};
  withModel.SetPosition(p);
  EXPECT_TRUE(SameVector(model.position, p));
  CTObjStandIn other("o");
  withBoth.BindModel(5, &other);
  withBoth.BindActor(5, &actor);
  withBoth.SetPosition(p);
  EXPECT_TRUE(SameVector(actor.position, p));
  EXPECT_TRUE(SameVector(other.position, {0.0f, 0.0f, 0.0f, 1.0f}));
  // GetPosition reads the actor.
  actor.position = {7.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(withBoth.GetPosition()->x, 7.0f);
}

TEST_F(EventActor, TranslateOnThePlayerProxyMovesThePlayerButNotItsOwnPosition) {
  player->position = {1.0f, 2.0f, 3.0f, 1.0f};
  CTEventPlayer proxy;
  // The delta has w 0, so adding it keeps the point's w at 1: (1, 2, 3) plus (1, 0, -1) gives (2,
  // 2, 2).
  proxy.Translate({1.0f, 0.0f, -1.0f, 0.0f});
  EXPECT_TRUE(SameVector(player->position, {2.0f, 2.0f, 2.0f, 1.0f}));
  // The qualified call goes round the override and reads the proxy's stored position, while the
  // override on the next line reads the player.
  EXPECT_TRUE(SameVector(*proxy.CTEventObject::GetPosition(), {0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(SameVector(*proxy.GetPosition(), {2.0f, 2.0f, 2.0f, 1.0f}));
  proxy.SetPosition({5.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(player->position.x, 5.0f);
}

TEST_F(EventActor, ThePlayerOperationsFollowANewPlayerAtOnceTheInheritedOnesAfterRebind) {
  CTEventPlayer proxy;
  CTPlayerStandIn next("next");
  next.Listen(&log);
  // The proxy was bound to the fixture's player when it was made. From here on the current player
  // and the bound actor differ, which shows which of the two an operation uses.
  SetPlayer(&next);
  proxy.SetYaw(1.0f);
  proxy.SetPlayerIdle();
  proxy.WalkPlayerTo({1.0f, 2.0f, 3.0f, 1.0f}, true);
  proxy.SetPlayerEventFlag(true);
  proxy.SetTalking(true);  // still the old player
  EXPECT_EQ(log.Take(),
            "next.SetAction(2,0) next.SetTargetFacing(1) next.SetIdle() next.StartMoveTo(1,2,3,1) "
            "next.SetEventByte(1) player.SetTalking(1)");
  // Rebinding moves the inherited operations, such as SetTalking, over to the new player.
  proxy.RebindPlayer();
  proxy.SetTalking(false);
  EXPECT_EQ(log.Take(), "next.SetTalking(0)");
  // State 13 counts as busy, and the answer comes from the new player because the proxy is now
  // bound to it.
  next.state = 13;
  EXPECT_EQ(proxy.IsIdle(), 0u);
  next.position = {3.0f, 0.0f, 0.0f, 1.0f};
  proxy.SyncPosition();
  EXPECT_EQ(proxy.GetPositionCopy().x, 3.0f);
  SetPlayer(player);
}

TEST_F(EventActor, ForwardedOperationsAskTheActorForExactlyThis) {
  const VtgVector v{1.0f, 2.0f, 3.0f, 1.0f};
  // The plain EquipSword hands -1 on to the actor, while the checked form drops it. UpdateLipSync
  // does nothing when its first field is 0. PlayMotionByName with both flags false plays with 8
  // and the default speed 0.1 and then sets up the ending; with both true it plays with 7 and no
  // further calls.
  const struct {
    const char* name;
    std::function<void(CTEventActor&)> op;
    const char* log;
  } rows[] = {
      {"SetYaw", [](CTEventActor& o) { o.SetYaw(1.5f); }, "a.SetAction(2,0) a.SetTargetFacing(1.5)"},
      {"SetVisible off", [](CTEventActor& o) { o.SetVisible(false); }, "a.SetHidden(1)"},
      {"SetVisible on", [](CTEventActor& o) { o.SetVisible(true); }, "a.SetHidden(0)"},
      {"UpdateLipSync talking", [](CTEventActor& o) { o.UpdateLipSync({1, 1, 120, 4}); },
       "a.SetTalking(1) a.SetMouthShape(4)"},
      {"UpdateLipSync silent", [](CTEventActor& o) { o.UpdateLipSync({1, 0, 120, 4}); }, "a.SetMouthFrame(120)"},
      {"UpdateLipSync unchanged", [](CTEventActor& o) { o.UpdateLipSync({0, 1, 120, 4}); }, ""},
      {"ShowNodeGinBamboo", [](CTEventActor& o) { o.ShowNodeGinBamboo(true); }, "a.ShowNode(gin_bamboo)"},
      {"ShowNodeBodyMegane", [](CTEventActor& o) { o.ShowNodeBodyMegane(false); }, "a.HideNode(body_megane)"},
      {"SetFaceFrame", [](CTEventActor& o) { o.SetFaceFrame(4); }, "a.SetFaceFrame(4)"},
      {"SetEyeFrame", [](CTEventActor& o) { o.SetEyeFrame(9); }, "a.SetEyeFrame(9)"},
      {"SetPartVariantB", [](CTEventActor& o) { o.SetPartVariantB(-1); }, "a.SetPartVariantB(-1)"},
      {"EquipSword", [](CTEventActor& o) { o.EquipSword(2, 5); }, "a.EquipSword(2)"},
      {"EquipSword off", [](CTEventActor& o) { o.EquipSword(-1, 5); }, "a.EquipSword(-1)"},
      {"EquipSwordChecked off", [](CTEventActor& o) { o.EquipSwordChecked(-1, 5); }, ""},
      {"EquipSecondSwordChecked", [](CTEventActor& o) { o.EquipSecondSwordChecked(0, 3); },
       "a.EquipSecondSword(0)"},
      {"Sword props", [](CTEventActor& o) { o.SpawnSwordProp(), o.ClearSwordPropFlag(), o.ThrowItem(); },
       "a.SpawnSwordProp() a.ClearSwordPropFlag() a.ThrowItem()"},
      {"ClearLookAt", [](CTEventActor& o) { o.ClearLookAt(); }, "a.SetTarget(null)"},
      {"PlayMotionByName once", [](CTEventActor& o) { EXPECT_EQ(o.PlayMotionByName("bow", false, false), 1); },
       "a.PlayMotionByName(bow,8,0.1) a.SetKeepMotion(0) a.SetOneShot(1) a.SetMotionEndFlags()"},
      {"PlayMotionByName looping", [](CTEventActor& o) { o.SetMotionSpeed(0.5f), o.PlayMotionByName("sit", true, true); },
       "a.PlayMotionByName(sit,7,0.5)"},
      {"StartAction6", [](CTEventActor& o) { o.StartAction6(2.5f); }, "a.SetAction6Param(2.5) a.SetAction(6,0)"},
      {"WalkTo", [&](CTEventActor& o) { o.WalkTo(v, true); }, "a.StartMoveTo(1,2,3,1)"},
      {"Words", [](CTEventActor& o) { o.SetAltMotionFlag(3), o.SetFollowFlag(4); },
       "a.SetAltMotionWord(3) a.SetFollowWord(4)"},
      {"Idles", [](CTEventActor& o) { o.ForceIdle(), o.SetIdle(); }, "a.ForceIdle() a.SetIdle()"},
      {"MakeMortal",
       [](CTEventActor& o) {
         o.MakeMortal();
         EXPECT_TRUE(o.IsDeathWatched());
       },
       "status.ClearDeathless()"},
      {"SetMode", [](CTEventActor& o) { o.SetMode(2); }, "a.SetVariant(2) status.Init(98,2)"},
      {"BindModel", [](CTEventActor& o) { o.BindModel(7, nullptr); }, "a.SetPartVariantA(0) a.SetPartVariantB(0)"},
      {"Release",
       [](CTEventActor& o) {
         o.Release();
         // Release asks the actor to remove itself and then lets go of it, so the object must not
         // reach it afterwards; the id goes back to 255.
         EXPECT_EQ(o.GetActor(), nullptr);
         EXPECT_EQ(o.GetId(), 255);
       },
       "a.RequestRemove()"},
  };
  for (const auto& row : rows) {
    CTValObjStandIn actor("a");
    // SetMode passes on the type without its top bit: 0x80000062 becomes 0x62, which is the 98 in
    // the expected Init call.
    actor.status.type = 0x80000062;
    CTEventActor object;
    object.BindActor(5, &actor);
    // Listening starts after the binding because binding itself sets both part variants, and those
    // calls would otherwise head the expected text.
    actor.Listen(&log);
    row.op(object);
    EXPECT_EQ(log.Take(), row.log) << row.name;
  }
}

TEST_F(EventActor, BindingSetsThePartVariantsAndTheFieldsTheCallsNeed) {
  CTValObjStandIn actor("a");
  actor.Listen(&log);
  CTEventActor object;
  object.BindActor(5, &actor);
  // The variants depend on the id: 5 gives 2 for both parts, while the BindModel row with id 7
  // gives 0.
  EXPECT_EQ(log.Take(), "a.SetPartVariantA(2) a.SetPartVariantB(2)");

  object.EquipSword(2, 5);
  object.EquipSecondSword(1, 6);
  // The second argument of the equip calls does not appear in the log, so it is read from the
  // actor's fields.
  EXPECT_EQ(actor.swordFlag, 5);
  EXPECT_EQ(actor.secondSwordFlag, 6);

  object.SetCollisionFlag(true);
  // The collision bit is set and cleared on its own; the word is back at 0 after the second call.
  EXPECT_EQ(actor.paramFlags, kActorCollision);
  object.SetCollisionFlag(false);
  EXPECT_EQ(actor.paramFlags, 0u);

  object.PlayMotionByName("bow", false, true);
  // A motion by name with its last argument true sets the object's flag and bit 28 of the actor's
  // word. A following PlayAction clears the object's flag, so it does not outlive the named
  // motion.
  EXPECT_EQ(object.GetMotionFlag(), 1);
  EXPECT_EQ(actor.paramFlags, 1u << 28);
  object.PlayAction(3);
  EXPECT_EQ(object.GetMotionFlag(), 0);

  // The anchor is the address of the actor's own field, not a copy, so it follows the actor and
  // lasts no longer than it does.
  EXPECT_EQ(object.GetActorAnchor(), &actor.paramPosition);
  actor.facing = 0.75f;
  EXPECT_EQ(object.GetActorYaw(), 0.75f);
  // State 2 is busy and 14 is idle; another test has 13 as busy.
  actor.state = 2;
  EXPECT_EQ(object.IsIdle(), 0u);
  actor.state = 14;
  EXPECT_EQ(object.IsIdle(), 1u);

  // The cancel acts only while an event motion plays: the first call leaves firstPlay at 0, and
  // the second, with the flag set, raises it to 1.
  actor.motion.firstPlay = 0;
  object.CancelEventMotionBlend();
  EXPECT_EQ(actor.motion.firstPlay, 0);
  actor.playingEventMotion = true;
  object.CancelEventMotionBlend();
  EXPECT_EQ(actor.motion.firstPlay, 1);
}

TEST_F(EventActor, PlayActionSevenAndEightPlayTheSameOnceMotion) {
  // Numbers 7 and 8 share one indexed motion. The others tested from 1 to 9 go through as actions,
  // and 10 and -1, outside that range, become action 0.
  const struct {
    int32_t n;
    const char* log;
  } rows[] = {
      {7, "a.PlayIndexedMotion(8,16,0.1)"}, {8, "a.PlayIndexedMotion(8,16,0.1)"},
      {1, "a.SetAction(1,0)"},              {6, "a.SetAction(6,0)"},
      {9, "a.SetAction(9,0)"},              {0, "a.SetAction(0,0)"},
      {10, "a.SetAction(0,0)"},             {-1, "a.SetAction(0,0)"},
  };
  for (const auto& row : rows) {
    CTValObjStandIn actor("a");
    CTEventActor object;
    object.BindActor(5, &actor);
    actor.Listen(&log);
    object.PlayAction(row.n);
    EXPECT_EQ(log.Take(), row.log) << row.n;
  }
}

TEST_F(EventActor, AModelWithoutActorPlaysItsMotionAndShrinks) {
  CTObjStandIn reference("", 8);
  // The expected speed comes from playing the same motion on a separate model, so the test does
  // not depend on how a play rate turns into a channel speed.
  reference.motion.Play(3, 1.0f);
  // A negative number plays nothing: the motion stays 0 with speed 0. The model is shrunk in both
  // cases.
  const struct {
    int32_t n;
    uint32_t motion;
    float speed;
  } rows[] = {{3, 3, reference.motion.channels[0].speed}, {-1, 0, 0.0f}};
  for (const auto& row : rows) {
    CTObjStandIn model("m", 8);
    model.log = &log;
    CTEventActor object;
    object.BindModel(137, &model);
    object.PlayAction(row.n);
    EXPECT_EQ(model.motion.GetMotion(), row.motion) << row.n;
    EXPECT_EQ(model.motion.channels[model.motion.current].speed, row.speed) << row.n;
    EXPECT_EQ(model.motion.firstPlay, 0) << row.n;
    // The scaling appears because the model is bound as 137, the id that ShrinkModel acts on.
    EXPECT_EQ(log.Take(), "m.SetScale(0.1,0.1,0.1) m.SetRefreshMark(1)") << row.n;
    EXPECT_EQ(model.refreshMark, 1);
  }
}

TEST_F(EventActor, ShrinkModelScalesTheDiagonalsOfModel137Only) {
  // The neighbouring id 136 shows that the id alone decides: its diagonals stay at 1. For 137 both
  // the world matrix and the motion's first matrix are scaled, and the last diagonal element stays
  // 1 so that the translation row is not scaled.
  for (int32_t id : {137, 136}) {
    CTObjStandIn model("m", 1);
    CTEventActor object;
    object.BindModel(id, &model);
    object.ShrinkModel();
    const float expect = id == 137 ? 0.1f : 1.0f;
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(model.world.at(i, i), expect) << id;
      EXPECT_FLOAT_EQ(model.motion.worldMatrices[0].at(i, i), expect) << id;
    }
    EXPECT_EQ(model.world.at(3, 3), 1.0f);
  }
}

// A model without an actor has no hidden state to set, so visibility becomes alpha: 0 when hidden
// and 1 when shown.
TEST_F(EventActor, VisibilityOfAModelIsItsAlpha) {
  CTObjStandIn model("m");
  CTEventActor object;
  object.BindModel(4, &model);
  object.SetVisible(false);
  EXPECT_EQ(model.alpha, 0.0f);
  object.SetVisible(true);
  EXPECT_EQ(model.alpha, 1.0f);
}

TEST_F(EventActor, MatchesIdTakesTheSecondFormsAndTheTwoGroups) {
  // A second form is the id plus 23, so 5 also matches 28 and 0 matches 23. The groups add further
  // ids with the same spacing: 29 takes 21, 44 and 67, and 31 takes 22, 45 and 68.
  const struct {
    int32_t k;
    std::set<int32_t> ids;
  } rows[] = {{29, {29, 52, 21, 44, 67}}, {5, {5, 28}}, {31, {31, 54, 22, 45, 68}}, {0, {0, 23}}};
  for (const auto& row : rows) {
    // Running through 760 ids proves the misses as well as the hits, so a match that is too wide
    // fails too.
    for (int32_t id = 0; id < 760; ++id) {
      CTEventActor object;
      object.BindModel(id, nullptr);
      EXPECT_EQ(object.MatchesId(row.k), row.ids.count(id) == 1) << "k " << row.k << " id " << id;
    }
  }
}

TEST_F(EventActor, TheSeventeenthPathPointGrowsTheArrayAndRestartsTheWalk) {
  CTValObjStandIn actor("a");
  CTEventActor object;
  object.BindActor(5, &actor);
  // The two parameters appear again as the last two numbers of StartPath: true and false become 1
  // and 0.
  object.SetPathParams(true, false);
  for (int i = 0; i < 16; ++i) object.AddPathPoint(float(i), 0.0f, float(-i));
  EXPECT_EQ(object.GetPathCapacity(), 16);
  actor.Listen(&log);
  object.AddPathPoint(16.0f, 1.0f, 2.0f);
  // Growing moves the points to a new array, so the actor has to be given the new address and
  // starts again with all 17 points.
  EXPECT_EQ(log.Take(), "a.StartPath(17,1,0)");
  EXPECT_EQ(object.GetPathCapacity(), 32);
  ASSERT_EQ(object.GetPathCount(), 17);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(SameVector(object.GetPath()[i], {float(i), 0.0f, float(-i), 1.0f})) << i;
  EXPECT_TRUE(SameVector(object.GetPath()[16], {16.0f, 1.0f, 2.0f, 1.0f}));
  // The actor holds the object's array itself, not a copy. If the array moved without a new
  // StartPath, the actor would read the old memory.
  EXPECT_EQ(actor.path, object.GetPath());
  EXPECT_EQ(actor.pathCount, 17u);
  // New parameters start the path again in the same array.
  object.SetPathParams(false, true);
  object.AddPathPoint(9.0f, 9.0f, 9.0f);
  // The count went back to 0 with the new parameters, so this point is the first one. The capacity
  // stays at 32, since the array is reused and not shrunk.
  EXPECT_EQ(log.Take(), "a.StartPath(1,0,1)");
  EXPECT_EQ(object.GetPathCapacity(), 32);
}

TEST_F(EventActor, APathStopsGrowingWhereItsCountWouldWrap) {
  CTValObjStandIn actor("a");
  CTEventActor object;
  object.BindActor(5, &actor);
  // The path is filled exactly to its limit, where the capacity equals the count and cannot double
  // again.
  for (uint32_t i = 0; i < kMaxPathPoints; ++i) object.AddPathPoint(float(i), 0.0f, 0.0f);
  EXPECT_EQ(object.GetPathCount(), kMaxPathPoints);
  EXPECT_EQ(object.GetPathCapacity(), kMaxPathPoints);
  actor.Listen(&log);
  // The extra point is dropped without a call to the actor. The last stored point keeps its x, so
  // nothing was overwritten or wrapped to the start.
  object.AddPathPoint(-1.0f, -1.0f, -1.0f);
  EXPECT_EQ(log.Take(), "");
  EXPECT_EQ(object.GetPathCount(), kMaxPathPoints);
  EXPECT_EQ(object.GetPath()[kMaxPathPoints - 1].x, float(kMaxPathPoints - 1));
  EXPECT_EQ(actor.pathCount, kMaxPathPoints);
}

TEST_F(EventActor, LookAtCopiesThePointAndANullPointDoesNothing) {
  CTValObjStandIn actor("a");
  CTEventActor watcher, nobody;
  watcher.BindActor(5, &actor);
  actor.Listen(&log);
  // An object without an actor has a null anchor, so looking at it reaches LookAt as null. That
  // leaves the target as it is, unlike ClearLookAt, which sends a null target on.
  watcher.LookAt(nobody.GetActorAnchor());
  EXPECT_EQ(log.Take(), "");
  EXPECT_EQ(actor.target, nullptr);
  VtgVector point{1.0f, 2.0f, 3.0f, 1.0f};
  watcher.LookAt(&point);
  EXPECT_EQ(log.Take(), "a.SetTarget(1,2,3)");
  ASSERT_NE(actor.target, nullptr);
  // The actor gets the address of a copy, so the caller's point may change or go out of scope;
  // moving it to x = 50 leaves the target at 1.
  EXPECT_NE(actor.target, &point);
  point.x = 50.0f;
  EXPECT_EQ(actor.target->x, 1.0f);
}

TEST_F(EventActor, LoadSoundGroupsByIdLevelAndMode) {
  // The level matters for id 9 and comes from the actor; without one the result is that of level
  // 5. The mode matters for 13 and 14, whose second group is 573 or 599 plus twice the mode: mode
  // 2 gives 577 and 603. A mode outside 0 to 2 loads just the first group.
  const struct {
    int32_t id;
    bool withActor;
    uint8_t level;
    int32_t mode;
    const char* loads;
  } rows[] = {
      {1, false, 0, 0, "LoadSeGroup(457)"},
      {2, false, 0, 0, ""},
      {5, false, 0, 0, "LoadSeGroup(497)"},
      {6, false, 0, 0, "LoadSeGroup(642)"},
      {21, false, 0, 0, "LoadSeGroup(642)"},
      {7, false, 0, 0, "LoadSeGroup(672) LoadSeGroup(695) LoadSeGroup(700)"},
      {8, false, 0, 0, "LoadSeGroup(606)"},
      {22, false, 0, 0, "LoadSeGroup(606)"},
      {9, true, 1, 0, "LoadSeGroup(516) LoadSeGroup(551) LoadSeGroup(548)"},
      {9, true, 2, 0, "LoadSeGroup(516) LoadSeGroup(548) LoadSeGroup(539)"},
      {9, true, 3, 0, "LoadSeGroup(516) LoadSeGroup(539) LoadSeGroup(542)"},
      {9, true, 4, 0, "LoadSeGroup(516) LoadSeGroup(542) LoadSeGroup(545)"},
      {9, true, 5, 0, "LoadSeGroup(516) LoadSeGroup(545) LoadSeGroup(551)"},
      {9, false, 0, 0, "LoadSeGroup(516) LoadSeGroup(545) LoadSeGroup(551)"},
      {12, false, 0, 0, "LoadSeGroup(475)"},
      {13, false, 0, 0, "LoadSeGroup(554) LoadSeGroup(573)"},
      {13, false, 0, 1, "LoadSeGroup(554) LoadSeGroup(575)"},
      {13, false, 0, 2, "LoadSeGroup(554) LoadSeGroup(577)"},
      {13, false, 0, 3, "LoadSeGroup(554)"},
      {14, false, 0, 0, "LoadSeGroup(580) LoadSeGroup(599)"},
      {14, false, 0, 1, "LoadSeGroup(580) LoadSeGroup(601)"},
      {14, false, 0, 2, "LoadSeGroup(580) LoadSeGroup(603)"},
      {14, false, 0, -1, "LoadSeGroup(580)"},
      {15, false, 0, 0, ""},
      {255, false, 0, 0, ""},
  };
  for (const auto& row : rows) {
    CTValObjStandIn actor("a");
    actor.status.level = row.level;
    CTEventActor object;
    // The mode is set before anything is bound, so the object has to keep it until the groups are
    // chosen.
    object.SetMode(row.mode);
    if (row.withActor)
      object.BindActor(row.id, &actor);
    else
      object.BindModel(row.id, nullptr);
    object.LoadSoundGroups();
    // The actor is never given the log, so even in the rows that bind one the text holds sound
    // calls alone, both here and after Release.
    const std::string loads = log.Take();
    EXPECT_EQ(loads, row.loads) << "id " << row.id << " level " << int(row.level) << " mode " << row.mode;
    // Release gives back every group it loaded, in order, and forgets them.
    object.Release();
    std::string expected;
    // The expected unloads are built from the loads. "LoadSeGroup(" has 12 characters, so for
    // "LoadSeGroup(457)" the number starts at 12 and, with the bracket at 15, is 3 long.
    for (size_t at = 0; (at = loads.find("LoadSeGroup(", at)) != std::string::npos; at += 12) {
      if (!expected.empty()) expected += ' ';
      expected += "UnloadSeGroup(" + loads.substr(at + 12, loads.find(')', at) - at - 12) + ")";
    }
    EXPECT_EQ(log.Take(), expected) << "id " << row.id;
    // There are three slots, the most that a row fills, and all must be empty so that a later load
    // does not give a group back twice.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(object.GetSoundGroups()[i], kNoSoundGroup);
  }
}

TEST_F(EventActor, LoadingAgainGivesBackTheGroupsNoLongerWanted) {
  CTEventActor object;
  object.BindModel(8, nullptr);
  object.LoadSoundGroups();
  // The same id wants the same group, so it is asked for again without being given back in
  // between.
  object.LoadSoundGroups();
  EXPECT_EQ(log.Take(), "LoadSeGroup(606) LoadSeGroup(606)");
  object.BindModel(1, nullptr);
  // Binding another id does not touch the groups; the next load compares them, giving back 606
  // before it asks for 457.
  object.LoadSoundGroups();
  EXPECT_EQ(log.Take(), "UnloadSeGroup(606) LoadSeGroup(457)");
}

TEST_F(EventActor, ResetUnbindsButKeepsTheMove) {
  CTValObjStandIn actor("a");
  CTEventActor object;
  object.BindActor(5, &actor);
  object.MoveTo({4.0f, 0.0f, 0.0f, 1.0f}, 4);
  object.Reset();
  EXPECT_EQ(object.GetActor(), nullptr);
  EXPECT_EQ(object.GetId(), kNoEventId);
  // The move belongs to the object and not to its actor, so its task survives the unbinding. Code
  // that wants the object to stand still has to end the move separately.
  EXPECT_NE(object.GetTask(), nullptr);
}

}  // namespace
