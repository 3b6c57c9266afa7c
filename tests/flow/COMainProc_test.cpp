// The HUD and sprite placement test: the test points' walls, gravity and
// pull, the editor's commands and selection, the HUD words.
#include "flow/COMainProc.h"

#include <gtest/gtest.h>

#include "core/CMPadMng.h"
#include "core/Random.h"
#include "tests/flow/TitleFixture.h"

namespace titletest {
namespace {

// The number the code under test draws as its random value, set for each case.
int32_t g_scripted = 0;
int32_t Scripted() { return g_scripted; }

class MainProc : public TitleWorld {
 protected:
  // The random source is global, so the scripted one is taken out before the next test can draw
  // from it.
  void TearDown() override {
    SetLibRandomSource(nullptr);
    TitleWorld::TearDown();
  }
};

TEST_F(MainProc, TestPointsBounceByModeAndAreDrawnInTheirColours) {
  SetLibRandomSource(Scripted);
  // A point past a wall is put on the wall, its speed is turned and damped, and then it moves. At
  // y 269 with speed 2 the speed becomes -1.6 and y becomes 268 - 1.6 = 266.4. Gravity is added
  // after the move, so it shows in the speed but not yet in the position. A point exactly on a
  // wall does not bounce.
  struct Case {
    const char* name;
    int32_t mode;
    int32_t rnd;
    CMTestPoint in, out;
  } cases[] = {
      {"on the walls: no bounce, gravity", 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0.16666667f}},
      {"on the far walls", 0, 0, {476, 268, 1, 1}, {477, 269, 1, 1.16666667f}},
      {"left wall damps 0.98", 0, 0, {-1, 100, -2, 0}, {1.96f, 100, 1.96f, 0.16666667f}},
      {"right wall damps 0.98", 0, 0, {477, 100, 2, 0}, {474.04f, 100, -1.96f, 0.16666667f}},
      {"top damps 0.1", 0, 0, {100, -1, 0, -2}, {100, 0.2f, 0, 0.2f + 0.16666667f}},
      {"bottom damps 0.8", 0, 2, {100, 269, 0, 2}, {100, 266.4f, 0, -1.6f + 0.16666667f}},
      {"bottom doubles on random 3", 0, 7, {100, 269, 0, 2}, {100, 264.8f, 0, -3.2f + 0.16666667f}},
      {"mode 1 reflects, no gravity", 1, 3, {100, 269, 0, 2}, {100, 266, 0, -2}},
      {"mode 1 left wall", 1, 0, {-1, 50, -2, 0}, {2, 50, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_scripted = c.rnd;
    CMTestPoint p = c.in;
    // With no buttons in the active word there is no pull, so the cursor's place has no effect on
    // these cases.
    StepTestPoint(p, c.mode, 0, 1000.0f, 1000.0f);
    EXPECT_NEAR(p.x, c.out.x, 1e-4f);
    EXPECT_NEAR(p.y, c.out.y, 1e-4f);
    EXPECT_NEAR(p.vx, c.out.vx, 1e-4f);
    EXPECT_NEAR(p.vy, c.out.vy, 1e-4f);
  }
  float rgba[4];
  TestPointColour(3, rgba);  // 3 x 0x10F447 = 0x32DCD5
  // The lowest byte is red and the third is blue. Dividing by 256 means that a full byte stays
  // just below 1.
  EXPECT_FLOAT_EQ(rgba[0], 0xD5 / 256.0f);
  EXPECT_FLOAT_EQ(rgba[1], 0xDC / 256.0f);
  EXPECT_FLOAT_EQ(rgba[2], 0x32 / 256.0f);
  EXPECT_FLOAT_EQ(rgba[3], 1.0f);
}

TEST_F(MainProc, PullTowardTheCursorOnlyWithin64Pixels) {
  // The pull is the distance times a factor: 240 - 200 = 40, times 0.05 for confirm or 0.005 for
  // cancel, and confirm wins when both are down. Mode 1 has no gravity, so the speed comes from
  // the pull alone.
  struct Case {
    uint16_t active;
    float x;
    float vx;  // after the step, mode 1
  } cases[] = {
      {kPadConfirm, 200, 40 * 0.05f},
      {kPadCancel, 200, 40 * 0.005f},
      {kPadConfirm | kPadCancel, 200, 40 * 0.05f},
      {0, 200, 0},
      {kPadConfirm, 176, 0},  // 64 away: not within
  };
  for (const Case& c : cases) {
    CMTestPoint p = {c.x, 100, 0, 0};
    StepTestPoint(p, 1, c.active, 240.0f, 100.0f);
    EXPECT_NEAR(p.vx, c.vx, 1e-5f) << c.active << " " << c.x;
  }
}

TEST_F(MainProc, ActiveWordAndCommandsByMode) {
  EXPECT_EQ(ActiveWord(0x0001, 0x0001, 0, 0), 0x0001);  // directions count when they go down
  EXPECT_EQ(ActiveWord(0, 0x0009, 0, 0), 0x0000);
  EXPECT_EQ(ActiveWord(0, 0x0040, 0, 0), 0x0040);  // other buttons while held
  // A stick at 0.5 counts as a direction and one at 0.3 does not. Positive x reads as LEFT and
  // positive y as DOWN.
  EXPECT_EQ(ActiveWord(0, 0, 0.5f, 0.5f), kPadLeft | kPadDown);
  EXPECT_EQ(ActiveWord(0, 0, -0.5f, -0.5f), kPadRight | kPadUp);
  EXPECT_EQ(ActiveWord(0, 0, 0.3f, -0.3f), 0);
  // Order matters when buttons are combined: L wins over R, and a fresh press of HOLD wins over
  // cancel. In mode 0, HOLD that is merely held lets cancel through as a delete; in mode 1 held
  // HOLD has a command of its own and cancel has none.
  struct Case {
    int32_t mode;
    uint16_t active, pressed;
    CMSpriteCommand command;
  } cases[] = {
      {0, kPadL | kPadR, 0, kCmdRotationL},
      {0, kPadR, 0, kCmdRotationR},
      {0, 0x0200, 0x0200, kCmdTexNoDown},
      {0, kPadHold | kPadCancel, kPadHold, kCmdTexNoUp},
      {0, kPadHold | kPadCancel, 0, kCmdObjDel},
      {0, 0, 0, kCmdNone},
      {1, kPadL | kPadR, 0, kCmdTexSclDown},
      {1, kPadR, 0, kCmdTexSclUp},
      {1, 0x0200, 0, kCmdZposDown},
      {1, kPadHold, 0, kCmdZposUp},
      {1, kPadCancel, kPadCancel, kCmdNone},
  };
  for (const Case& c : cases) EXPECT_EQ(SpriteCommand(c.mode, c.active, c.pressed), c.command) << c.active;
  EXPECT_EQ(NextHudMode(1), 2);
  EXPECT_EQ(NextHudMode(2), 1);
  // Any word other than 1 goes to 1, so a value outside the pair comes back into it on the first
  // press.
  EXPECT_EQ(NextHudMode(0), 1);
  EXPECT_EQ(NextHudMode(7), 1);
}

TEST_F(MainProc, EditorAddsSelectsAndDeletesSprites) {
  COMainProcImp proc;
  // Selection 0 is the cursor and sprites count from 1, so selection 3 is GetSprite(2).
  proc.Step(kPadTriangle, kPadTriangle, 0, 0);
  EXPECT_EQ(proc.GetSelection(), 0);  // no sprites: 1 becomes 0
  proc.Step(kPadSquare, kPadSquare, 0, 0);
  EXPECT_EQ(proc.GetSelection(), 0);
  for (int i = 0; i < 3; ++i) {
    proc.Step(0, 0, 0, 0);
    proc.Step(kPadConfirm, kPadConfirm, 0, 0);
  }
  ASSERT_EQ(proc.GetSpriteCount(), 3);
  // Each new sprite lies one deeper than the last, 90, 91 and 92; the later depth check uses these
  // values to tell which sprite survived.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(proc.GetSprite(i).depth, 90.0f + i);
  EXPECT_FLOAT_EQ(proc.GetSprite(0).x, 240.0f);
  proc.Step(kPadSquare, kPadSquare, 0, 0);  // below 0 wraps to the last
  EXPECT_EQ(proc.GetSelection(), 3);
  proc.Step(0, kPadCancel, 0, 0);  // ObjDel: the previous one is selected
  EXPECT_EQ(proc.GetSpriteCount(), 2);
  EXPECT_EQ(proc.GetSelection(), 2);
  proc.Step(kPadTriangle, kPadTriangle, 0, 0);  // 3 > 2 sprites: the cursor
  EXPECT_EQ(proc.GetSelection(), 0);
  proc.Step(kPadTriangle, kPadTriangle, 0, 0);
  proc.Step(0, kPadCancel, 0, 0);
  EXPECT_EQ(proc.GetSelection(), 0);  // deleting the first selects the cursor
  EXPECT_EQ(proc.GetSpriteCount(), 1);
  proc.Step(kPadTriangle, kPadTriangle, 0, 0);
  proc.Step(0, kPadR, 0, 0);
  // One step of R turns the sprite by one degree, given here in radians.
  EXPECT_NEAR(proc.GetSprite(0).rotation, 0.01745329f, 1e-7f);
  proc.Step(kPadSelect, kPadSelect, 0, 0);  // mode 1
  EXPECT_EQ(proc.GetMode(), 1);
  proc.Step(0, kPadHold, 0, 0);
  EXPECT_FLOAT_EQ(proc.GetSprite(0).depth, 91.0f + 1.0f);  // the survivor was the second, ZposUp
  // SELECT with DOWN hides the gauges; START toggles the HUD word.
  proc.Step(0, kPadSelect | kPadDown, 0, 0.5f);
  EXPECT_EQ(proc.GetGaugeMode(), 2);
  proc.SetHudMode(5);
  proc.Step(kPadStart, kPadStart, 0, 0);
  EXPECT_EQ(proc.GetHudMode(), 1);
  // The same pressed word twice running toggles twice: Step takes the word it is given as a new
  // press and does not compare it with the last one.
  proc.Step(kPadStart, kPadStart, 0, 0);
  EXPECT_EQ(proc.GetHudMode(), 2);
}

TEST_F(MainProc, InitStartsThePointsOnACircleOfSpeeds) {
  COMainProcImp proc;
  const CMTestPoint* p = proc.GetPoints();
  // The speeds go round a circle of radius 1: point 0 starts straight along y, and point 2 is a
  // quarter turn on, along x.
  EXPECT_FLOAT_EQ(p[0].vx, 0.0f);
  EXPECT_FLOAT_EQ(p[0].vy, 1.0f);
  EXPECT_NEAR(p[2].vx, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(p[5].x, 240.0f);
  EXPECT_FLOAT_EQ(proc.GetCursorY(), 136.0f);
  // The icon table is the texture-name list: 117 names from "IDtop" to "taisen03".
  ASSERT_EQ(GetTexNameCount(), 117);
  // The samples include both sides of a change of name, such as 29 and 30, where a missing or
  // extra entry would shift everything after it.
  struct Case {
    int32_t index;
    const char* name;
  } cases[] = {{0, "IDtop"},          {1, "ItemU01"},       {29, "ItemU29"},  {30, "ItemE01"},
               {76, "waku"},          {78, "gage01"},       {83, "gage07"},   {90, "pmenuwin5"},
               {100, "wmap_cursor2"}, {107, "wmap_point7"}, {113, "field05"}, {116, "taisen03"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(GetTexNameList()[c.index].name.get(), c.name) << c.index;
  }
}

}  // namespace
}  // namespace titletest
