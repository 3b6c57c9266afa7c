// The world's event commands over the camera manager, the recording effect
// manager, sound manager, field and facilities: one table per command group,
// the lines run as one entry, then what they left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "EventFakes.h"
#include "core/CMSystemConfig.h"
#include "tests/common/FacilityScreenDouble.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/common/RecordingEffects.h"
#include "field/CMCameraMngImp.h"
#include "flow/CMEventMngImp.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventTask.h"
#include "graphics/CMLoadMng.h"
#include "iface/CMFacilityScreen.h"
#include "rules/CMSaveBlock.h"
#include "ui/CMFader.h"
#include "ui/CMWindowNaviMap.h"

namespace {

// A field that keeps its walls (flag word, point, normal) and logs the rest.
class WallField final : public COFieldProcDouble {
 public:
  // The script sees a wall only through the address of its flag word. Bit 0 means that the wall
  // stands.
  struct Wall {
    uint32_t flags;
    VtgVector point, normal;
  };
  bool IsSettled() override { return true; }
  bool HasActiveEnemies() override { return false; }
  int32_t CountAlertedEnemies() override { return 0; }
  CTObj* FindObjectByKind(uint32_t) override { return nullptr; }
  CMWindow* GetNaviMapWindow() override { return naviMap; }
  void SetPictureChain(CMPictureLink*) override { log->Add("field.SetPictureChain()"); }
  void SetSecondProjectionScale(float s) override { log->Add("field.SetSecondProjectionScale(%g)", s); }
  void SetMainProjectionScale(float s) override { log->Add("field.SetMainProjectionScale(%g)", s); }
  void SelectLightA(int32_t i) override { log->Add("field.SelectLightA(%d)", i); }
  void SetLightColorA(int32_t i, const VtgVector& c) override {
    log->Add("field.SetLightColorA(%d,%g,%g,%g,%g)", i, c.x, c.y, c.z, c.w);
  }
  void SetActiveLightColorA(const VtgVector& c) override {
    log->Add("field.SetActiveLightColorA(%g,%g,%g,%g)", c.x, c.y, c.z, c.w);
  }
  void SelectLightB(int32_t i) override { log->Add("field.SelectLightB(%d)", i); }
  void SetLightColor2B(int32_t i, const VtgVector& c) override {
    log->Add("field.SetLightColor2B(%d,%g,%g,%g,%g)", i, c.x, c.y, c.z, c.w);
  }
  uint32_t* CreateWall(const VtgVector& point, const VtgVector& normal, int32_t kind) override {
    EXPECT_EQ(kind, 0);
    walls.push_back({1u, point, normal});
    // This address is kept by the scene set. Growing past the 64 reserved walls would move the
    // storage and leave each kept pointer dangling.
    return &walls.back().flags;
  }
  Wall& At(uint32_t* flags) {
    for (Wall& w : walls)
      if (&w.flags == flags) return w;
    // The failure is recorded without leaving the function, so a wall must still be returned. The
    // first one serves, which needs a list that is not empty.
    ADD_FAILURE() << "not a wall of this field";
    return walls.front();
  }
  // Stable addresses: reserved once.
  WallField() { walls.reserve(64); }
  std::vector<Wall> walls;
  // While this is null, the navigation map commands report that there is no map window.
  CMWindow* naviMap = nullptr;
  // Must be set before a logging call, as it is used unchecked.
  CMCallLog* log = nullptr;
};

// Logs just the mode and the maximum, the two calls by which the tests recognise dimming and
// undimming. The other calls do nothing, so they cannot disturb a comparison of the whole log.
class RecordingFader final : public CMFader {
 public:
  void Reset() override {}
  void SetMode(uint32_t mode) override { log->Add("fader.SetMode(%u)", mode); }
  uint32_t GetState() override { return 0; }
  void SetPause(uint8_t) override {}
  void Update() override {}
  void Draw(VtgPacket*) override {}
  void SetMaximum(int32_t v) override { log->Add("fader.SetMaximum(%d)", v); }
  void SetColor(uint32_t) override {}
  void FadeInFromBlack() override {}
  void FadeOutToBlack() override {}
  void HoldBlack() override {}
  void FadeInFromWhite() override {}
  void FadeOutToWhite() override {}
  void HoldWhite() override {}
  CMCallLog* log = nullptr;
};

// The facility screens a test opens: each closes when the test says so.
struct Opened {
  int32_t type, region;
  CMShop3Options options;
};
// The script creates and deletes the screens through a plain function, so tests watch and steer
// them through these globals instead of holding a screen.
std::vector<Opened> g_opened;
int32_t g_chosen = -1;
bool g_closed = false;
// SetUp does not reset this count, so a screen leaked by one test would still show in a later one.
int32_t g_alive = 0;

class TestFacility final : public CMFacilityScreenDouble {
 public:
  TestFacility() { ++g_alive; }
  ~TestFacility() override { --g_alive; }
  void Draw(VtgPacket*) override {}
  // 0 keeps the screen open and 2 reports it closed.
  int32_t Update() override { return g_closed ? 2 : 0; }
  int32_t GetChosenEntry() override { return g_chosen; }
};

CMFacilityScreen* MakeTestFacility(int32_t type, int32_t region, const CMShop3Options* options) {
  // The options are copied because the caller's object may be gone when the test looks. A null
  // pointer leaves default options.
  g_opened.push_back({type, region, options ? *options : CMShop3Options{}});
  return new TestFacility;
}

// A package task the test finishes.
class HeldTask final : public CMLoadTaskImp {
 public:
  // The script's wait sees this answer, so a test decides in which step the load ends.
  uint8_t IsDone() override { return done; }
  uint8_t done = 0;
};

class EventWorldCommands : public EventWorld {
 protected:
  void SetUp() override {
    EventWorld::SetUp();
    cameras = CreateCameraMng();
    effects = CreateRecordingEffects();
    effects->log = &log;
    sound->log = &log;
    wallField.log = &log;
    fader.log = &log;
    game.field = &wallField;
    game.fader = &fader;
    // The commands find the field through the game record: clearing game.field alone is enough to
    // make them report no field.
    SetFieldProc(&wallField);
    g_opened.clear();
    g_chosen = -1;
    g_closed = false;
    BindFacilityFactory(MakeTestFacility);
  }
  void TearDown() override {
    // The manager goes first, since deleting its scene set still writes to the wall flags and
    // closing a facility still uses the fader.
    CMEventMng::Destroy();
    SetFieldProc(nullptr);
    BindFacilityFactory(nullptr);
    // A test may have destroyed a service itself. It then sets the pointer to null so that this
    // does not happen twice.
    if (effects) DestroyRecordingEffects();
    if (cameras) DestroyCameraMng();
    EventWorld::TearDown();
  }
  // The lines as entry 1 over a new manager with a scene set; one update.
  CMEventScript* Run(const std::string& lines, bool sceneSet = true) {
    // The lines stand under label 1, with an empty label 2 after them. Each call replaces the
    // manager, so a script or scene set pointer from an earlier run is stale.
    Make("6 1 1\n10\n@1\n" + lines + "\n10\n@2\n10\n");
    if (sceneSet) Script()->CreateSceneSet();
    // Cleared after the set-up, so the log holds only what the lines and later steps call.
    log.Clear();
    RunFirstFrame();
    return Script();
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) GetEventMng()->Update();
  }
  CMEventSceneSet* Set() { return Script()->GetSceneSet(); }
  // Looks without emptying the log, so several checks can share one run.
  bool Has(const char* call) { return log.Text().find(call) != std::string::npos; }

