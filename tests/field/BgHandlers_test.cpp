// The per-map gimmick handlers of the background: doors, lifts, the wheel,
// the barrier and the drifting scenery, stepped through Update as the field
// steps them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "GateStones.h"
#include "NodeModel.h"
#include "core/Random.h"
#include "field/CTBg.h"
#include "field/CTHitObj.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgMath.h"

namespace {

using field::CTBg;

constexpr float kPi = 3.14159265f;

// A fresh save block per test: the handlers read and write its flags.
struct Handlers : ::testing::Test {
  // The save block is made once per test, not once per loop pass, so a test that loops over maps
  // has to clear the flags it set itself or the next pass starts with them on.
  void SetUp() override { CreateSaveBlock(); }
  void TearDown() override { FreeSaveBlock(); }
  // Selects the handler pair directly, without loading a map. The first Update after this is
  // counted as the init step, even for map 78, which has no init handler; the move handler runs
  // from the second one on. That is why so many tests open with two steps.
  static void Arm(CTBg& bg, int32_t map) {
    bg.handlerSwitch = 1;
    bg.handlerMap = map;
  }
  static void Steps(CTBg& bg, int n) {
    for (int i = 0; i < n; ++i) bg.Update();
  }
};

// Angle of the node's X axis about Z, in degrees.
float TurnZ(CTBg* bg, const char* node) {
  // Column 0 is where the node's X axis ends up. atan2 keeps the quadrant, so a door turned by
  // -113 degrees reads as -113 and not 67. Results wrap at 180, which the largest door angle here,
  // 115, stays clear of.
  const VtgMatrix* m = LocalOf(bg, node);
  return std::atan2(m->col[0].y, m->col[0].x) * 180.0f / kPi;
}

}  // namespace

TEST_F(Handlers, TablesCoverTheirMapsAndLeaveTheOthersEmpty) {
  const std::set<int32_t> withInit = {0, 7, 12, 14, 16, 73, 17, 34, 25, 32, 46, 48, 61, 63, 80, 81};
  const std::set<int32_t> withNeither = {4,  6,  10, 11, 15, 18, 19, 22, 27, 29, 30, 31, 33, 35, 38, 40, 41, 42, 45,
                                         47, 50, 51, 58, 59, 62, 64, 65, 66, 67, 68, 69, 71, 72, 74, 75, 76, 77, 79};
  // A set swallows duplicates, so a number typed twice in the list above would show up here as a
  // smaller size.
  ASSERT_EQ(withNeither.size(), 38u);
  for (int32_t m = 0; m < CTBg::kHandlerMaps; ++m) {
    SCOPED_TRACE(m);
    // Both tables are compared in both directions: a handler that is absent from a listed map
    // fails, and so does one that turns up on an unlisted map.
    EXPECT_EQ(CTBg::kInitHandlers[m] != nullptr, withInit.count(m) == 1);
    EXPECT_EQ(CTBg::kMoveHandlers[m] == nullptr, withNeither.count(m) == 1);
  }
  // Some maps share handlers. Map 80 borrows the init of map 17 but has a move handler of its own,
  // while 60, 56 and 57 reuse the move handlers of 8, 26 and 36.
  EXPECT_TRUE(CTBg::kInitHandlers[80] == &CTBg::InitMap17);
  EXPECT_TRUE(CTBg::kMoveHandlers[80] == &CTBg::MoveMap80);
  EXPECT_TRUE(CTBg::kMoveHandlers[60] == &CTBg::MoveMap8);
  EXPECT_TRUE(CTBg::kMoveHandlers[56] == &CTBg::MoveMap26);
  EXPECT_TRUE(CTBg::kMoveHandlers[57] == &CTBg::MoveMap36);
}

