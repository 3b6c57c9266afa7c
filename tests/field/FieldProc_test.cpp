// The field: its construction, logic step and destruction orders, the
// loading-stage guard, the play modes, the shake, package slots, lights, the
// drawing passes' sort keys and the screen projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/CMCallLog.h"
#include "core/CMHeapMng.h"
#include "core/PowerState.h"
#include "field/ActorPropsImp.h"
#include "field/CMCameraMngImp.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTFieldServices.h"
#include "field/CTObj.h"
#include "field/EnemyWorldImp.h"
#include "flow/MenuLinksStandIn.h"
#include "graphics/CMPackage.h"
#include "graphics/CMTexNameList.h"
#include "iface/CMCameraMng.h"
#include "iface/CTValObj.h"
#include "platform/Power.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMStatusUpdate.h"
#include "rules/CTCharStatus.h"
#include "tests/common/ValObjStandIn.h"
#include "tests/field/FreshFieldTest.h"
#include "tests/field/StepMarks.h"
#include "tests/field/SyntheticRoom.h"
#include "tests/flow/MenuPagesDouble.h"
#include "tests/vtg/VtgTestFrame.h"
#include "tools/writers/PackageWriter.h"

namespace {

// An object that answers a scripted Update and records its calls.
class Probe final : public field::CTObj {
 public:
  // The log is held as a bare pointer, so it must outlive the probe: the destructor still writes
  // to it when a list deletes the object. The base gets no model (null), which suffices here
  // because both draw methods are overridden and only log.
  Probe(std::string n, CMCallLog* l, int32_t r = 0) : field::CTObj(nullptr), name(std::move(n)), log(l), result(r) {}
  ~Probe() override { log->Add("~%s", name.c_str()); }
  int32_t Update() override {
    log->Add("%s.Update", name.c_str());
    // The scripted answer is read out before it is cleared, so a probe made with 2 answers 2 once
    // and 0 from then on. Without that, an object moved from one list to another would ask to be
    // moved again when the second list updates it in the same step.
    const int32_t r = result;
    if (once) result = 0;
    return r;
  }
  void DrawOpaque(VtgPacket*) override { log->Add("%s.DrawOpaque", name.c_str()); }
  void DrawTranslucent(VtgPacket*) override { log->Add("%s.DrawTranslucent", name.c_str()); }
  std::string name;
  CMCallLog* log;
  int32_t result;
  bool once = true;
};

// Gives a new context with its frame already begun. Tests that draw several times call it for each
// draw, so no draw adds to a context that an earlier one has filled.
VtgContext* Frame() {
  VtgContext* ctx = NewTestContext();
  VtgContext__BeginFrame(ctx);
  return ctx;
}

class Field : public FreshFieldTest {
 protected:
  // Both logs are bound through static or free functions and point at this fixture's log_. They
  // are unbound here so that no later write goes to a log whose test has ended.
  void Release() override {
    COFieldProcImp::SetStepLog(nullptr);
    SetFieldPacketLog(nullptr);
  }
  COFieldProcImp* Make(int32_t kind = 0) {
    // Map 10 has no phase pack and no gimmicks: the package slots stay free.
    return MakeField(10, kind);
  }
  // A field of map 10 whose draw writes its packets to the log, made after
  // a first frame.
  void MakeLoggingDraws() {
    Frame();
    Make();
    // The log is bound after the field is made, so the first text taken holds only what was
    // written after the construction.
    SetFieldPacketLog(&log_);
  }
  // One log takes the step marks, the pass keys and the probes' calls, so their order relative to
  // each other can be checked as a single string. Take() also empties it: a second Take() shows
  // only what came since the first.
  CMCallLog log_;
};

TEST_F(Field, ConstructionAndDestructionRunTheirStepsInOrderWithABalancedLock) {
  const int depth = power::LockDepth();
  // The step log must be bound before Make(), since the marks it has to catch are written by the
  // constructor itself.
  COFieldProcImp::SetStepLog(&log_);
  holder_.SetFlag6(1);
  Make();
  EXPECT_EQ(log_.Take(), StepMarks("c", 1, 31));
  EXPECT_EQ(power::LockDepth(), depth);
  EXPECT_EQ(GetFieldInstance(), field_);
  EXPECT_EQ(GetFieldProc(), field_);
  EXPECT_EQ(holder_.GetFlag6(), 0) << "the saved positions were used";
  EXPECT_NE(CMCameraMng::Get(), nullptr);
  EXPECT_EQ(GetMapDataSave(), &holder_);
  // The lists are filled in the order object, background, sky, overlay, late, which differs from
  // the order expected at destruction. The check therefore can't pass merely because objects are
  // freed in the order they were added.
  field_->GetObjectList()->Append(new Probe("obj", &log_));
  field_->GetBackgroundList()->Append(new Probe("bg", &log_));
  field_->GetSkyList()->Append(new Probe("sky", &log_));
  field_->GetOverlayList()->Append(new Probe("ov", &log_));
  field_->GetLateObjectList()->Append(new Probe("late", &log_));
  delete field_;
  field_ = nullptr;
  // All five lists are emptied between the marks d4 and d5, background first and sky last.
  // Anything a list's objects use in their destructors has to be released at d5 or later.
  EXPECT_EQ(log_.Take(), "d1 d2 d3 d4 ~bg ~obj ~ov ~late ~sky d5 d6 d7 d8 d9 d10 d11 d12");
  EXPECT_EQ(power::LockDepth(), depth);
  EXPECT_EQ(GetFieldInstance(), nullptr);
  EXPECT_EQ(CMCameraMng::Get(), nullptr);
}

TEST_F(Field, AStepUpdatesTheListsInOrderAndALateListHoldsTheRest) {
  Make();
  field_->GetBackgroundList()->Append(new Probe("bg", &log_));
  field_->GetObjectList()->Append(new Probe("obj", &log_));
  field_->GetSkyList()->Append(new Probe("sky", &log_));
  field_->GetOverlayList()->Append(new Probe("ov", &log_));
  COFieldProcImp::SetStepLog(&log_);
  EXPECT_EQ(field_->Exec(), 0u);
  // With the late list empty the step passes x8 and updates all four lists, background first. The
  // marks around the probes show the updates lie between x8 and x9.
  EXPECT_EQ(log_.Take(), "x1 x2 x3 x7 x8 bg.Update obj.Update sky.Update ov.Update x9 x13 x14 x15 x16 x17 x18 x19");
  field_->GetLateObjectList()->Append(new Probe("late", &log_));
  EXPECT_EQ(field_->Exec(), 0u);
  // One late object is enough to change the path: x8 is missing, the four ordinary lists get no
  // update, and x11 with the late list's update appears. The marks from x13 on are the same in
  // both cases.
  EXPECT_EQ(log_.Take(), "x1 x2 x3 x7 x9 x11 late.Update x13 x14 x15 x16 x17 x18 x19");
  // The held step counts as well: two calls of Exec() give 2, although the ordinary lists were
  // updated in only one of them.
  EXPECT_EQ(GetFieldGlobals().activeSteps, 2u);
}

TEST_F(Field, StandingOnAMapChangeFaceEndsTheFieldWithTheNearestEntry) {
  // The room with a map-change curtain: the plane x = -30 over z -40..-20.
  room::Room shape = room::MakeRoom();
  // The quad spans y -40 to 0, so it rises from the floor, as y grows downward here. Its normal
  // points to +x while the player comes from the -x side.
  room::AddQuad(shape, 4, {-30, -40, -40}, {-30, -40, -20}, {-30, 0, -20}, {-30, 0, -40}, {1, 0, 0});
  room::RoomFile file(shape.desc);
  // Map 0's entries: 0 far off, 1 and 2 both at the origin.
  MakeField(0);
  auto* walls = new CTHitObj;
  walls->SetModel(nullptr, 14, file.file(), 1.0f, nullptr, nullptr);
  field_->hitList.Append(walls);
  // This is the player's own position, so writing through the pointer moves the player between
  // steps without any input or collision movement.
  VtgVector* player = GetPlayer()->GetPosition();
  *player = {-36.0f, 0.0f, -30.0f, 1.0f};  // off the curtain
  EXPECT_EQ(field_->Exec(), 0u);
  *player = {-33.0f, 0.0f, -30.0f, 1.0f};  // touching it
  // The curtain is at x = -30: at x = -36 the player is 6 units away and misses it, at x = -33 it
  // is 3 units away and touches it. A return of 1 tells the caller that the field is to be left.
  EXPECT_EQ(field_->Exec(), 1u);
  EXPECT_EQ(field_->GetExitIndex(), 1) << "the lower of two equally near entries";
  *player = {-36.0f, 0.0f, -30.0f, 1.0f};
  EXPECT_EQ(field_->Exec(), 1u) << "the exit is latched";
}

TEST_F(Field, ResultsMoveOrDestroyObjects) {
  Make();
  // The map's parts (here without models) stay in the background list.
  const uint32_t parts = field_->GetBackgroundList()->count;
  field_->GetObjectList()->Append(new Probe("a", &log_));
  // The probe's third argument is the answer that decides its fate: 2 moves it from the background
  // list to the object list, 1 has it deleted, and 0 leaves it where it is.
  field_->GetBackgroundList()->Append(new Probe("moves", &log_, 2));
  field_->GetBackgroundList()->Append(new Probe("dies", &log_, 1));
  auto* asked = new Probe("asked", &log_);
  // This object answers 0 and is still removed, because the request is a second way out beside the
  // result. It gets its update first: the log shows asked.Update before ~asked.
  asked->removeRequest = 1;
  field_->GetObjectList()->Append(asked);
  field_->Exec();
  // The moved object is appended behind those there and updated this step.
  EXPECT_EQ(log_.Take(), "moves.Update dies.Update ~dies a.Update asked.Update ~asked moves.Update");
  EXPECT_EQ(field_->GetBackgroundList()->count, parts);
  // Two objects remain: a, which stayed, and moves, which came over from the background list. The
  // count also shows that the field's player is not kept in this list.
  EXPECT_EQ(field_->GetObjectList()->count, 2u);
}

TEST_F(Field, TheMapExitIsLatched) {
  Make();
  field_->GetObjectList()->Append(new Probe("a", &log_));
  field_->SetExitCode(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(field_->Exec(), 1u);
  // The empty log shows that a step with exit code 1 updates no object, although the probe is in
  // the list for all three steps.
  EXPECT_EQ(log_.Take(), "");
  EXPECT_EQ(g_powerState.fieldActive.load(), 1);
  // Setting another code replaces the latched 1. Exec() then returns 0, so a caller that looks
  // only at the return value does not learn of code 13.
  field_->SetExitCode(13);
  EXPECT_EQ(field_->Exec(), 0u) << "other codes last one step";
}

TEST_F(Field, TheLoadingStageRunsItsRampsAfterASuspend) {
  Make();
  // Each row gives a starting stage and what is expected after each step. The power list is
  // indexed by the length of the stage list, so the three lists of a row must be equally long.
  struct Case {
    uint8_t leaving;
    int32_t start;
    std::vector<int32_t> stages;
    std::vector<int32_t> paused;
    std::vector<int32_t> power;  // the power state word at each step
  } cases[] = {
      {0, 1, {2, 3, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}},
      {0, 1, {2, 3, 3, 0}, {0, 1, 1, 1}, {1, 1, 1, 0}},  // held while still suspended
      // 13 steps to 14, which ends the ramp at 4 once the console runs.
      {1, 12, {13, 13, 4, 4}, {1, 1, 1, 1}, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    field_->leaving = c.leaving;
    // The rows share one field, so the pause flag and the stage are put back before each row.
    // Otherwise a row would start with what the previous one left.
    field_->paused = 0;
    g_powerState.fieldLoadStage = c.start;
    std::vector<int32_t> stages, paused;
    for (size_t i = 0; i < c.stages.size(); ++i) {
      // The power word has to be written before Exec(), since the step reads it to decide whether
      // the stage may go on. In row two it is 1 for three steps, so stage 3 is held once and left
      // only in the fourth step.
      g_powerState.suspendState = c.power[i];
      field_->Exec();
      stages.push_back(g_powerState.fieldLoadStage);
      paused.push_back(field_->paused);
    }
    EXPECT_EQ(stages, c.stages) << c.start;
    EXPECT_EQ(paused, c.paused) << c.start;
  }
  // Stage 2 forces the after-image instead of pausing.
  field_->leaving = 0;
  g_powerState.fieldLoadStage = 1;
  field_->paused = 0;
  field_->Exec();
  EXPECT_EQ(field_->forceAfterImage, 1);
  EXPECT_EQ(field_->paused, 0);
}

// The listener sink is a lambda without captures, so what it hears has to go to a variable with
// static storage.
VtgVector g_heard{};

TEST_F(Field, InVersusPlayTheDirectCameraGivesTheViewAndTheListenerStandsAtThePlayer) {
  CreatePlayerStandIn();
  *GetPlayer()->GetPosition() = {40.0f, -2.0f, 60.0f, 1.0f};
  BindListenerSink([](const VtgVector& at) { g_heard = at; });
  holder_.SetFlag5(1);
  Make();
  field_->Exec();
  const CTFieldServices& services = *field_->services;
  // The eye and the matrix are compared byte by byte: the field must hold an exact copy of the
  // direct camera's view, not one computed again with rounding of its own.
  EXPECT_EQ(std::memcmp(&field_->eye, &services.eye, sizeof(VtgVector)), 0);
  EXPECT_EQ(std::memcmp(&field_->viewMatrix, &services.viewMatrix, sizeof(VtgMatrix)), 0);
  // Only the horizontal distance is measured. The listener stands on the player while the eye
  // stands off, so the two positions can't be mixed up by the checks that follow.
  EXPECT_GT(std::hypot(field_->eye.x - 40.0f, field_->eye.z - 60.0f), 1.0f) << "the eye stands back";
  EXPECT_FLOAT_EQ(g_heard.x, 40.0f);
  EXPECT_FLOAT_EQ(g_heard.z, 60.0f);
  // holdDirectCamera skips one step's camera and clears itself; the listener
  // turns by the direction the last step's view left.
  const VtgVector eye = field_->eye;
  const float yaw = services.listenerYaw;
  *GetPlayer()->GetPosition() = {140.0f, -2.0f, 60.0f, 1.0f};
  // The player jumps 100 units in x while the camera is held. The eye must then stay exactly where
  // it was, while the listener follows to 140 and carries the saved yaw in its w component.
  field_->holdDirectCamera = 1;
  field_->Exec();
  EXPECT_EQ(std::memcmp(&field_->eye, &eye, sizeof(VtgVector)), 0);
  EXPECT_EQ(field_->holdDirectCamera, 0);
  EXPECT_FLOAT_EQ(g_heard.x, 140.0f);
  EXPECT_FLOAT_EQ(g_heard.w, yaw);
  BindListenerSink(nullptr);
  delete field_;
  field_ = nullptr;
  DestroyPlayerStandIn();
}

// A boss camera hands the view to the direct camera (its word 0) and
// writes the eye and direction each step it runs, holding the direct camera
// off for that step; its word 1 gives the view back to the camera manager.
TEST_F(Field, ABossCameraGivesTheViewWhileItRuns) {
  CreatePlayerStandIn();
  *GetPlayer()->GetPosition() = {40.0f, -2.0f, 60.0f, 1.0f};
  Make();
  field_->Exec();
  CMEnemyWorld* world = field::GetEnemyWorldImp();
  world->SetBossCameraWord(0);
  // The direction has length 1 (0.36 + 0.64), so the 0.6 expected below holds whether or not the
  // view direction is normalised.
  const VtgVector eye{5.0f, -30.0f, -80.0f, 0}, dir{0, 0.6f, 0.8f, 0};
  for (int step = 0; step < 2; ++step) {
    // The boss camera has to be set again before every step, since it holds the direct camera off
    // for one step only. The step after the loop leaves it out, and the eye moves away at once.
    world->SetBossCamera(eye, dir);
    field_->Exec();
    EXPECT_EQ(std::memcmp(&field_->services->eye, &eye, sizeof(VtgVector)), 0) << step;
    EXPECT_FLOAT_EQ(field_->viewDirection.y, 0.6f) << step;
    EXPECT_EQ(world->BossCameraWord(), 0);
  }
  field_->Exec();  // no boss camera this step: the direct camera follows the player
  EXPECT_NE(std::memcmp(&field_->services->eye, &eye, sizeof(VtgVector)), 0);
  world->SetBossCameraWord(1);
  // Word 1 takes effect in the call itself: the flag is already set although no step has run
  // since.
  EXPECT_EQ(field_->followCameraManager, 1);
  delete field_;
  field_ = nullptr;
  DestroyPlayerStandIn();
}

TEST_F(Field, VersusModesFollowTheMatchClock) {
  CMMenuLinks links;
  // The link is answered as still up because a terminated one could end the match too and disturb
  // the modes expected from the clock.
  links.adhocIsTerminated = [] { return false; };  // the link holds: only the clock ends the match
  BindMenuLinks(links);
  holder_.SetFlag5(1);
  Make();
  EXPECT_EQ(field_->followCameraManager, 0);
  EXPECT_EQ(field_->flags, COFieldProcImp::kFlagVersus);
  FieldGlobals& g = GetFieldGlobals();
  ASSERT_EQ(GetGameMode(), 8);
  std::vector<std::pair<int32_t, int32_t>> changes;  // clock, new mode
  int32_t mode = GetGameMode();
  SetGameMode(8);
  for (int32_t clock = 0; clock < 200; ++clock) {
    // The test writes the clock itself before each step, so the expected numbers are exact clock
    // values and do not depend on whether the step advances the clock.
    g.matchClock = clock;
    field_->Exec();
    // The assignment inside the pair also moves the comparison value on, so a mode is recorded
    // once, at the clock value where it first appears, and not again in the steps that keep it.
    if (GetGameMode() != mode) changes.push_back({clock, mode = GetGameMode()});
  }
  EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{60, 9}, {180, 10}}));
  SetGameMode(11);
  // The end of the match is timed with its mark at 0. From mode 11 the clock values 120 and 240
  // bring modes 12 and 13, then 14 and 15 follow one step apart, and exit code 17 is set by the
  // end.
  SetMatchEndMark(0);
  changes.clear();
  mode = 11;
  for (int32_t clock = 0; clock < 300; ++clock) {
    g.matchClock = clock;
    field_->Exec();
    if (GetGameMode() != mode) changes.push_back({clock, mode = GetGameMode()});
  }
  EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{120, 12}, {240, 13}, {241, 14}, {242, 15}}));
  EXPECT_EQ(field_->GetExitCode(), 17);
  EXPECT_EQ(VersusStartForMap(12)[0], 1890.79f);
  EXPECT_EQ(VersusStartForMap(12, 1)[0], 1953.41f);
  EXPECT_EQ(VersusStartForMap(5, 1)[3], 1.63f);
  // Maps without marks of their own share one set, so changing map 73's values also moves the
  // players on those maps. The second argument picks the player and defaults to the first.
  EXPECT_EQ(VersusStartForMap(5)[0], -35.38f) << "other maps fight on map 73's marks";
  EXPECT_EQ(ParticleCapacityForMap(24), 384);
  EXPECT_EQ(ParticleCapacityForMap(81), 512);
  EXPECT_EQ(ParticleCapacityForMap(2), 256);
  ResetMenuDoubles();
  BindMenuLinks(WithMenuPages({}));
  // The bindings are global and would still hold this test's answers in the next one, so the last
  // call binds an empty set.
  BindMenuLinks({});
}