  CMCameraMngImp* cameras = nullptr;
  RecordingEffectMng* effects = nullptr;
  WallField wallField;
  RecordingFader fader;
};

// Compares x, y and z with an absolute tolerance and ignores w.
bool Near(const VtgVector& a, float x, float y, float z) {
  return std::fabs(a.x - x) < 1e-5f && std::fabs(a.y - y) < 1e-5f && std::fabs(a.z - z) < 1e-5f;
}

// ---- camera ----

TEST_F(EventWorldCommands, CameraPathMovesTakeHalfTheirFramesAndDollyFollowsTheLineOfSight) {
  // 30 frames are 15 steps; the first runs in the command's own update.
  Run("33 1 0 0 0\n34 1 30 0 0 30");
  // The run made step 1, so this brings the move to step 14, one short of the end.
  Step(13);
  EXPECT_FALSE(Near(cameras->fixedCameras[1].lookAt, 30, 0, 0));
  Step(1);
  EXPECT_TRUE(Near(cameras->fixedCameras[1].lookAt, 30, 0, 0));
  // A duration of 1 is no frame at all.
  Run("33 2 0 0 0\n34 2 -8 4 2 1");
  // 1 halves to 0 in whole numbers, so the point is there after the run's single update.
  EXPECT_TRUE(Near(cameras->fixedCameras[2].lookAt, -8, 4, 2));
  // Eye 10 behind the look-at point; -4 brings both 4 closer along the look.
  Run("33 0 0 0 0\n37 0 0 0 10\n36 0 -4 2");
  Step(2);
  // Eye and look-at point keep their distance of 10: the eye goes from 10 to 6 and the point from
  // 0 to -4.
  EXPECT_TRUE(Near(cameras->fixedCameras[0].lookAt, 0, 0, -4));
  EXPECT_TRUE(Near(cameras->fixedCameras[0].eye, 0, 0, 6));
  // The eye follows a character slot at the offset.
  Run("41 3 2 1 2 3");
  // The camera is tied to the slot, not to an actor; the slot is empty in this run.
  EXPECT_EQ(Set()->cameras[3].Eye().GetFollowObject(), &Set()->characters[2]);
  EXPECT_TRUE(Near(Set()->cameras[3].Eye().GetFollowOffset(), 1, 2, 3));
}