TEST_F(Handlers, TimedGateSlidesSixtyOneTimes) {
  NodeModel nodes({"mon_L", "mon_R"});
  CTBg* bg = nodes.MakeBg();
  Arm(*bg, 1);
  Steps(*bg, 2);
  SetEventFlag(414);
  // One step sees flag 414 and the other 70 outlast the motion. The left leaf ends at 61 x 0.3 =
  // 18.3, so the surplus steps also show that the gate stops by itself.
  Steps(*bg, 1 + 70);
  EXPECT_NEAR(LocalOf(bg, "mon_L")->col[3].x, -18.3f, 1e-3f);
  EXPECT_NEAR(LocalOf(bg, "mon_R")->col[3].x, -17.28f, 0.005f);
  delete bg;
}

TEST_F(Handlers, DoorsThatSlowDownReachTheirDoneFlagAtStep120) {
  struct Case {
    int32_t map;
    const char *a, *b;
    int32_t done, request, defeat;
  };
  for (const Case& c : {Case{13, "doorL", "doorR", 377, 376, 463}, Case{28, "mon_l", "mon_r", 467, 466, 462}}) {
    SCOPED_TRACE(c.map);
    SetDefeatFlag(c.defeat, false);
    NodeModel nodes({c.a, c.b});
    CTBg* bg = nodes.MakeBg();
    Arm(*bg, c.map);
    Steps(*bg, 2);
    SetEventFlag(c.request);
    // The step that sees the request only moves the state to 1; the door's own step count starts
    // with the next Update.
    bg->Update();
    EXPECT_EQ(bg->state, 1);
    Steps(*bg, 4);  // t 1..4: the slow start
    EXPECT_NEAR(LocalOf(bg, c.a)->col[3].x, -1.2f, 1e-4f);
    Steps(*bg, 115);  // t 5..119
    EXPECT_FALSE(TestEventFlag(c.done));
    EXPECT_NEAR(LocalOf(bg, c.b)->col[3].x, -29.7f, 1e-3f);
    bg->Update();  // t 120
    EXPECT_TRUE(TestEventFlag(c.done));
    EXPECT_EQ(bg->state, 2);
    EXPECT_NEAR(LocalOf(bg, c.b)->col[3].x, -29.7f, 1e-3f) << "no slide on step 120";
    // The defeat flag comes one step after the done flag, on the way from state 2 to state 3.
    bg->Update();
    EXPECT_TRUE(TestDefeatFlag(c.defeat));
    EXPECT_EQ(bg->state, 3);
    delete bg;
    // Done on entry: snapped open at once.
    CTBg* again = nodes.MakeBg();
    Arm(*again, c.map);
    // The done flag and the defeat flag are both still set from the first object. The snap lands
    // on -30.0, 0.3 beyond the -29.7 where the sliding door comes to rest.
    Steps(*again, 2);
    EXPECT_NEAR(LocalOf(again, c.a)->col[3].x, -30.0f, 1e-3f);
    delete again;
    SetDefeatFlag(c.defeat, false);
  }
}

TEST_F(Handlers, MapTwentyThreeOpensIn119SlidesAndClosesIn120) {
  NodeModel nodes({"doorL", "doorR"});
  CTBg* bg = nodes.MakeBg();
  CTHitObj record;
  bg->hitSlots[0] = &record;
  Arm(*bg, 23);
  Steps(*bg, 2);
  SetEventFlag(468);
  bg->Update();
  EXPECT_FALSE(TestEventFlag(468));
  EXPECT_TRUE(TestEventFlag(464));
  // 119 of these steps slide by 0.3, which gives 35.7, and the last one only changes the state.
  Steps(*bg, 120);
  EXPECT_EQ(bg->state, 2);
  EXPECT_NEAR(LocalOf(bg, "doorL")->col[3].x, 0.3f * 119, 1e-3f);
  // The collision record is switched off one step after the door reaches state 2, and back on as
  // soon as the close request 386 is seen.
  bg->Update();
  EXPECT_NE(record.flags & kHitIgnored, 0u) << "open: the passage is free";
  EXPECT_EQ(bg->state, 3);
  SetEventFlag(386);
  bg->Update();
  EXPECT_EQ(record.flags & kHitIgnored, 0u);
  // Closing slides on all 120 steps: 35.7 - 120 x 0.3 = -0.3, so the door rests slightly past its
  // starting point.
  Steps(*bg, 120);
  EXPECT_EQ(bg->state, 0);
  EXPECT_FALSE(TestEventFlag(464));
  EXPECT_NEAR(LocalOf(bg, "doorL")->col[3].x, -0.3f, 1e-3f) << "closing slides once more than opening";
  // The record lives on the test's stack, so it is detached before the background is destroyed.
  bg->hitSlots[0] = nullptr;
  delete bg;
}