TEST_F(Field, TheShakeWrapsItsPhaseAndDecays) {
  Make();
  field_->shakeAmplitude = 0.1f;
  field_->shakePhase = 3.0f;
  field_->shakeStep = 0.5f;
  const VtgCameraDesc* p = field_->UpdateScreenShake();
  // The phase goes from 3.0 to 3.5, passes pi and is brought back by one full turn to about
  // -2.783. The sine is the same before and after, so the wrap causes no jump on the screen.
  EXPECT_NEAR(field_->shakePhase, 3.5f - 6.2831853f, 1e-5f);
  EXPECT_NEAR(p->offsetY, 1912.0f + std::sin(3.5f - 6.2831853f) * 0.1f, 1e-3f);
  // The offset above used the amplitude 0.1 as it was before the decay. It then falls to 0.04, and
  // the next call brings it to exactly 0, which the third call needs in order to leave the offset
  // alone.
  EXPECT_NEAR(field_->shakeAmplitude, 0.04f, 1e-6f);
  field_->UpdateScreenShake();
  EXPECT_EQ(field_->shakeAmplitude, 0.0f);
  const float y = field_->projection.offsetY;
  field_->UpdateScreenShake();
  EXPECT_EQ(field_->projection.offsetY, y) << "no shake, no change";
}