TEST_F(EventWorldCommands, CameraManagerCommandsSetTheCurrentCameraAndTheKeyCamera) {
  CTCameraImp* current = static_cast<CTCameraImp*>(cameras->GetCamera());
  // Cleared so that the 1 expected below has to come from the command. An angle of 90 is stored as
  // 1, neither as degrees nor as radians.
  current->maxRise = 0.0f;
  Run("54 90\n52 40\n53 70");
  EXPECT_FLOAT_EQ(current->maxRise, 1.0f);
  EXPECT_FLOAT_EQ(current->distanceA, 40.0f);
  EXPECT_FLOAT_EQ(current->distanceB, 70.0f);

  Run("56");
  EXPECT_EQ(log.Text(), "fader.SetMaximum(128) fader.SetMode(3) field.SetSecondProjectionScale(1)");
  EXPECT_EQ(cameras->mode, 4);
  EXPECT_EQ(cameras->useKeyCamera, 1);

  // The end releases every character slot, the unused ones too.
  CTValObjStandIn a{"a"}, b{"b"};
  // Made by hand instead of through Run, because the actors must be in their slots before the
  // first frame.
  Make("6 1 1\n10\n@1\n57\n10\n");
  Script()->CreateSceneSet();
  Set()->characters[0].BindActor(30, &a);
  Set()->characters[7].BindActor(31, &b);
  log.Clear();
  RunFirstFrame();
  for (const CTEventCharacter& c : Set()->characters) EXPECT_EQ(c.GetActor(), nullptr);
  EXPECT_NE(log.Text().find("fader.SetMode(4) fader.SetMaximum(255)"), std::string::npos) << log.Text();
  EXPECT_EQ(cameras->mode, 1);
  EXPECT_EQ(cameras->useKeyCamera, 0);

  // 43 puts the active camera on the player and has it take that at once.
  player->position = {5.0f, 6.0f, 7.0f, 1.0f};
  Run("43");
  auto* active = static_cast<CTCameraImp*>(cameras->GetActiveCamera());
  EXPECT_TRUE(Near(active->eye, 5, 6, 7));
  EXPECT_EQ(active->snapRequest, 1);
}

// ---- sound, effects, field ----