TEST_F(Handlers, SwingAndSideDoorsToggleTheirHitSlots) {
  // The three maps share one layout of slots: 0 and 1 are the closed and open records of the swing
  // door, switched by flag 450, and 2 and 3 are those of the side door, switched by 451.
  for (int32_t map : {17, 34, 80}) {
    SCOPED_TRACE(map);
    ClearEventFlag(450);
    ClearEventFlag(451);
    CTHitObj slots[4];
    CTBg bg(nullptr);
    for (int i = 0; i < 4; ++i) bg.hitSlots[i] = &slots[i];
    Arm(bg, map);
    // The init step alone has to put the records into their closed arrangement; no move step has
    // run yet when they are checked.
    bg.Update();
    // Closed: the closed records collide, the open ones do not.
    EXPECT_EQ(slots[0].flags & kHitIgnored, 0u);
    EXPECT_NE(slots[1].flags & kHitIgnored, 0u);
    EXPECT_EQ(slots[2].flags & kHitIgnored, 0u);
    EXPECT_NE(slots[3].flags & kHitIgnored, 0u);
    SetEventFlag(450);
    bg.Update();
    EXPECT_NE(slots[0].flags & kHitIgnored, 0u);
    EXPECT_EQ(slots[1].flags & kHitIgnored, 0u);
    EXPECT_EQ(slots[2].flags & kHitIgnored, 0u) << "the side doors stay";
    SetEventFlag(451);
    bg.Update();
    EXPECT_NE(slots[2].flags & kHitIgnored, 0u);
    EXPECT_EQ(slots[3].flags & kHitIgnored, 0u);
    for (CTHitObj*& s : bg.hitSlots) s = nullptr;
  }
}

TEST_F(Handlers, MapEightyRunsItsSetPieceTimers) {
  Prop piece;
  piece.alpha = 0;
  CTBg bg(nullptr);
  bg.linkedObject = &piece;
  Arm(bg, 80);
  bg.Update();
  SetEventFlag(403);
  bg.Update();
  EXPECT_FALSE(TestEventFlag(403));
  EXPECT_EQ(piece.alpha, 1.0f);
  EXPECT_EQ(bg.liftState, 1);
  Steps(bg, 90);  // the timer counted on the step 403 was seen too
  EXPECT_EQ(bg.liftState, 1);
  // With the step that saw 403, 91 steps have been counted by now, and this one moves the lift to
  // state 2.
  bg.Update();
  EXPECT_EQ(bg.liftState, 2);
  Steps(bg, 62);
  EXPECT_EQ(bg.liftState, 0);
  // The second lift has its own flag and state, and is back at 0 within 62 steps of starting, as
  // the first lift is after entering state 2.
  SetEventFlag(411);
  bg.Update();
  EXPECT_EQ(bg.lift2State, 1);
  Steps(bg, 62);
  EXPECT_EQ(bg.lift2State, 0);
}

TEST_F(Handlers, MapTwentyFiveWaitsFor210StepsOnlyWithItsSetPiece) {
  CTBg alone(nullptr);
  Arm(alone, 25);
  SetEventFlag(409);
  SetEventFlag(405);
  // Without a linked object the handler leaves 405 set. The second background below relies on
  // that: it finds the flag in the same save block without setting it again.
  Steps(alone, 3);
  EXPECT_EQ(alone.liftState, 0) << "no set piece: nothing runs";
  Prop piece;
  CTBg bg(nullptr);
  bg.linkedObject = &piece;
  Arm(bg, 25);
  bg.Update();
  bg.Update();
  EXPECT_FALSE(TestEventFlag(405));
  EXPECT_EQ(bg.liftState, 3) << "405 starts the second motion";
  // State 3 holds through 211 further steps and ends on the 212th.
  Steps(bg, 211);
  EXPECT_EQ(bg.liftState, 3);
  bg.Update();
  EXPECT_EQ(bg.liftState, 4);
  SetEventFlag(415);
  bg.Update();
  EXPECT_EQ(piece.alpha, 0.0f);
}