// Makes small packages for filling slots. The memory they are built on is kept here and freed by
// this struct's destructor, not by whoever deletes the package.
struct PackageBlobs {
  std::vector<uint8_t*> blobs;
  CMPackage* Make() {
    // One entry with a single byte is enough: the slot tests compare package pointers and do not
    // read the contents.
    const std::vector<uint8_t> b = writers::WritePackage({{0, "x.bin", {1}, {}}});
    auto* p = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(b.size()), 16, 1));
    std::memcpy(p, b.data(), b.size());
    blobs.push_back(p);
    return new CMPackage(p, uint32_t(b.size()), nullptr, 1);
  }
  ~PackageBlobs() {
    for (uint8_t* p : blobs) GetHeapMng()->Free(p);
  }
};

TEST_F(Field, PackageSlotsRefuseASeventeenthAndDetachAfterTheirDelay) {
  PackageBlobs blobs;
  Make();
  CMPackage* first = blobs.Make();
  EXPECT_TRUE(field_->AttachPackage(first, nullptr));
  // The first package and these 15 fill all 16 slots.
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(field_->AttachPackage(blobs.Make(), nullptr));
  CMPackage* extra = blobs.Make();
  EXPECT_FALSE(field_->AttachPackage(extra, nullptr));
  // A refused package still belongs to the caller, so it has to be deleted here. One that was
  // accepted must not be.
  delete extra;
  // A delay of 5 keeps the package in its slot through four ticks, and the fifth one takes it out.
  // The loop looks before it ticks, so the package is still expected on pass 5.
  field_->DetachPackage(first, 5);
  for (int tick = 1; tick <= 5; ++tick) {
    EXPECT_EQ(field_->GetPackageSlot(0), first) << tick;
    field_->TickPackageDelays();
  }
  EXPECT_EQ(field_->GetPackageSlot(0), nullptr);
  field_->DetachPackage(nullptr, 0);  // the last attached, already gone: nothing
  // Slot 0 is empty now but the others have not moved up: the second package is still in slot 1. A
  // slot number therefore stays valid while other packages are detached.
  CMPackage* second = field_->GetPackageSlot(1);
  CMPackage* replaced = field_->ReplacePackage(second);
  ASSERT_NE(replaced, nullptr);
  // The new package takes over the slot of the old one and also becomes the last attached, which
  // is what a later detach with a null package would act on.
  EXPECT_EQ(field_->GetPackageSlot(1), replaced);
  EXPECT_EQ(field_->GetLastAttached(), replaced);
  // The replaced package is freed (the empty one may take its address): a
  // package in no slot is what the field turns down.
  CMPackage* never = blobs.Make();
  EXPECT_EQ(field_->ReplacePackage(never), nullptr) << "in no slot";
  delete never;
}