TEST_F(EventWorldCommands, SoundGroupsAndVoiceLinesFollowTheScriptsFields) {
  CMEventScript* s = Run("191 2 500");
  EXPECT_EQ(s->seGroups[2], 500);
  EXPECT_EQ(sound->seGroupLog, std::vector<int32_t>{500});
  Make("6 1 1\n10\n@1\n191 2 500\n192 2\n192 2\n10\n");
  RunFirstFrame();
  EXPECT_EQ(Script()->seGroups[2], CMEventScript::kNoSeGroup);
  EXPECT_EQ(sound->seGroupLog, (std::vector<int32_t>{500, 500, -500}));

  sound->streamReady = true;
  s = Run("201 12\n204 5\n203");
  EXPECT_EQ(s->voiceBank, 12);
  // Enough steps for both lines to pass through preload, ready and play.
  Step(8);
  const std::string calls = log.Text();
  EXPECT_NE(calls.find("UnloadEventBank() LoadEventBank(12)"), std::string::npos) << calls;
  const size_t five = calls.find("PlayEventVoice(5)");
  const size_t six = calls.find("PlayEventVoice(6)");
  ASSERT_NE(five, std::string::npos) << calls;
  ASSERT_NE(six, std::string::npos) << calls;
  EXPECT_LT(five, six);
  // The counter names the line to play next: 204 sets it to 5, and the two lines move it to 7.
  EXPECT_EQ(s->voiceLine, 7);
  s = Run("202");
  EXPECT_EQ(s->voiceBank, CMEventScript::kNoVoiceBank);
  // 193 mutes the sound effects, or gives them the configured volume back.
  Run("193 0\n193 1");
  char volume[64];
  // The configured volume is not fixed, so the expected text is built with the same number format
  // as the log.
  std::snprintf(volume, sizeof volume, "SetSeVolumeSetting(0) SetSeVolumeSetting(%g)", GetSystemConfig()->GetSeVol());
  EXPECT_EQ(log.Text(), volume);
}

TEST_F(EventWorldCommands, WallsFaceTheirAngleAndTheSameSlotReplacesItsWall) {
  Run("253 0 1 2 3 0 1\n253 1 0 0 0 90 0");
  uint32_t* first = Set()->walls[0];
  ASSERT_NE(first, nullptr);
  // The normal turns with the angle: 0 gives -x, 90 gives -z and 180 gives +x.
  EXPECT_TRUE(Near(wallField.At(first).normal, -1, 0, 0));
  EXPECT_TRUE(Near(wallField.At(first).point, 1, 2, 3));
  EXPECT_EQ(*first, 1u);
  EXPECT_TRUE(Near(wallField.At(Set()->walls[1]).normal, 0, 0, -1));
  // A last argument of 0 adds this bit to the standing wall; 1 leaves the word at 1.
  EXPECT_EQ(*Set()->walls[1], 1u | 0x20000000u);

  Make("6 1 1\n10\n@1\n253 4 0 0 0 0 1\n253 4 0 0 0 180 1\n10\n@2\n254 4\n10\n");
  Script()->CreateSceneSet();
  RunFirstFrame();
  // The two walls of the first run are still in the field, so slot 4's pair has indices 2 and 3.
  ASSERT_EQ(wallField.walls.size(), 4u);
  EXPECT_EQ(wallField.walls[2].flags & 1u, 0u) << "the first wall of slot 4 is dropped";
  EXPECT_EQ(Set()->walls[4], &wallField.walls[3].flags);
  EXPECT_TRUE(Near(wallField.walls[3].normal, 1, 0, 0));
  // Only chooses the label. The update after it runs 254, which must clear both the wall's bit and
  // the set's pointer.
  static_cast<CMEventMngImp*>(GetEventMng())->JumpToLabel(2);
  GetEventMng()->Update();
  EXPECT_EQ(wallField.walls[3].flags & 1u, 0u);
  EXPECT_EQ(Set()->walls[4], nullptr);
}