TEST_F(Handlers, NodesAndDecksFollowTheirFlags) {
  struct Case {
    int32_t map, flag;
    int32_t slot;  // the hit slot the flag opens, -1: none
  };
  for (const Case& c : {Case{16, 419, -1}, {73, 419, -1}, {48, 366, 0}, {25, 363, 1}}) {
    SCOPED_TRACE(c.map);
    ClearEventFlag(c.flag);
    CTHitObj slots[2];
    CTBg bg(nullptr);
    bg.hitSlots[0] = &slots[0];
    bg.hitSlots[1] = &slots[1];
    Arm(bg, c.map);
    bg.Update();
    // Map 25 keeps this door in entry 1 of doorOpen; the other three maps use entry 0.
    const int door = c.map == 25 ? 1 : 0;
    EXPECT_EQ(bg.doorOpen[door], 0);
    SetEventFlag(c.flag);
    bg.Update();
    EXPECT_EQ(bg.doorOpen[door], 1);
    if (c.slot >= 0) {
      EXPECT_NE(slots[c.slot].flags & kHitIgnored, 0u);
    }
    bg.hitSlots[0] = bg.hitSlots[1] = nullptr;
  }
}

TEST_F(Handlers, MapTwentyOneShowsEachVariantByItsFlag) {
  for (int16_t v = 0; v <= 4; ++v) {
    SCOPED_TRACE(v);
    CTBg bg(nullptr);
    Arm(bg, 21);
    bg.variantIndex = v;
    bg.alpha = 0.5f;
    bg.Update();
    bg.Update();
    EXPECT_EQ(bg.alpha, v == 0 ? 0.5f : 0.0f);
    // Variants 1 to 4 answer to flags 369 to 372. Flags of earlier passes stay set, so variant 2
    // still being hidden while 369 is on shows that a variant looks at its own flag. Variant 0
    // keeps whatever alpha it was given.
    if (v > 0) SetEventFlag(368 + v);
    bg.Update();
    EXPECT_EQ(bg.alpha, v == 0 ? 0.5f : 1.0f);
  }
}

TEST_F(Handlers, LiftTwentySixRisesTo223ThenStateTwelveWaitsForItsDefeatFlag) {
  for (int32_t map : {26, 56}) {
    SCOPED_TRACE(map);
    ClearEventFlag(389);
    ClearEventFlag(453);
    SetDefeatFlag(502, false);
    NodeModel nodes({"mon_01"});
    CTBg* bg = nodes.MakeBg();
    // The matrix comes from the game heap, not from the stack as the hit records do, and is handed
    // to the background through record; the test does not free it itself.
    auto* moving = new (GetHeapMng()->Alloc(sizeof(VtgMatrix), 16, 1)) VtgMatrix;
    VtgMath__MtxIdentity(moving);
    bg->record = moving;
    Arm(*bg, map);
    Steps(*bg, 3);
    EXPECT_EQ(bg->state, 0);
    SetEventFlag(389);
    bg->Update();
    EXPECT_TRUE(TestEventFlag(453));
    EXPECT_EQ(bg->state, 1);
    bg->Update();  // no field: no shake to wait for
    EXPECT_EQ(bg->state, 2);
    int steps = 0;
    while (bg->state == 2 && steps < 1000) bg->Update(), ++steps;
    // Y grows downward, so rising means a falling y. The lift stops on the first step at or past
    // -223, which can overshoot by less than one step of 1.5.
    EXPECT_LE(moving->col[3].y, -223.0f);
    EXPECT_GT(moving->col[3].y, -223.0f - 1.5f);
    EXPECT_TRUE(TestDefeatFlag(502));
    EXPECT_EQ(bg->state, 3);
    // 14 steps speeding up, then 1.5 a step.
    EXPECT_EQ(steps, 14 + int(std::ceil((223.0f - 10.5f) / 1.5f)));
    // The node's z mirrors the matrix's y with the sign turned round.
    EXPECT_NEAR(LocalOf(bg, "mon_01")->col[3].z, -moving->col[3].y, 1e-3f);
    Steps(*bg, 5);
    EXPECT_EQ(bg->state, 3) << "states 3 to 9 do nothing";
    // State 12 is set by hand because the handler does not leave state 3 here. Defeat flag 502 was
    // set by the rise, so it has to be cleared before waiting for it means anything.
    bg->state = 12;
    SetDefeatFlag(502, false);
    const float y = bg->position.y;
    Steps(*bg, 4);
    EXPECT_EQ(bg->state, 12);
    EXPECT_LT(bg->position.y, y);
    SetDefeatFlag(502, true);
    bg->Update();
    EXPECT_EQ(bg->state, 13);
    delete bg;
    SetDefeatFlag(502, false);
  }
}