TEST_F(Field, TexturePacksKeepTheirPicturesAndAFullFieldFreesWhatItLoaded) {
  Make();
  // No disc: both files give empty packages, which is enough for the slots.
  CMPackage* result = field_->LoadPackageWithTextures("mapdata/char/x.lzs", nullptr, 0);
  // A name with an extension takes two slots: the texture twin goes in first, to slot 0, and the
  // package itself follows in slot 1. The return value is the package, not the twin.
  ASSERT_NE(result, nullptr);
  EXPECT_NE(field_->GetPackageSlot(0), nullptr);
  EXPECT_EQ(field_->GetPackageSlot(1), result);
  EXPECT_NE(field_->GetPackagePictures(1), nullptr) << "the twin's pictures stay in its slot";
  // Without a dot in the name there is no twin to load, so only slot 2 is used.
  CMPackage* plain = field_->LoadPackageWithTextures("nodot", nullptr, 0);
  EXPECT_EQ(plain, field_->GetPackageSlot(2));
  EXPECT_EQ(field_->LoadPackageWithTextures("nodot", nullptr, 1), nullptr);
  PackageBlobs blobs;
  // Slots 0 to 2 are taken, which leaves 13, and this loop needs all of them. It would fail on its
  // last pass if the null result just above had still used up a slot.
  for (int i = 3; i < 16; ++i) EXPECT_TRUE(field_->AttachPackage(blobs.Make(), nullptr));
  // With no slot free both variants return null. A caller has to expect that even for a name that
  // loaded before.
  EXPECT_EQ(field_->LoadPackageWithTextures("mapdata/char/y.lzs", nullptr, 0), nullptr);
  EXPECT_EQ(field_->LoadPackageWithTextures("mapdata/char/y.lzs", nullptr, 1), nullptr);
}