TEST_F(EventWorldCommands, AFenceIsTheSquareOverItsCornersFacingOutwards) {
  Run("255 0 0 0 2 0 2");
  ASSERT_EQ(wallField.walls.size(), 4u);
  const float corners[4][3] = {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}};
  // The normals are not unit vectors. Each is as long as the side and runs from its wall to the
  // opposite one: the wall at x 0 has (2,0,0) and the wall at x 2 has (-2,0,0).
  const float normals[4][3] = {{2, 0, 0}, {0, 0, -2}, {-2, 0, 0}, {0, 0, 2}};
  for (int i = 0; i < 4; ++i) {
    const WallField::Wall& w = wallField.walls[static_cast<size_t>(i)];
    EXPECT_TRUE(Near(w.point, corners[i][0], corners[i][1], corners[i][2])) << i;
    EXPECT_TRUE(Near(w.normal, normals[i][0], normals[i][1], normals[i][2])) << i;
    EXPECT_EQ(w.flags, 1u) << i;
    EXPECT_EQ(Set()->fences[i], &w.flags) << i;
  }
  // A second fence leaves the first standing; 256 drops the second.
  Make("6 1 1\n10\n@1\n255 0 0 0 2 0 2\n255 5 0 5 6 0 6\n256\n10\n");
  Script()->CreateSceneSet();
  // Starts the indices at 0 again. Clearing a vector keeps its reserved storage, so new walls
  // still have stable addresses.
  wallField.walls.clear();
  RunFirstFrame();
  ASSERT_EQ(wallField.walls.size(), 8u);
  // The second fence takes over the set's four pointers, so 256 reaches walls 4 to 7 and leaves 0
  // to 3 standing.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(wallField.walls[i].flags & 1u, i < 4 ? 1u : 0u) << i;
}

TEST_F(EventWorldCommands, LightsMapFlagsAndMapPointsTakeWhatTheScriptGives) {
  Run("83 0.5 0.25 1 0.75\n172 1 2 3 4\n169 3");
  // The colour commands write the colour first and then select light 1, while 169 only selects.
  EXPECT_EQ(log.Text(),
            "field.SetLightColor2B(1,0.5,0.25,1,0.75) field.SelectLightB(1) "
            "field.SetActiveLightColorA(1,2,3,4) field.SelectLightA(1) field.SelectLightA(3)");
  game.mapData.flags = 1u << 7;
  Run("238 1\n239 5\n241 1\n242 1\n242 0");
  // Bit 7 was set beforehand and must survive. The flag of 242 is switched on and off again and
  // leaves no trace.
  EXPECT_EQ(game.mapData.flags, 1u << 7 | 1u << 0 | 1u << 4 | 1u << 8);

  // The save block's map points: 0 becomes known with 1, 3 keeps its value.
  BindEventFlags(SaveBlockEventFlags());
  CreateSaveBlock();
  SetMapPointState(1, 0);
  SetMapPointState(2, 3);
  Run("270 2\n270 3\n271 5 7\n243 40 1\n243 41 1\n243 41 0");
  // 270 counts points from 1, so 2 and 3 mean points 1 and 2. It adds 0x80 and raises a state of 0
  // to 1: 0 becomes 0x81 and 3 becomes 0x83. 271 takes its index as it stands.
  EXPECT_EQ(GetMapPointState(1), 0x81);
  EXPECT_EQ(GetMapPointState(2), 0x83);
  EXPECT_EQ(GetMapPointValue(5), 7);
  EXPECT_TRUE(IsEventFlagSet(40));
  EXPECT_FALSE(IsEventFlagSet(41));
  // The fixture's own flags are bound again afterwards, so that later flag access does not go to
  // the freed block.
  FreeSaveBlock();
  BindEventFlags(&flags);
}