TEST_F(Handlers, LiftThirtySixFollowsAFifteenStepSine) {
  Prop lift;
  CTBg bg(nullptr);
  Arm(bg, 36);
  bg.Update();
  SetEventFlag(406);
  SetEventFlag(410);
  bg.Update();  // no linked object: nothing
  // The request is left pending while there is no linked object, so it takes effect on the first
  // step after one is attached.
  EXPECT_TRUE(TestEventFlag(406));
  bg.linkedObject = &lift;
  bg.Update();
  EXPECT_EQ(bg.liftState, 2);
  for (int t = 0; t < 15; ++t) {
    bg.Update();
    // A quarter sine over 15 steps. At t = 7 the angle is 42 degrees and s is about 0.669, which
    // puts z near 1399.1 and y near -66.2.
    const float s = std::sin(float(t) / 15.0f * kPi / 2.0f);
    EXPECT_NEAR(lift.position.z, 1466.0f - 100.0f * s, 1e-3f) << t;
    EXPECT_NEAR(lift.position.y, 200.0f * s - 200.0f, 1e-3f) << t;
  }
  EXPECT_EQ(bg.liftState, 2);
  bg.Update();  // t 15: settles
  EXPECT_EQ(bg.liftState, 3);
  // Compared exactly, unlike the moving steps: settling has to land on the end position itself,
  // not on a rounded sine.
  EXPECT_EQ(lift.position.z, 1366.0f);
  EXPECT_EQ(lift.position.y, 0.0f);
}