TEST_F(Field, WeaponPacksMatchTheWholeIdWord) {
  // The ids 0x40000009 and 9 share their low bits and still name different files, so the high bits
  // must not be masked off before the lookup. An id that is not in the table gives null.
  EXPECT_STREQ(WeaponPackFile(0x40000009), "dde_ken.lzs");
  EXPECT_STREQ(WeaponPackFile(9), "den_ken.lzs");
  EXPECT_STREQ(WeaponPackFile(0x20000001), "sin_2p.lzs");
  EXPECT_EQ(WeaponPackFile(5), nullptr);
  // The entry is named with its full path, because the chain is searched by the path of the pack
  // and not by its bare file name.
  const std::vector<uint8_t> b = writers::WritePackage({{0, "mapdata/char/dde_ken.lzs", {7}, {}}});
  auto* p = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(b.size()), 16, 1));
  std::memcpy(p, b.data(), b.size());
  CMPackage chain(p, uint32_t(b.size()), nullptr, 1);
  Make();
  field_->packageChain = &chain;
  void* data = field_->LoadWeaponPack(0x40000009);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*static_cast<uint8_t*>(data), 7) << "the chain's entry, no load";
  // The empty slot shows that data found in the chain is handed out from there, without attaching
  // a package to the field.
  EXPECT_EQ(field_->GetPackageSlot(0), nullptr);
  EXPECT_EQ(field_->LoadWeaponPack(5), nullptr);
  // The chain is a local of this test and is not the field's to keep, so it is unhooked before the
  // field is destroyed.
  field_->packageChain = nullptr;
  delete field_;
  field_ = nullptr;
  GetHeapMng()->Free(p);
}

TEST_F(Field, LightIndicesOutsideTheSetsAreRefused) {
  Make();
  EXPECT_TRUE(field_->IsFieldLightActive());
  EXPECT_TRUE(field_->SelectFieldLight(1));
  EXPECT_FALSE(field_->IsFieldLightActive());
  // There are three field lights, so -1 and 3 lie just outside on either side. The late set has
  // only two, which is why index 2 is refused there although it is valid here.
  for (int32_t i : {-1, 3}) {
    EXPECT_FALSE(field_->SelectFieldLight(i));
    EXPECT_FALSE(field_->SetFieldLightDirection(i, {1, 0, 0, 0}));
    EXPECT_FALSE(field_->SetFieldLightColour(i, {1, 0, 0, 0}));
  }
  EXPECT_FALSE(field_->SelectLateLight(2));
  EXPECT_FALSE(field_->SetLateLightColour(2, {1, 1, 1, 1}));
  EXPECT_EQ(field_->fieldLights[2].color.r, 0.0f) << "light 2 starts zeroed";
  EXPECT_EQ(field_->fieldLights[0].direction.y, -1.2f);
  // Each refusal is asked for before the valid call that follows, so the description checked
  // afterwards can only come from the accepted one.
  EXPECT_FALSE(field_->SetAmbientLight(1, 4, 0.5f));
  EXPECT_FALSE(field_->SetLightDirColour(3, 0, 0, 0, 1, 1, 1));
  EXPECT_TRUE(field_->SetAmbientLight(1, 1, 0.25f));
  // The ambient call also switches the drawing: a first argument of 1 selects the scenery lights,
  // 0 goes back to the field lights.
  EXPECT_EQ(field_->activeLightDesc, &field_->sceneryLightDesc);
  EXPECT_TRUE(field_->SetAmbientLight(0, 0, 0));
  EXPECT_EQ(field_->activeLightDesc, &field_->fieldLightDesc);
}

// An activation freezes the field's actors and dims its second colours
// from the first ones; without a field nothing is touched.
TEST_F(Field, AnActivationSetsTheModeWordAndDimsTheColours) {
  actors::CTActorProps* props = field::GetFieldActorProps();
  // These two calls come before Make() on purpose: with no field they have to return without
  // effect.
  props->SetFieldMode(1);
  props->ScaleLightColours(0.5f);
  Make();
  field_->ambientBase = {0.5f, 0.5f, 0.5f, 1.0f};
  field_->backgroundBase = {0.4f, 0.2f, 0.0f, 1.0f};
  props->SetFieldMode(1);
  EXPECT_FALSE(field_->IsNormalMode());
  // The second colours are computed as first colour times factor: 0.5 gives 0.25, and 0.4 and 0.2
  // give 0.2 and 0.1. The first colours stay as they are, so repeating the call gives 0.25 again
  // and not 0.125.
  props->ScaleLightColours(0.5f);
  EXPECT_FLOAT_EQ(field_->ambientTarget.r, 0.25f);
  EXPECT_FLOAT_EQ(field_->backgroundTarget.r, 0.2f);
  EXPECT_FLOAT_EQ(field_->backgroundTarget.g, 0.1f);
  EXPECT_EQ(field_->ambientTarget.a, 1.0f) << "alpha is no colour";
  props->ScaleLightColours(0.5f);
  EXPECT_FLOAT_EQ(field_->ambientTarget.r, 0.25f) << "from the first colour, not the last dimming";
  props->SetFieldMode(0);
  EXPECT_TRUE(field_->IsNormalMode());
}