TEST_F(EventWorldCommands, PackageLoadsBlockUntilTheirTaskIsDoneThenRefreshThePictures) {
  // The task has to be in slot 3 before the command runs, so the script is made without Run.
  Make("6 1 1\n10\n@1\n181 3 0\n%n5 = 1\n10\n");
  auto* task = new HeldTask;
  Script()->packageTasks[3] = task;  // the script owns it
  log.Clear();
  RunFirstFrame();
  EXPECT_EQ(task->GetLoadTextures(), 0);
  Step(2);
  EXPECT_EQ(N(5), 0);
  EXPECT_FALSE(Has("field.SetPictureChain()"));
  task->done = 1;
  // The step that finds the task done links the pictures; the next line of the script runs one
  // step later.
  Step(1);
  EXPECT_TRUE(Has("field.SetPictureChain()"));
  Step(1);
  EXPECT_EQ(N(5), 1);
  // 180 deletes the task and links the pictures again.
  log.Clear();
  Run("180 3");
  EXPECT_EQ(Script()->packageTasks[3], nullptr);
  EXPECT_TRUE(Has("field.SetPictureChain()"));
}

TEST_F(EventWorldCommands, EffectsAndTheSceneryEffectAnswerOnlyWhereTheyExist) {
  Run("231 4 25 1 2 3\n233 4 0.5\n236 4");
  EXPECT_NE(log.Text().find("CreateEffect(151,0) SetBendAmount(0.5) StopEffect()"), std::string::npos) << log.Text();
  // 215 takes its value from n10, which is why the 30 comes back in SetRecord.
  Run("%n10 = 30\n215\n237\n248\n30 1 0.5 2");
  EXPECT_EQ(log.Text(), "SetRecord(3,30,1) CreateKind291() StopSpellEffects() SetFieldMode(1,0.5,2)");

  // Without kind 71 they do nothing.
  ::testing::internal::CaptureStderr();
  Run("218\n221 0\n230 1");
  // Matched as a whole: one message for each opcode and nothing else.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "event: opcode 218 ignored: no scenery effect\nevent: opcode 221 ignored: no scenery effect\n"
            "event: opcode 230 ignored: no scenery effect\n");
  RecordingScenery scenery;
  effects->scenery = &scenery;
  Run("219\n221 0\n222 -7\n224 0\n226\n230 1");
  EXPECT_EQ(scenery.mode, 2);
  EXPECT_EQ(scenery.flag, 1);
  EXPECT_EQ(scenery.word, -7);
  EXPECT_TRUE(scenery.part2Only);
  EXPECT_EQ(scenery.palette[255], 255u);
  // This run ends with 230 1 and leaves 10; the next ends with 230 0 and leaves 13.
  EXPECT_EQ(scenery.secondMode, 10);
  EXPECT_EQ(scenery.counter, 0);
  Run("225 1\n230 1\n230 0");
  EXPECT_EQ(scenery.mode, 5);
  EXPECT_EQ(scenery.overlaysMade, 1);
  EXPECT_EQ(scenery.secondMode, 13);
  // The effect manager outlives the local scenery, so the pointer is taken back.
  effects->scenery = nullptr;
}