TEST_F(Handlers, TurningDoorsTakeTheirStepsAndTurnBack) {
  struct Case {
    int32_t map;
    const char* node;
    int32_t open, request, close, steps;
    float opened;  // degrees after opening
  };
  // -(29 x 2 + 30 x 1 + 50 x 0.5); door B of maps 39 and 52..55 the other way.
  const float kUp = -113.0f;
  for (const Case& c : {Case{37, "door_up", 488, 482, 487, 110, kUp},
                        {39, "door_up", 493, 491, 492, 110, kUp},
                        {39, "door_down", 496, 494, 495, 110, -kUp},
                        {52, "door_down", 502, 500, 501, 110, -kUp},
                        {53, "door_up", 505, 503, 504, 110, kUp},
                        {54, "door_up", 511, 509, 510, 110, kUp},
                        {55, "door_down", 356, 354, 355, 110, -kUp},
                        {37, "door_main01", 490, 486, 489, 135, 44.0f + 90 * 0.5f}}) {
    SCOPED_TRACE(std::to_string(c.map) + " " + c.node);
    NodeModel nodes({"door_up", "door_down", "door_main01", "door_main02"});
    CTBg* bg = nodes.MakeBg();
    Arm(*bg, c.map);
    Steps(*bg, 2);
    SetEventFlag(c.request);
    // This step consumes the request and raises the open flag at once, before the door has turned
    // at all.
    bg->Update();
    EXPECT_FALSE(TestEventFlag(c.request));
    EXPECT_TRUE(TestEventFlag(c.open));
    // The 110-step doors turn on 29 + 30 + 50 = 109 steps. The main doors take 44 steps of 1
    // degree and 90 of 0.5, so 134 turns and 89 degrees out of 135 steps.
    Steps(*bg, c.steps - 1);
    EXPECT_NEAR(TurnZ(bg, c.node), c.opened, 1e-2f);
    // The sixth letter tells the door_main01 case from door_up, which map 37 also has. The second
    // main leaf has no case of its own and must mirror the first.
    if (c.map == 37 && c.node[5] == 'm') {
      EXPECT_NEAR(TurnZ(bg, "door_main02"), -c.opened, 1e-2f);
    }
    bg->Update();  // the last step only changes state
    EXPECT_NEAR(TurnZ(bg, c.node), c.opened, 1e-2f);
    SetEventFlag(c.close);
    // One step to see the close flag, then as many as opening took, ending back at zero.
    Steps(*bg, 1 + c.steps);
    EXPECT_FALSE(TestEventFlag(c.open));
    EXPECT_NEAR(TurnZ(bg, c.node), 0.0f, 1e-2f);
    delete bg;
    // Open on entry: snapped.
    NodeModel fresh({"door_up", "door_down", "door_main01", "door_main02"});
    CTBg* again = fresh.MakeBg();
    SetEventFlag(c.open);
    Arm(*again, c.map);
    Steps(*again, 2);
    // Snapping uses round angles, 115 or 90, and not the 113 or 89 the turning adds up to. The
    // sign follows the direction in which the door opens.
    const float snap = c.steps == 135 ? 90.0f : c.opened < 0 ? -115.0f : 115.0f;
    EXPECT_NEAR(TurnZ(again, c.node), snap, 1e-2f);
    ClearEventFlag(c.open);
    delete again;
  }
}

TEST_F(Handlers, MapFiftyFourDoorBOpensOnlyThroughFlag350) {
  NodeModel nodes({"door_up", "door_down"});
  CTBg* bg = nodes.MakeBg();
  Arm(*bg, 54);
  SetEventFlag(512);  // outside the flags: never set
  Steps(*bg, 5);
  EXPECT_EQ(bg->doorState[1], 0);
  SetEventFlag(350);
  // The door goes from closed to state 2 and the full 115 degrees in a single step, with none of
  // the gradual turning that door_up has on this map.
  bg->Update();
  EXPECT_EQ(bg->doorState[1], 2);
  EXPECT_NEAR(TurnZ(bg, "door_down"), 115.0f, 1e-2f);
  Steps(*bg, 5);
  EXPECT_EQ(bg->doorState[1], 2) << "its close flag 513 never fires";
  delete bg;
}

TEST_F(Handlers, ScrollingWaterNeedsItsVariant) {
  CTBg water(nullptr);
  Arm(water, 44);
  water.alpha = 0;
  SetEventFlag(368);
  Steps(water, 3);
  EXPECT_EQ(water.alpha, 1.0f);
  EXPECT_EQ(water.uvOffset[1], 0.0f) << "variant 0 never scrolls";
}

TEST_F(Handlers, MapFortyNineRaisesItsNodeOnce) {
  NodeModel nodes({"mon_sp"});
  CTBg* bg = nodes.MakeBg();
  Arm(*bg, 49);
  Steps(*bg, 2);
  EXPECT_EQ(bg->state, 0);
  SetEventFlag(479);
  // Three steps with the flag on still give 25, so the raise is not repeated once the state is 1.
  Steps(*bg, 3);
  EXPECT_EQ(bg->state, 1);
  EXPECT_NEAR(LocalOf(bg, "mon_sp")->col[3].y, 25.0f, 1e-4f);
  delete bg;
}