TEST_F(Field, EffectsDimTheWorkingLightAndOneRestoresTheBase) {
  Make();
  ASSERT_TRUE(field_->SetFieldLightColour(1, {0.6f, 0.4f, 0.2f, 1}));
  COFieldProc* asEffects = field_;  // the monument reaches it through the interface
  // The directions are scaled along with the colours: -1.2 becomes -0.12 and 0.8 becomes 0.08. A
  // scaled direction is no longer of its former length, so it can't be used as a plain direction
  // while dimmed.
  asEffects->ScaleWorkingLight(0.1f);
  const VtgDirLight& lit = field_->fieldLights[0];
  EXPECT_FLOAT_EQ(lit.direction.x, -0.1f);
  EXPECT_FLOAT_EQ(lit.direction.y, -0.12f);
  EXPECT_FLOAT_EQ(lit.color.g, 0.08f);
  EXPECT_FLOAT_EQ(field_->fieldLights[1].color.r, 0.06f);
  EXPECT_EQ(field_->fieldLights[1].color.a, 1.0f) << "alpha is no light";
  // The draw reads the selected working light.
  EXPECT_EQ(field_->fieldLightDesc.dirs.get(), &field_->fieldLights[0]);
  // Scaled from the base, not from the last scaling.
  asEffects->ScaleWorkingLight(0.5f);
  // Half of the base 0.8 is 0.4. Scaling the dimmed 0.08 again would have given 0.04.
  EXPECT_FLOAT_EQ(lit.color.r, 0.4f);
  asEffects->ScaleWorkingLight(1.0f);
  // Exact equality is meant here: a factor of 1 brings back the stored base values without
  // rounding error, however often the light was dimmed before.
  EXPECT_EQ(lit.direction.z, -0.7f);
  EXPECT_EQ(lit.color.r, 0.8f);
  EXPECT_EQ(field_->fieldLights[1].color.b, 0.2f);
  // A light set while dimmed is the new base, shown as set.
  asEffects->ScaleWorkingLight(0.1f);
  // The new direction replaces the base and is shown unscaled, although the factor was 0.1 a
  // moment ago. The next factor of 0.5 then works on -2 and gives -1.
  ASSERT_TRUE(field_->SetFieldLightDirection(0, {0, -2.0f, 0, 0}));
  EXPECT_EQ(lit.direction.y, -2.0f);
  asEffects->ScaleWorkingLight(0.5f);
  EXPECT_EQ(lit.direction.y, -1.0f);
}

TEST_F(Field, SceneryLightsFlickerEveryThirdStep) {
  Make();
  ASSERT_TRUE(field_->SetLightDirColour(0, 1, 2, 3, 1.0f, 1.0f, 1.0f));
  ASSERT_TRUE(field_->SetAmbientLight(1, 1, 0.5f));
  field_->SetLightOverride(1);
  std::vector<float> seen;
  for (int step = 0; step < 30; ++step) {
    const float before = field_->sceneryPoints[0].color.r;
    field_->FlickerSceneryLights();
    // A value is noted when the colour changed, and in step 0 regardless, so that the list has a
    // start.
    if (field_->sceneryPoints[0].color.r != before || step == 0) seen.push_back(field_->sceneryPoints[0].color.r);
    // The counter is reloaded to 3 in steps 0, 3, 6 and so on, and runs 3, 2, 1 between them. The
    // colour is expected to change only when it is reloaded.
    EXPECT_EQ(field_->sceneryFlickerCounters[0], 3 - step % 3) << step;
  }
  // Thirty steps contain ten reloads. Only five values are asked for, because a new one that
  // equals the old is not noted.
  ASSERT_GE(seen.size(), 5u);
  for (float f : seen) {
    EXPECT_GE(f, 0.80f);
    EXPECT_LE(f, 0.99f + 1e-6f);
  }
}

TEST_F(Field, DrawOpensItsPassesAtTheirSortKeys) {
  Frame();
  Make();
  field_->GetBackgroundList()->Append(new Probe("bg", &log_));
  field_->GetObjectList()->Append(new Probe("obj", &log_));
  field_->GetSkyList()->Append(new Probe("sky", &log_));
  SetFieldPacketLog(&log_);
  field_->Draw(Frame());
  // The log shows the order in which passes are opened, and the key decides where each is sorted.
  // The two differ: -0.9 is opened after -0.29.
  EXPECT_EQ(log_.Take(),
            "-1.5 bg.DrawOpaque -1.4 sky.DrawOpaque -1.38 obj.DrawOpaque -1.32 bg.DrawTranslucent -1.3 "
            "obj.DrawTranslucent -0.3 -0.29 -0.9 -0.2 -0.15 -0.1");
  field_->GetOverlayList()->Append(new Probe("ov", &log_));
  GetFieldGlobals().debugDrawMask = 0x33;
  field_->Draw(Frame());
  // With this mask the keys -1.5 and -1.4 are still opened but draw neither background nor sky, a
  // clear follows, and the translucent and overlay passes are gone. The object's opaque pass is
  // left.
  EXPECT_EQ(log_.Take(), "-1.5 -1.4 clear(1,0,1,0) -1.38 obj.DrawOpaque -0.9");
  EXPECT_EQ(field_->lateProjection.farDist, 5000.0f);
}

TEST_F(Field, LeavingDimsTheSceneAndASuspendFadesBack) {
  MakeLoggingDraws();
  field_->leaving = 1;
  field_->dimLevel = 0.5f;
  g_powerState.fieldLoadStage = 3;
  field_->Draw(Frame());
  const std::string text = log_.Take();
  // dimLevel 0.55: grey 1 - 0.4 x 0.55 over the drawn scene.
  EXPECT_NE(text.find("filter(0.78,0.55)"), std::string::npos) << text;
  EXPECT_NE(text.find("-1.5"), std::string::npos) << text;
  field_->leaving = 0;
  g_powerState.fieldLoadStage = 0;
  field_->Draw(Frame());
  // Once the field is no longer leaving, the level goes down by half the step it rose by, from
  // 0.55 to 0.525, and the grey is back at 1. The dimming flag stays set because the level has not
  // reached 0.
  EXPECT_NE(log_.Take().find("filter(1,0.525)"), std::string::npos);
  EXPECT_EQ(field_->dimming, 1);
}

TEST_F(Field, AForcedAfterImageDrawsOnce) {
  MakeLoggingDraws();
  // A level of 2 is too low to be drawn by itself, so the first pass is due to the force flag
  // alone. The second draw, with the flag cleared and the level unchanged, proves it.
  field_->afterImageLevel = 2.0f;
  field_->forceAfterImage = 1;
  field_->Draw(Frame());
  EXPECT_NE(log_.Take().find("afterimage(2)"), std::string::npos);
  field_->Draw(Frame());
  EXPECT_EQ(log_.Take().find("afterimage"), std::string::npos);
  EXPECT_EQ(field_->forceAfterImage, 0);
}

// A full-screen effect drawn by an enemy or an effect forces the next
// after-image pass, even at strength 0 (the frame is still captured), once.
TEST_F(Field, AScreenEffectForcesTheNextAfterImagePassOnce) {
  MakeLoggingDraws();
  for (float level : {0.0f, 2.0f}) {
    SCOPED_TRACE(level);
    field_->afterImageLevel = level;
    COFieldProc* asOthers = field_;
    asOthers->MarkScreenEffectDrawn();
    field_->Draw(Frame());
    const std::string text = log_.Take();
    // The pass is looked for together with its key, so it must come directly after -0.9 is opened.
    // The level is turned into an integer because the log prints it without decimals.
    EXPECT_NE(text.find("-0.9 afterimage(" + std::to_string(int(level)) + ")"), std::string::npos) << text;
    field_->Draw(Frame());
    EXPECT_EQ(log_.Take().find("afterimage"), std::string::npos) << "one frame only";
  }
  SetFieldPacketLog(nullptr);
}

