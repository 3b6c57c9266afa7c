// The face viewer: the first character and the FILE row, the packs a record
// loads, the menu lock, the value steps and wraps of the rows, the light
// direction, the talk animation, and every row without a character.
#include "flow/CKFaceViewerProc.h"

#include <gtest/gtest.h>

#include <string>

#include "core/CMPadMng.h"
#include "core/Random.h"
#include "tests/flow/TitleFixture.h"

namespace titletest {
namespace {

// Pack loads, character creation and frame changes all write here, each entry ending in a blank,
// so one string comparison checks which calls came and in what order. It outlives a test, so SetUp
// clears it.
std::string g_log;
// Numbers handed out in place of the library's random source. Reading runs round after eight;
// SetUp rewinds the position but leaves the numbers, so a test that draws has to fill them first.
int32_t g_script[8] = {};
int g_scriptAt = 0;
int32_t Scripted() { return g_script[g_scriptAt++ % 8]; }

// Logs the three frame setters and stays silent on Update, so ordinary steps add nothing to the
// expected text.
class CharacterDouble final : public CKFaceCharacter {
 public:
  void Update() override {}
  void SetEyeFrame(int32_t f) override { g_log += "eye" + std::to_string(f) + " "; }
  void SetFaceFrame(int32_t f) override { g_log += "face" + std::to_string(f) + " "; }
  void SetMouthFrame(int32_t f) override { g_log += "mouth" + std::to_string(f) + " "; }
  VtgVector GetPosition() override { return {0, 0, 0, 1}; }
};

class FaceViewer : public TitleWorld {
 protected:
  void SetUp() override {
    TitleWorld::SetUp();
    g_log.clear();
    g_scriptAt = 0;
    // The links are global function pointers. Both must be in place before a viewer takes its
    // first steps, since the first character is loaded there.
    GetFaceViewerLinks().loadPack = [](const char* path) { g_log += std::string(path) + " "; };
    GetFaceViewerLinks().loadNpc = [](uint32_t kind) -> CKFaceCharacter* {
      g_log += "npc" + std::to_string(kind) + " ";
      return new CharacterDouble;
    };
  }
  // The links and the random source are global, so they are put back here; otherwise a later test
  // would still call this file's lambdas and script.
  void TearDown() override {
    GetFaceViewerLinks() = {};
    SetLibRandomSource(nullptr);
    TitleWorld::TearDown();
  }
  // Two empty steps take a new viewer to step 2, where the rows answer keys. A failed ASSERT
  // leaves just this helper, not the test that called it.
  static void Built(CKFaceViewerProcImp& v) {
    v.Step(0, 0);
    v.Step(0, 0);
    ASSERT_EQ(v.GetStep(), 2);
  }
};

TEST_F(FaceViewer, FirstCharacterIsSeiWhileFileShowsSinAndRecordsLoadTheirPacks) {
  CKFaceViewerProcImp v;
  Built(v);
  EXPECT_EQ(g_log, "mapdata/char/sei.lzs mapdata/char/sei_high.lzs npc135 ");
  EXPECT_EQ(v.GetIndex(), 0);
  EXPECT_STREQ(CKFaceViewerProcImp::kRecordTable[v.GetIndex()].high, "sin_high.lzs");
  struct Case {
    // Rows run in order on one viewer: right goes from 0 to 19, on to 22, and from there wraps to
    // 0. That last row loads the sin packs although the viewer started on index 0 with sei's.
    // Indices 19 and 22 load a high pack alone.
    int32_t index;
    const char* log;
    float height;
  } cases[] = {
      {19, "mapdata/char/gik_high.lzs npc143 ", 11.5f},
      {22, "mapdata/char/end_high.lzs npc1073741954 ", 14.5f},
      {0, "mapdata/char/sin.lzs mapdata/char/sin_high.lzs npc124 ", 15.5f},
  };
  for (const Case& c : cases) {
    while (v.GetIndex() != c.index) v.Step(0, kPadRight);
    // Cleared after the walk, so the log holds what confirm loads and nothing from the moves.
    g_log.clear();
    v.Step(kPadConfirm, 0);
    EXPECT_EQ(g_log, c.log);
    EXPECT_FLOAT_EQ(v.GetHeight(), c.height);
  }
  v.Step(0, kPadLeft);
  EXPECT_EQ(v.GetIndex(), 22);
}

TEST_F(FaceViewer, MenuLockAndRowSteps) {
  CKFaceViewerProcImp v;
  Built(v);
  // Up from row 0 lands on row 10, which makes eleven rows with wrapping at both ends.
  v.Step(0, kPadUp);
  EXPECT_EQ(v.GetRow(), 10);
  v.Step(0, kPadDown);
  EXPECT_EQ(v.GetRow(), 0);
  v.SetRow(6);
  v.Step(kPadConfirm, 0);  // the camera row locks the menu
  ASSERT_TRUE(v.GetMenuLock());
  v.Step(0, kPadDown);
  v.Step(0, kPadUp);
  EXPECT_EQ(v.GetRow(), 6);
  v.Step(kPadConfirm, 0);
  EXPECT_FALSE(v.GetMenuLock());
  // Talk: right from 190 wraps to 100, left from 100 reaches 200.
  v.SetRow(3);
  v.SetTalkBase(190);
  v.Step(0, kPadRight);
  // The two directions have different ends: going right, 190 is followed by 100, while going left
  // 200 can be reached.
  EXPECT_EQ(v.GetTalkBase(), 100);
  v.Step(0, kPadLeft);
  EXPECT_EQ(v.GetTalkBase(), 200);
  // Camera distance never below 15.
  for (int i = 0; i < 3; ++i) v.Step(0, kPadL);
  EXPECT_FLOAT_EQ(v.GetDistance(), 15.0f);
  // Field of view 0.2..1.0.
  v.SetRow(4);
  v.Step(0, kPadRight);
  EXPECT_FLOAT_EQ(v.GetFov(), 1.0f);
  for (int i = 0; i < 12; ++i) v.Step(0, kPadLeft);
  // Compared with a tolerance because repeated subtraction gathers rounding error on the way down.
  EXPECT_NEAR(v.GetFov(), 0.2f, 1e-6f);
  // Power and ambient wrap at 0 and 1.0.
  v.SetRow(8);
  for (int i = 0; i < 3; ++i) v.Step(0, kPadRight);
  EXPECT_NEAR(v.GetPower(), 0.0f, 1e-5f);
  v.Step(0, kPadLeft);
  EXPECT_FLOAT_EQ(v.GetPower(), 1.0f);
  v.SetRow(9);
  // The count bounds the loop, so an ambient level that misses exactly 1.0 fails the test instead
  // of hanging it.
  int steps = 0;
  while (v.GetAmbientLevel() != 1.0f && steps < 10) v.Step(0, kPadLeft), ++steps;
  EXPECT_LE(steps, 5);  // 0.4 down past 0 becomes 1.0
  EXPECT_FLOAT_EQ(v.GetAmbientLevel(), 1.0f);
  // Tilt within -90..90 while editing the light.
  v.SetRow(7);
  v.Step(kPadConfirm, 0);
  for (int i = 0; i < 100; ++i) v.Step(0, kPadUp);
  EXPECT_EQ(v.GetTilt(), 90);
  // Square reverses the vertical keys: the same up that had stopped at 90 now gives 89.
  v.Step(kPadSquare, 0);  // "Design": up subtracts
  v.Step(0, kPadUp);
  EXPECT_EQ(v.GetTilt(), 89);
}

// With the first angle 0 and the second 90 the light points along -x. With 45 and 0 it splits
// evenly between y and z, each cos 45 = 0.7071 in size; the sign of y is left open.
TEST_F(FaceViewer, LightDirections) {
  const VtgVector a = FaceViewerLightDirection(0, 90);
  EXPECT_NEAR(a.x, -1.0f, 1e-4f);
  EXPECT_NEAR(a.y, 0.0f, 1e-4f);
  EXPECT_NEAR(a.z, 0.0f, 1e-4f);
  const VtgVector b = FaceViewerLightDirection(45, 0);
  EXPECT_NEAR(b.x, 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(b.y), 0.70710678f, 1e-4f);
  EXPECT_NEAR(b.z, -0.70710678f, 1e-4f);
}

TEST_F(FaceViewer, TalkHoldsTwoOrThreeStepsAndPicksBasePlusZeroToThree) {
  SetLibRandomSource(Scripted);
  // Each call draws twice: hold = 2 + draw % 2, then mouth = base + draw % 4. So 1 and 7 give hold
  // 3 and frame 103 on base 100, and 0 and 2 give hold 2 and frame 102. The four numbers stand
  // twice to fill the ring of eight.
  const int32_t script[8] = {1, 7, 0, 2, 1, 7, 0, 2};
  std::copy(script, script + 8, g_script);
  CKFaceViewerProcImp v;
  Built(v);
  g_log.clear();
  v.NextMouthFrame();
  EXPECT_EQ(v.GetTalkHold(), 3);
  EXPECT_EQ(g_log, "mouth103 ");
  g_log.clear();
  v.NextMouthFrame();
  EXPECT_EQ(v.GetTalkHold(), 2);
  EXPECT_EQ(g_log, "mouth102 ");
}

TEST_F(FaceViewer, EveryRowRunsWithoutACharacter) {
  // Empty links mean no packs and no character, so each row has to cope with a null character.
  GetFaceViewerLinks() = {};
  CKFaceViewerProcImp v;
  Built(v);
  ASSERT_EQ(v.GetCharacter(), nullptr);
  for (int32_t row = 0; row < CKFaceViewerProcImp::kRows; ++row)
    for (uint16_t keys : {kPadLeft, kPadRight, kPadConfirm, kPadCancel, kPadUp}) {
      // The row is set again before each key because a key such as up can move it.
      v.SetRow(row);
      v.Step(keys, keys);
    }
  EXPECT_EQ(v.GetCharacter(), nullptr);
}

}  // namespace
}  // namespace titletest