TEST_F(Handlers, BarrierFallsWhenAllFiveStonesHaveNoHp) {
  SetDefeatFlag(464, false);
  // Flag 374 is what the barrier's fall clears at the end, so it has to be on beforehand for that
  // to be seen.
  SetEventFlag(374);
  NodeModel nodes({"door_tf3", "mon_01", "mon_02", "mon_03", "mon_04", "mon_05"});
  CTBg* bg = nodes.MakeBg();
  GateStones gate(bg);
  Arm(*bg, 46);
  bg->Update();  // init: no effect manager, no barrier effect
  EXPECT_EQ(bg->barrierEffect, nullptr);
  Steps(*bg, 4);
  EXPECT_EQ(bg->gateState[0], 0);
  bg->Update();
  EXPECT_EQ(bg->gateState[0], 1) << "five steps in state 0";
  bg->Update();
  EXPECT_EQ(bg->gateState[0], 2);
  bg->Update();
  // One step's turn is 0.0087266 radians, half a degree.
  EXPECT_NEAR(gate.props[2].rotation.y, 0.0087266f, 1e-6f);
  // gateState has one entry per stone. Four are brought down while the fifth stays up, so entry 0
  // moves on to 5, entry 4 remains at 2, and flag 375 must still be off.
  for (int i = 0; i < 4; ++i) gate.stones[i].status->hp = 0;
  Steps(*bg, 3);
  EXPECT_EQ(bg->gateState[0], 5);
  EXPECT_EQ(bg->gateState[4], 2);
  EXPECT_FALSE(TestEventFlag(375));
  gate.stones[4].status->hp = 0;
  bg->Update();
  EXPECT_TRUE(TestEventFlag(375));
  Steps(*bg, 2);
  EXPECT_TRUE(TestEventFlag(374)) << "waits for 380";
  SetEventFlag(380);
  bg->Update();
  EXPECT_FALSE(TestEventFlag(374));
  EXPECT_FALSE(TestEventFlag(380));
  EXPECT_TRUE(TestDefeatFlag(464));
  // The door turns about X: 110 degrees open in 120 steps.
  SetEventFlag(360);
  // One step sees flag 360, 29 + 15 + 75 = 119 steps turn the door by 58 + 15 + 37.5 = 110.5
  // degrees, and one changes the state.
  Steps(*bg, 121);
  const VtgMatrix* door = LocalOf(bg, "door_tf3");
  EXPECT_NEAR(std::atan2(door->col[1].z, door->col[1].y) * 180.0f / kPi, 29 * 2 + 15 + 75 * 0.5f, 1e-2f);
  EXPECT_EQ(bg->doorState[0], 2);
  delete bg;
  SetDefeatFlag(464, false);
}

TEST_F(Handlers, MapSixtyOneNeverArmsAMoverOnAThirtiethFrame) {
  Prop movers[11];
  CTBg bg(nullptr);
  // Entry 0 is filled too, but the checks below cover movers 1 to 10.
  for (int i = 0; i <= 10; ++i) bg.linkedObjects[i] = &movers[i];
  Arm(bg, 61);
  SetEventFlag(431);
  SeedRandom();
  bg.Update();  // init hides them
  EXPECT_EQ(movers[3].alpha, 0.0f);
  bg.Update();  // all idle
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(bg.moverState[i], 1);
  int armed = 0;
  for (int step = 0; step < 3000; ++step) {
    // Read before Update, so that it is the counter value the step starts with.
    const bool thirtieth = bg.frameCounter % 30 == 0;
    int idleBefore = 0;
    for (int i = 1; i <= 10; ++i) idleBefore += bg.moverState[i] == 1;
    bg.Update();
    int idleAfter = 0;
    for (int i = 1; i <= 10; ++i) idleAfter += bg.moverState[i] == 1;
    // Fewer idle movers after the step than before it means that one has left state 1 on this
    // step.
    if (idleAfter < idleBefore) {
      ++armed;
      EXPECT_FALSE(thirtieth) << step;
    }
  }
  // Without this the loop would also pass if no mover had ever started.
  EXPECT_GT(armed, 0);
  for (int i = 1; i <= 10; ++i) {
    if (bg.moverState[i] == 3) {
      EXPECT_EQ(movers[i].alpha, 1.0f);
      EXPECT_TRUE(movers[i].position.x < 5034.48f);
    }
  }
  ClearEventFlag(431);
  bg.Update();
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(movers[i].alpha, 0.0f);
}