// The effects' screen filter is the after-image: one frame at rate 0.05
// toward 100 reaches 2 x 0.05 x 160 = 16; a level set below 4 draws nothing.
TEST_F(Field, TheEffectsScreenFilterEasesTheAfterImage) {
  MakeLoggingDraws();
  COFieldProc* asEffects = field_;
  asEffects->SetScreenFilterTarget(100.0f, 0.05f);
  field_->Draw(Frame());
  EXPECT_NE(log_.Take().find("afterimage(16)"), std::string::npos);
  EXPECT_FLOAT_EQ(asEffects->GetScreenFilterLevel(), 16.0f);
  // The target and rate are set to 0 first, so that no easing moves the level of 3 before the draw
  // looks at it.
  asEffects->SetScreenFilterTarget(0.0f, 0.0f);
  asEffects->SetScreenFilterLevel(3.0f);
  field_->Draw(Frame());
  EXPECT_EQ(log_.Take().find("afterimage"), std::string::npos);
}

// The effects' collision model joins the hit list; their ground is its
// floor, not its water.
TEST_F(Field, TheEffectsGroundHitMeetsTheirCollisionModelsFloorButNotTheWater) {
  room::Room shape = room::MakeRoom();
  room::RoomFile file(shape.desc);
  Make();
  COFieldProc* asEffects = field_;
  // Without a model no record is made and null comes back, so a caller must check the result
  // before using it as a record.
  EXPECT_EQ(asEffects->AddCollisionModel(nullptr, nullptr), nullptr);
  void* record = asEffects->AddCollisionModel(nullptr, file.file());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(field_->hitList.End()->prev.get()->value.get(), record) << "appended";
  // This is the reach of the query and not just a direction. From y = -10 it ends at y = 10 and
  // crosses the floor at 0; the reach of 5 used last ends at -5, above it.
  const VtgVector down{0, 20, 0, 0};
  VtgVector hit{};
  ASSERT_TRUE(asEffects->GroundHit({-10, -10, -20, 1}, down, &hit));
  EXPECT_NEAR(hit.y, 0.0f, 1e-4f);
  EXPECT_NEAR(hit.x, -10.0f, 1e-4f);
  EXPECT_FALSE(asEffects->GroundHit({-10, -10, 15, 1}, down, &hit)) << "the water patch";
  EXPECT_FALSE(asEffects->GroundHit({-10, -10, -20, 1}, {0, 5, 0, 0}, &hit)) << "a step short of the floor";
}

// The model query takes the caller's mask: the map's surfaces leave out the
// kinds the effects' ground also takes.
TEST_F(Field, TheModelQueryKeepsToItsMask) {
  room::RoomFile file(room::MakeRoom().desc);
  Make();
  COFieldProc* asOthers = field_;
  auto* record = static_cast<CTHitObj*>(asOthers->AddCollisionModel(nullptr, file.file()));
  ASSERT_NE(record, nullptr);
  const VtgVector from{-10, -10, -20, 1}, down{0, 20, 0, 0};
  struct {
    uint8_t kind;
    bool mapSurfaces, effectsGround;
  } const cases[] = {{14, true, true}, {10, false, true}, {4, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // The kind is rewritten on the same record, so the geometry is identical in all three cases
    // and only the filter can change the answer.
    record->kind = c.kind;
    VtgVector hit{};
    EXPECT_EQ(asOthers->QueryModelsPoint(0x74F04000, from, down, &hit), c.mapSurfaces);
    // The point is checked only where a hit is expected, as a miss gives no point to rely on.
    if (c.mapSurfaces) {
      EXPECT_NEAR(hit.y, 0.0f, 1e-4f);
    }
    EXPECT_EQ(asOthers->GroundHit(from, down, &hit), c.effectsGround);
  }
}

TEST_F(Field, WorldToScreenCentresTheViewAxis) {
  Frame();
  Make();
  field_->eye = {0, 0, 0, 1};
  field_->viewDirection = {0, 0, 100, 0};
  // No step runs in this test, so the view matrix has to be built by hand from the eye and
  // direction set above. The draw with this view comes before the first query.
  VtgMath__MtxLookDir(&field_->viewMatrix, &field_->eye, &field_->viewDirection, &field_->upVector);
  field_->Draw(Frame());
  // The start value of 99 makes an output that was not written fail the comparison with 0.
  int32_t x = 99, y = 99;
  field_->WorldToScreen({0, 0, 500, 1}, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // A corner of the near window at distance 10 (scaled out to 1000).
  field_->WorldToScreen({4.0608f * 100, 2.448f * 100, 1000, 1}, &x, &y);
  EXPECT_NEAR(x, 240, 2);
  EXPECT_NEAR(y, 136, 2) << "world y grows downward on the screen";
  // What the sound manager pans by, through the field's interface.
  COFieldProc* asked = field_;
  float w = 0.0f;
  ASSERT_TRUE(asked->WorldToScreen(4.0608f * 100, 2.448f * 100, 1000, &x, &y, &w));
  EXPECT_NEAR(x, 240, 2);
  EXPECT_GT(w, 0.0f);
  // The call succeeds for a point behind the eye too and still fills in x and y. The sign of w is
  // the only sign of it here, so a caller has to test w before using the position.
  ASSERT_TRUE(asked->WorldToScreen(0, 0, -500, &x, &y, &w));
  EXPECT_LT(w, 0.0f) << "behind the eye";
}

TEST_F(Field, TheDebugOverlayColoursLowMemoryAndHoldsItsPeak) {
  EXPECT_EQ(DebugMemColour(5000.0f), 0x80707070u);
  EXPECT_EQ(DebugMemColour(4095.0f), 0x80305050u);
  EXPECT_EQ(DebugMemColour(2047.0f), 0x80303050u);
  Frame();
  Make();
  FieldGlobals& g = GetFieldGlobals();
  g.cpuLoad = 50;
  field_->DrawDebug(Frame());
  EXPECT_EQ(g.cpuPeak, 50);
  EXPECT_LT(g.frameMemoryMinimum, 0x7FFFFFFFu);
  g.cpuLoad = 10;
  // The load drops to 10, but the peak of 50 holds through these 150 draws. The draw after them
  // sets it to 0 and not to the current load of 10.
  for (int i = 0; i < 150; ++i) field_->DrawDebug(Frame());
  EXPECT_EQ(g.cpuPeak, 50);
  field_->DrawDebug(Frame());
  EXPECT_EQ(g.cpuPeak, 0) << "the peak is let go at 151";
}

}  // namespace

namespace {

TEST_F(Field, QueriesFindObjectsByKindAndTheNearestTarget) {
  Make();
  CTCharStatus enemy(30, 0), npc(130, 0), boss(80, 0), prop(100, 0);
  // Places an object of the given kind on the x axis. The statuses are locals of the test and the
  // objects only borrow them.
  auto put = [&](const char* name, CTCharStatus* status, float x) {
    auto* o = new Probe(name, &log_);
    o->status = status;
    o->position = {x, 0, 0, 1};
    field_->GetObjectList()->Append(o);
    return o;
  };
  EXPECT_FALSE(field_->AreEnemiesPresent());
  Probe* a = put("a", &npc, 10.0f);
  Probe* b = put("b", &prop, 1.0f);
  Probe* c = put("c", &boss, -10.0f);
  EXPECT_EQ(field_->FindObjectByKind(100), b);
  EXPECT_EQ(field_->FindObjectByKind(31), nullptr);
  EXPECT_TRUE(field_->AreEnemiesPresent()) << "kind 80";
  const VtgVector origin{0, 0, 0, 1};
  ObjList::Node* n = field_->FindNearestTarget(&origin, 10.0f);
  // Objects a and c are both 10 away and c was added later, so it wins. Object b is only 1 away
  // but is passed over for its kind.
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value.get(), c) << "a tie goes to the later one; exactly maxDistance counts";
  EXPECT_EQ(field_->FindNearestTarget(&origin, 9.9f), nullptr) << "kind 100 is never a target";
  // The query starts at a's own position, where a is at distance 0. Nothing else lies within 1
  // unit, so null shows that a point does not find itself.
  EXPECT_EQ(field_->FindNearestTarget(&a->position, 1.0f), nullptr) << "the asker's own point is skipped";
  put("d", &enemy, 3.0f);
  EXPECT_EQ(field_->FindNearestTarget(&origin, 100.0f)->value.get()->position.x, 3.0f);
  for (ObjList::Node* m = field_->GetObjectList()->First(); m != field_->GetObjectList()->End(); m = m->next.get())
    m->value.get()->status = nullptr;  // the statuses go before the objects
}

}  // namespace