TEST_F(EventWorldCommands, NavigationMapTakesAnglesMarkersAndVisibility) {
  CMWindowNaviMap map;
  wallField.naviMap = &map;
  Run("264 90\n265 -180\n266 1 2 3 4\n267 -5 6");
  EXPECT_FLOAT_EQ(map.GetAngles()[0], 3.14159265f / 2.0f);
  // Angles become radians without wrapping: -180 stays negative.
  EXPECT_FLOAT_EQ(map.GetAngles()[1], -3.14159265f);
  EXPECT_EQ((std::vector<int16_t>(map.GetMarker(), map.GetMarker() + 4)), (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(map.GetValues()[0], -5);
  EXPECT_TRUE(map.IsMarkerShown());
  Run("268 1.5 2 3 4");
  EXPECT_FLOAT_EQ(map.GetFloatMarker()[0], 1.5f);
  // 269 hides it, and shows it again only while option A is on.
  CMSystemConfig* config = GetSystemConfig();
  // The configuration is shared beyond this test, so the option is put back at the end.
  const bool optionA = config->GetOptionA();
  // Shown first, so that hiding it is a real change.
  map.SetVisible(true);
  Run("269 0");
  EXPECT_FALSE(map.IsVisible());
  config->SetOptionA(0);
  Run("269 1");
  EXPECT_FALSE(map.IsVisible());
  config->SetOptionA(1);
  Run("269 1");
  EXPECT_TRUE(map.IsVisible());
  config->SetOptionA(optionA ? 1 : 0);
  // The map is a local and the field a member that outlives it.
  wallField.naviMap = nullptr;
}

TEST_F(EventWorldCommands, TheEventWordTheDroppedExitAndTheCameraTargetReachTheField) {
  // Uses the world's recording field instead of the wall field, because that one keeps the result.
  game.field = &field;
  Run("103 -5\n277");
  EXPECT_EQ(game.mapData.eventWord, -5);
  EXPECT_EQ(field.result, 0);
  // 75: the slot's actor looks at the active camera's look-at point plus the offset.
  CTValObjStandIn npc{"npc"};
  cameras->GetActiveCamera()->SetLookAt({10.0f, 20.0f, 30.0f, 1.0f});
  Make("6 1 1\n10\n@1\n75 2 1 -2 3\n10\n");
  Script()->CreateSceneSet();
  Set()->characters[2].BindActor(30, &npc);
  RunFirstFrame();
  ASSERT_NE(npc.target, nullptr);
  // Point plus offset: 10 + 1, 20 - 2 and 30 + 3.
  EXPECT_TRUE(Near(*npc.target, 11, 18, 33));
}

// ---- facilities ----

TEST_F(EventWorldCommands, FacilitiesOpenByTypeAndTownAndHoldTheScriptUntilClosed) {
  // 90 names the type itself, while 91 opens type 5 and its number picks the menu: 1 and 2 switch
  // on entries 0 to 3, and 7 switches on none. The region equals the town in these rows except the
  // one with town 6, which gives 0.
  struct Case {
    const char* line;
    int16_t town;
    int32_t type, region;
    std::vector<int> entries;  // the menu's, for type 5
  };
  const Case cases[] = {
      {"90 5", 2, 5, 2, {0, 1, 3, 4, 5}},
      {"91 1", 4, 5, 4, {0, 1, 2, 3}},
      {"91 2", 5, 5, 5, {0, 1, 2, 3}},
      {"91 7", 1, 5, 1, {}},
      {"90 6", 6, 6, 0, {}},
      {"90 1", 3, 1, 3, {}},
  };
  for (const Case& c : cases) {
    game.mapData.location.townIndex = c.town;
    g_opened.clear();
    g_closed = false;
    // The assignment after the command shows whether the script is held: n5 stays 0 while the
    // screen is open.
    Run(std::string(c.line) + "\n%n5 = 9");
    ASSERT_EQ(g_opened.size(), 1u) << c.line;
    EXPECT_EQ(g_opened[0].type, c.type) << c.line;
    EXPECT_EQ(g_opened[0].region, c.region) << c.line;
    std::vector<int> on;
    for (int i = 0; i < 6; ++i)
      if (g_opened[0].options.GetSwitch(i)) on.push_back(i);
    EXPECT_EQ(on, c.entries) << c.line;
    EXPECT_TRUE(Has("fader.SetMaximum(128) fader.SetMode(3)")) << c.line;
    Step(2);
    EXPECT_EQ(N(5), 0) << c.line << ": still open";
    g_closed = true;
    log.Clear();
    // One update is enough to delete the screen, undim the picture and run the script's next line.
    Step(1);
    EXPECT_EQ(g_alive, 0) << c.line;
    EXPECT_TRUE(Has("fader.SetMode(4) fader.SetMaximum(255)")) << c.line;
    EXPECT_EQ(N(5), 9) << c.line;
  }
}

TEST_F(EventWorldCommands, TheChosenMenuEntryAnswersInNZeroAndStopsTheSoundEffects) {
  Run("91 3");
  EXPECT_FALSE(Has("StopAllSe()"));
  g_chosen = 3;
  g_closed = true;
  Step(1);
  // The script gets the entry plus one, so entry 3 answers 4.
  EXPECT_EQ(N(0), 4);
  EXPECT_TRUE(Has("StopAllSe()"));

  // Another type opens nothing and does not hold the script.
  g_opened.clear();
  Run("90 9\n%n5 = 2");
  EXPECT_TRUE(g_opened.empty());
  Step(1);
  EXPECT_EQ(N(5), 2);

  // A new entry while a shop is open deletes it and undims.
  g_closed = false;
  Run("90 2");
  EXPECT_EQ(g_alive, 1);
  // The screen of type 2 sits in slot 1, one below its type.
  EXPECT_NE(Script()->facilityScreens[1], nullptr);
  log.Clear();
  // Nobody closes the shop here, so starting over must lift the dimming itself, or the picture
  // would stay at 128.
  GetEventMng()->StartScenario(0);
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(Script()->facilityScreens[1], nullptr);
  EXPECT_TRUE(Has("fader.SetMode(4) fader.SetMaximum(255)"));
}

// ---- bad indices and missing services ----

TEST_F(EventWorldCommands, BadIndicesAndMissingServicesAreIgnoredOncePerOpcode) {
  // Names the service a row removes before its run; kNone leaves them in place, so the index or
  // the absent map window is what gets refused.
  enum Missing { kNone, kCameras, kEffects, kField, kSound };
  struct Bad {
    const char* line;
    const char* reason;
    Missing missing;
  };
  const Bad rows[] = {
      {"34 4 1 2 3 30", "camera path out of range", kNone},
      {"41 0 8 1 2 3", "character slot out of range", kNone},
      {"231 -1 3 0 0 0", "effect holder out of range", kNone},
      {"231 16 3 0 0 0", "effect holder out of range", kNone},
      {"253 8 0 0 0 0 0", "wall slot out of range", kNone},
      {"191 4 500", "SE-group slot out of range", kNone},
      {"179 8 \"pack\"", "package slot out of range", kNone},
      {"34 0 1 2 3 30", "no camera manager", kCameras},
      {"32 4", "no camera manager", kCameras},
      {"231 0 3 0 0 0", "no effect manager", kEffects},
      {"253 0 0 0 0 0 0", "no field", kField},
      {"82 1 1 1", "no field", kField},
      {"264 90", "no navigation map window", kNone},
      {"191 0 500", "no sound manager", kSound},
  };
  for (const Bad& row : rows) {
    // Each row gets a fresh world, since the row before may have destroyed a service. The regular
    // tear-down closes the last one.
    TearDown();
    SetUp();
    if (row.missing == kCameras) {
      DestroyCameraMng();
      // Set to null so that the tear-down does not destroy it a second time.
      cameras = nullptr;
    } else if (row.missing == kEffects) {
      DestroyRecordingEffects();
      effects = nullptr;
    } else if (row.missing == kField) {
      game.field = nullptr;
    } else if (row.missing == kSound) {
      DestroySoundMng();
      sound = nullptr;
    }
    // Three identical lines must give one message, which shows that an opcode complains once and
    // not at each use.
    const std::string three = std::string(row.line) + "\n" + row.line + "\n" + row.line;
    // Taken before the run, so that the check below can tell that a refused command left the mode
    // alone.
    const int32_t mode = cameras ? cameras->mode : 0;
    ::testing::internal::CaptureStderr();
    Run(three);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The opcode is the text up to the first blank: "34 4 1 2 3 30" gives "34".
    const std::string op = std::string(row.line).substr(0, std::string(row.line).find(' '));
    EXPECT_EQ(err, "event: opcode " + op + " ignored: " + row.reason + "\n") << row.line;
    // From here on each check looks for side effects: a refused command must not leave a wall,
    // group, task, camera move or effect behind.
    EXPECT_TRUE(wallField.walls.empty()) << row.line;
    for (int32_t g : Script()->seGroups) EXPECT_EQ(g, CMEventScript::kNoSeGroup) << row.line;
    for (CMLoadTaskImp* t : Script()->packageTasks) EXPECT_EQ(t, nullptr) << row.line;
    if (cameras) {
      EXPECT_TRUE(Near(cameras->fixedCameras[0].lookAt, 0, 0, 0)) << row.line;
      EXPECT_EQ(cameras->mode, mode) << row.line;
    }
    if (effects) {
      EXPECT_EQ(effects->LiveEffects(), 0u) << row.line;
    }
  }
}

}  // namespace