TEST_F(Handlers, MapSeventyEightWheelPartsAndDoor) {
  std::vector<std::string> names = {"mon_01", "door"};
  // Gives names[2] to names[15] the parts A to N, so part i, counted from 1, is names[i + 1].
  for (char c = 'A'; c <= 'N'; ++c) names.push_back(std::string("mon_") + c);
  NodeModel nodes(names);
  CTBg* bg = nodes.MakeBg();
  Prop piece;
  bg->linkedObject = &piece;
  SetEventFlag(378);
  SetEventFlag(365);
  Arm(*bg, 78);
  bg->Update();  // no init handler
  bg->Update();
  EXPECT_EQ(bg->doorState[0], 1) << "365 turns the door over";
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(bg->gateState[i], 1);
  Steps(*bg, 100);
  // Part i after 100 timer steps: amp x sin(w(100)).
  const float kAmp[15] = {0, 10, 8, 1, 9, 6, 10, 0, 8, 1, 7, 0, 1, 9, 5};
  for (int i = 1; i <= 14; ++i) {
    const float rate = (1950.0f + 150.0f * float(i - 1)) / 60.0f;
    // Part 1 has a rate of 32.5, so its angle is 100 / 32.5 x pi / 15, about 0.644 radians, and z
    // is about 10 x 0.601 = 6.01. Parts 7 and 11 have amplitude 0 and stay where they are.
    const float expected = kAmp[i] * std::sin(100.0f / rate * kPi * float(i) / 15.0f);
    EXPECT_NEAR(LocalOf(bg, names[size_t(i + 1)].c_str())->col[3].z, expected, 1e-3f) << i;
  }
  // The wheel has turned 101 times, once more than the parts' timers have counted, because it
  // already moves on the step that puts the parts into state 1.
  EXPECT_NEAR(bg->wheelAngle, -kPi / 2 - 101 * 0.0022689f, 1e-4f);
  SetEventFlag(382);
  bg->Update();
  EXPECT_EQ(bg->doorState[0], 2);
  EXPECT_NEAR(piece.position.y, 26.5f, 1e-4f);
  Steps(*bg, 361);
  EXPECT_EQ(bg->doorState[0], 2);
  bg->Update();
  EXPECT_EQ(bg->doorState[0], 3) << "362 turning steps";
  // 362 half-degree steps make 181 degrees, so from -180 the piece ends one degree past zero.
  EXPECT_NEAR(piece.rotation.y, -kPi + 362 * 0.0087266f, 1e-3f);
  // Ahead of its rest the wheel eases back toward -pi/2 ...
  SetEventFlag(379);
  bg->wheelAngle = 0.5f;
  Steps(*bg, 3000);
  EXPECT_EQ(bg->gateState[0], 1);
  // Even after 3000 steps the wheel is close to its rest without having crossed it, which is why
  // it is still in state 1. The stop has to be provoked by placing the angle on the far side.
  EXPECT_NEAR(bg->wheelAngle, -kPi / 2, 0.2f);
  EXPECT_GT(bg->wheelAngle, -kPi / 2);
  // ... and within a radian past it the wheel and all fourteen parts stop.
  bg->wheelAngle = -kPi / 2 - 0.5f;
  bg->Update();
  EXPECT_EQ(bg->gateState[0], 2);
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(bg->gateState[i], 2) << i;
  const float z = LocalOf(bg, "mon_N")->col[3].z;
  bg->Update();
  // Exact equality is intended: a stopped part must not move at all.
  EXPECT_EQ(LocalOf(bg, "mon_N")->col[3].z, z);
  delete bg;
  // Without its linked object the door still turns.
  ClearEventFlag(378);
  NodeModel fresh(names);
  CTBg* alone = fresh.MakeBg();
  Arm(*alone, 78);
  SetEventFlag(382);
  // Two steps bring the door to state 1 through flag 365, still set from above, then one sees 382
  // and 362 turn it.
  Steps(*alone, 2 + 363);
  EXPECT_EQ(alone->doorState[0], 3);
  EXPECT_EQ(alone->gateState[0], 2) << "378 clear: the wheel stops";
  delete alone;
}