namespace {

TEST_F(Field, TheParticleEffectAndHudTextureNamesFillTheList) {
  Make();
  // The three parts follow one another, so they start at 0, 89 and 352. The cases below sit on
  // both sides of these borders and would catch a part that is one name too long or too short.
  ASSERT_EQ(GetTexNameCount(), 89 + 263 + 117);
  const CMTexNameEntry* list = GetTexNameList();
  struct Case {
    int32_t at;
    const char* name;
    uint32_t group;
  } cases[] = {{0, "kemuri", 3},    {36, "sibuki01", 3}, {88, "arrow3", 3}, {89, "kemuri", 1},
               {91, "kemui_02", 2}, {351, "kiseki3", 2}, {352, "IDtop", 0}, {468, "taisen03", 0}};
  for (const Case& c : cases) {
    EXPECT_STREQ(list[c.at].name.get(), c.name) << c.at;
    EXPECT_EQ(list[c.at].word, c.group) << c.at;
  }
  // The entry behind the last name carries the end mark, so the list must have room for one more
  // than the count.
  EXPECT_EQ(list[469].name.addr, kTexNameEnd);
}

}  // namespace

namespace {

TEST_F(Field, OverlaysGetTheirAlphaTestPassAndTheLatePassLightsFromTheCamera) {
  Make();
  field_->GetOverlayList()->Append(new Probe("ov", &log_));
  SetFieldPacketLog(&log_);
  field_->Draw(Frame());
  EXPECT_EQ(log_.Take(),
            "-1.5 -1.4 -1.38 -1.32 ov.DrawTranslucent -1.31 ov.DrawOpaque -1.3 -0.3 -0.29 -0.9 -0.2 -0.15 -0.1");
  field_->DrawLateObjects(Frame(), 0.5f);
  EXPECT_EQ(log_.Take(), "") << "no late objects, no pass";
  field_->GetLateObjectList()->Append(new Probe("late", &log_));
  // The view direction is set to a value of its own, apart from the camera manager's. The checks
  // below can then tell that the late lights take the manager's direction, negated, and not this
  // one.
  field_->viewDirection = {0, 2.4f, 10.0f, 0};
  field_->DrawLateObjects(Frame(), 0.5f);
  EXPECT_EQ(log_.Take(), "0.5 late.DrawOpaque");
  EXPECT_EQ(field_->lateProjection.nearDist, 2.5f);
  // The late pass sets its own far distance, whereas a plain draw leaves 5000 there.
  EXPECT_EQ(field_->lateProjection.farDist, 65535.0f);
  const VtgVector* look = CMCameraMng::Get()->GetCurrentDirection();
  EXPECT_EQ(field_->lateLights[0].direction.y, -look->y) << "lit from the camera";
  EXPECT_EQ(field_->lateLights[0].direction.z, -look->z);
  EXPECT_EQ(std::memcmp(&field_->viewMatrix, CMCameraMng::Get()->GetViewMatrix(), sizeof(VtgMatrix)), 0);
  GetFieldGlobals().debugDrawMask = 0x08;
  field_->DrawLateObjects(Frame(), 0.5f);
  EXPECT_EQ(log_.Take(), "");
  // While a scene runs the translucent passes are skipped.
  GetFieldGlobals().debugDrawMask = 0;
  // The late object is still in its list, and that alone makes the passes at -1.32, -1.31 and -1.3
  // disappear. The object itself is not in this log: it is drawn by DrawLateObjects() and not by
  // Draw().
  field_->Draw(Frame());
  EXPECT_EQ(log_.Take(), "-1.5 -1.4 -1.38 -0.3 -0.29 -0.9 -0.2 -0.15 -0.1");
}

}  // namespace
