// The field's construction, step and destruction as the services it drives
// see them: the particle and effect managers, the HUD, the enemies' shared
// record and the sound manager, in order among the field's own steps; the
// first active step's alpha-test threshold; and the holder's saved positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/CTPlayer.h"
#include "core/CMBitStream.h"
#include "core/CMCallLog.h"
#include "core/PowerState.h"
#include "tests/common/RecordingEffects.h"
#include "field/CMMapDataImp.h"
#include "field/CTActorHitsImp.h"
#include "field/COFieldProcImp.h"
#include "effects/CTEffectModel.h"
#include "field/CTBg.h"
#include "field/CTObj.h"
#include "field/CTThrowObj.h"
#include "field/CTTutProp.h"
#include "field/EnemyWorldImp.h"
#include "iface/CMEnemyWorld.h"
#include "field/MainMap.h"
#include "graphics/CMRenderHelper.h"
#include "flow/CMEventMng.h"
#include "flow/MenuLinksStandIn.h"
#include "tests/flow/MenuPagesDouble.h"
#include "iface/CMEffectMng.h"
#include "tests/field/EnemySharedRecorder.h"
#include "tests/field/StepMarks.h"
#include "tests/common/RecordingHud.h"
#include "tests/common/RecordingParticleMng.h"
#include "iface/CTValObj.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMStatusUpdate.h"
#include "rules/CTCharStatus.h"
#include "tests/common/SoundMngFake.h"
#include "tests/flow/FieldPlayFixture.h"
#include "tests/flow/ScriptText.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tests/vtg/VtgTestFrame.h"
#include "vtg/VtgModelDraw.h"

namespace {

class Probe final : public field::CTObj {
 public:
  Probe(const char* n, CMCallLog* l, VtgModelFile* m = nullptr) : field::CTObj(m), name(n), log(l) {}
  int32_t Update() override {
    log->Add("%s.Update", name);
    return 0;
  }
  void DrawOpaque(VtgPacket*) override {}
  void DrawTranslucent(VtgPacket*) override {}
  const char* name;
  CMCallLog* log;
};

class FieldSteps : public ::testing::Test {
 protected:
  // Each recorder writes to the one log_, so the order between different services can be compared
  // as a single string. The factories are bound here, before a test calls Make, because the field
  // creates its particle manager, effect manager and HUD while it is being built.
  void SetUp() override {
    g_powerState.Reset();
    GetFieldGlobals() = FieldGlobals{};
    BindRecordingParticleMng(&log_);
    BindRecordingHud(&log_);
    SetRecordingEffectsLog(&log_);
    // The effect factory ignores the package and the picture list it is handed. The second
    // function is the matching destroyer, so the field can end a manager it made.
    BindEffectMng([](CMPackage*, CMPictureList*) -> CMEffectMng* { return CreateRecordingEffects(); },
                  DestroyRecordingEffects);
    enemies_.log = &log_;
    BindEnemyShared(&enemies_);
    BindSoundMng(MakeSoundMngFake);
    CreateSoundMng();
    GetSoundMngFake()->log = &log_;
    BindMenuLinks(WithMenuPages({}));
  }
  // The field goes first, since its destruction still calls the effects, the enemies' record, the
  // HUD and the particles. Undoing a binding earlier would leave those calls without their
  // recorder. A test that deletes the field itself sets field_ to null, which makes the delete
  // here do nothing.
  void TearDown() override {
    delete field_;
    COFieldProcImp::SetStepLog(nullptr);
    DestroySoundMng();
    BindSoundMng(nullptr);
    BindEnemyShared(nullptr);
    BindEffectMng(nullptr, nullptr);
    SetRecordingEffectsLog(nullptr);
    BindHudFactory(nullptr);
    BindParticleMng(nullptr, nullptr);
    GetFieldGlobals() = FieldGlobals{};
    g_powerState.Reset();
    ResetMenuDoubles();
  }
  // The map number is written into the holder before CreateField, because the field is built from
  // the holder. field_ is overwritten without a delete, so a test that makes a second field must
  // delete the first one beforehand.
  COFieldProcImp* Make(int32_t kind, int32_t map = 10) {
    holder_.GetFieldPosition()->mapNo = static_cast<uint16_t>(map);
    field_ = field::CreateField(kind, &holder_);
    return field_;
  }
  CMMapDataImp holder_;
  COFieldProcImp* field_ = nullptr;
  CMCallLog log_;
  CMEnemySharedRecorder enemies_;
};

// The step log has to be set before Make, as the c marks are written during construction. Marks
// and service calls share one log, so a call's place between two marks gives the step it belongs
// to: Hud.Create, for example, falls between c5 and c6. Take also empties the log, which is why
// the later check sees the d marks alone.
TEST_F(FieldSteps, ConstructionAndDestructionDriveTheServicesAtTheirSteps) {
  COFieldProcImp::SetStepLog(&log_);
  Make(0, 24);  // a map with its own particle pool
  EXPECT_EQ(log_.Take(), StepMarks("c", 1, 5) + " Hud.Create " + StepMarks("c", 6, 14) +
                             " Particles.Create(469,384) Particles.SetOwnerTag " + StepMarks("c", 15, 17) +
                             " Enemies.Reset(player) Enemies.ResetColourCache Enemies.ClearSharedMotion " +
                             StepMarks("c", 18, 20) + " Hud.Build " + StepMarks("c", 21, 22) +
                             " Effects.SetFocusPos Effects.CreateMapEffects(24,0) " + StepMarks("c", 23, 28) +
                             " SetDistanceRange(0,300,300) " + StepMarks("c", 29, 31));
  auto* particles = static_cast<RecordingParticleMng*>(CMParticleMng::Get());
  ASSERT_NE(particles, nullptr);
  // These checks compare addresses, not values. The particle manager keeps pointers to the field's
  // eye and view direction, so it sees later camera changes without being told again.
  EXPECT_EQ(particles->owner, field_);
  EXPECT_EQ(particles->eye, field_->GetEye()) << "read by address";
  EXPECT_EQ(particles->viewDirection, field_->GetViewDirection());
  auto* effects = static_cast<RecordingEffectMng*>(CMEffectMng::Get());
  ASSERT_NE(effects, nullptr);
  // The effects' focus is likewise the address of a member of the field, so it is good for as long
  // as the field lives.
  EXPECT_EQ(effects->focus, &field_->ambientTarget.r);
  EXPECT_EQ(enemies_.player, GetPlayer());
  // The count is set in the recorder and read back through the free function, which shows that the
  // function asks the bound shared record.
  enemies_.liveCount = 3;
  EXPECT_EQ(GetLiveEnemyCount(), 3);
  ASSERT_NE(GetHud(), nullptr);
  EXPECT_TRUE(GetHud()->IsBuilt());

  delete field_;
  field_ = nullptr;
  // The effects end before the object lists go, as these hold model effects.
  EXPECT_EQ(log_.Take(), StepMarks("d", 1, 4) + " Effects.ClearAll d5 Enemies.ReleaseSharedMotion Hud.Destroy d6 " +
                             "Effects.ClearAll Particles.Destroy " + StepMarks("d", 7, 12));
  EXPECT_EQ(CMParticleMng::Get(), nullptr);
  EXPECT_EQ(CMEffectMng::Get(), nullptr);
  EXPECT_EQ(GetHud(), nullptr);
}

// The field takes over a manager it finds instead of making a second one, and leaves it in place
// when it ends. Ownership stays with the maker, so the test destroys the manager itself.
TEST_F(FieldSteps, AnEffectManagerMadeBeforeTheFieldStaysItsMakers) {
  RecordingEffectMng* own = CreateRecordingEffects();
  Make(0);
  EXPECT_EQ(CMEffectMng::Get(), own);
  delete field_;
  field_ = nullptr;
  EXPECT_EQ(CMEffectMng::Get(), own);
  DestroyRecordingEffects();
}

// The x marks are the parts of one Exec. Each section changes one condition and compares which
// marks drop out: a running scene, the input lock, the hit sphere's flag, and the pause.
TEST_F(FieldSteps, AStepRunsTheServicesInOrderAndARunningSceneHoldsTheEffects) {
  // Bound before Make, since player 1 is created along with the field.
  SetActorHits(GetFieldActorHits());  // player 1 gets its hit sphere
  Make(1);  // the field's own window manager: the navigation window follows
  // Drops what construction logged. The step log is set afterwards for the same reason, so the
  // expected string begins at x1.
  log_.Clear();
  const uint32_t steps = enemies_.stepWord;
  COFieldProcImp::SetStepLog(&log_);
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(log_.Take(),
            "x1 x2 x3 x7 x8 x9 x10 x12 Effects.Update x13 Hud.Update x14 x15 x16 Particles.Update x17 x18 x19");
  EXPECT_EQ(enemies_.stepWord, steps + 1);
  // An object in the late list counts as a running scene. x8 and x12 vanish together with
  // Effects.Update, x11 steps the late list, and the enemies' step word stays where it was.
  field_->GetLateObjectList()->Append(new Probe("late", &log_));
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(log_.Take(), "x1 x2 x3 x7 x9 x10 x11 late.Update x13 Hud.Update x14 x15 x16 Particles.Update x17 x18 x19");
  EXPECT_EQ(enemies_.stepWord, steps + 1) << "the enemies stand still in a scene";
  // Player 1's input lock holds the statuses; a paused field runs none of it.
  ObjList* late = field_->GetLateObjectList();
  // The object is deleted before its node is erased, because the node holds the pointer used to
  // reach it. With the list empty again the scene is over, and x8 and x12 return.
  delete late->First()->value.get();
  late->Erase(late->First());
  // With the lock on, x14 is the one mark missing compared with the first step.
  field_->SetPlayerInputLock(1);
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(log_.Take(),
            "x1 x2 x3 x7 x8 x9 x10 x12 Effects.Update x13 Hud.Update x15 x16 Particles.Update x17 x18 x19");
  // So does its hit sphere's flag 0x10.
  field_->SetPlayerInputLock(0);
  ASSERT_NE(field_->player1, nullptr);
  field_->player1->SetHitFlag10(true);
  ASSERT_TRUE(field_->player1->TestHitFlag10());
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(log_.Take().find("x14"), std::string::npos);
  field_->player1->SetHitFlag10(false);
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_NE(log_.Take().find("x14"), std::string::npos);
  // A paused step ends at x4, so neither the HUD nor the particles are updated.
  field_->SetPaused(1);
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(log_.Take(), "x1 x2 x3 x4");
  // TearDown does not undo this binding, so the test does it here.
  SetActorHits(nullptr);
}

// Returns a new context with its frame already begun. The drawing tests also call it once before
// Make and drop the result, so a frame is open while the field is built.
VtgContext* Frame() {
  VtgContext* ctx = NewTestContext();
  VtgContext__BeginFrame(ctx);
  return ctx;
}

// The sky hook's lambda captures nothing and reaches the test's log through this pointer, which
// must be set before Draw runs the hook.
CMCallLog* g_hookLog = nullptr;

// The numbers in the log stand for packets, and a call listed after a number comes before the next
// packet. They do not simply rise: -0.3 and -0.29 come ahead of -0.9. The expected text therefore
// fixes the order of the calls, not a sorted list.
TEST_F(FieldSteps, DrawHandsItsPassesToTheParticlesAndEffectsAndOnlyFogSetsTheClearColour) {
  Frame();
  Make(0);
  log_.Clear();
  SetFieldPacketLog(&log_);
  g_hookLog = &log_;
  field_->skyDrawHook = [](VtgPacket*) { g_hookLog->Add("skyHook"); };
  field_->Draw(Frame());
  EXPECT_EQ(log_.Take(),
            "-2 skyHook -1.5 Effects.DrawModelEffects1 -1.4 Particles.SetDrawMode Particles.Draw3DPass1 -1.38 -1.32 "
            "Particles.Draw3DPass3 -1.3 Particles.Draw3D(0) -0.3 Particles.Draw3DPass2 -0.29 "
            "Effects.DrawModelEffects2 -0.9 Effects.Draw -0.2 Particles.Draw2D(0) -0.15 Particles.Draw2D(1) -0.1")
      << "no fog: the clear colour is left as it was";
  VtgFogDesc fog = {{0, 0, 0, 0}, 100.0f, 0.0f, 900.0f, 1.0f};
  // The field keeps a pointer to the local fog record, so it is set back to null before the test
  // ends. The current and target background colours are made equal, which gives the same clear
  // colour whichever of them is read.
  field_->fogRecord = &fog;
  field_->backgroundCurrent = field_->backgroundTarget = {0.25f, 0.5f, 0.75f, 1.0f};
  field_->Draw(Frame());
  EXPECT_NE(log_.Take().find("-1.4 clear(0.25,0.5,0.75,1) Particles.SetDrawMode"), std::string::npos);
  // Mask bit 0 takes the sky hook and the first particle pass with the
  // background; bit 4 the translucent passes with theirs; bit 5 the 2D layer.
  GetFieldGlobals().debugDrawMask = 0x33;
  field_->fogRecord = nullptr;
  field_->Draw(Frame());
  // Fog is off here, yet a clear to (1,0,1,0) appears: with this mask the clear colour no longer
  // depends on a fog record.
  EXPECT_EQ(log_.Take(), "-1.5 Effects.DrawModelEffects1 -1.4 clear(1,0,1,0) -1.38 -0.9 Effects.Draw");
  field_->fogRecord = nullptr;
  SetFieldPacketLog(nullptr);
  // The packet log is off by now, so the particles' debug print is the one entry left to find.
  field_->DrawDebug(Frame());
  EXPECT_EQ(log_.Take(), "Particles.DebugPrint");
}

// The recorder keeps the packet given to each 2D layer, so its camera and lights can be examined
// after Draw returns.
TEST_F(FieldSteps, TheParticles2DLayersGetTheLateLightsAndTheFramesCameraAndAGrabIsCaptured) {
  Frame();
  Make(0);
  auto* particles = static_cast<RecordingParticleMng*>(CMParticleMng::Get());
  ASSERT_NE(particles, nullptr);
  SetFieldPacketLog(&log_);
  log_.Clear();
  field_->Draw(Frame());
  for (int layer : {0, 1}) {
    VtgPacket* p = particles->layerPackets[layer];
    ASSERT_NE(p, nullptr) << layer;
    EXPECT_NE(p->camera.get(), nullptr) << layer;
    EXPECT_EQ(p->camera.get(), GetRenderGlobals().camera) << "the plain camera, " << layer;
    ASSERT_NE(p->lights.get(), nullptr) << layer;
  }
  EXPECT_EQ(log_.Take().find("grab"), std::string::npos) << "nothing asked";
  // The request is a one-shot word. Draw copies the picture and sets the word back to 0, so the
  // third Draw does not grab again.
  field_->grabRequest = 1;
  field_->Draw(Frame());
  EXPECT_NE(log_.Take().find("-0.9 grab"), std::string::npos) << "copied with the after-image's packet";
  EXPECT_EQ(field_->grabRequest, 0);
  field_->Draw(Frame());
  EXPECT_EQ(log_.Take().find("grab"), std::string::npos) << "once per request";
  SetFieldPacketLog(nullptr);
}

TEST_F(FieldSteps, TheEventManagersHookDrawsOnlyWhileTheFieldStandsStill) {
  Frame();
  Make(0);
  // The event manager takes over the double, which is why CMEventMng::Destroy ends it and the test
  // has no delete of its own.
  CMEventMng::Adopt(new CMEventMngDouble(&log_));
  log_.Clear();
  field_->Draw(Frame());
  EXPECT_EQ(log_.Take().find("events.DrawHook()"), std::string::npos);
  field_->SetPaused(1);
  field_->Draw(Frame());
  EXPECT_NE(log_.Take().find("events.DrawHook()"), std::string::npos);
  // The field is still paused at this point, so the missing hook in the last Draw can come from
  // nothing but the missing manager.
  CMEventMng::Destroy();
  field_->Draw(Frame());
  EXPECT_EQ(log_.Take().find("events.DrawHook()"), std::string::npos) << "no manager, no hook";
}

// The link watch moves through notice 5, notice 14 and then exit code 17. It moves on when
// netFrames has reached 0, so the test plays the notice's timer by writing that word by hand.
TEST_F(FieldSteps, TheVersusLinkWatchShowsTheNoticesAndEndsTheMatchWhenTheLinkIsLost) {
  ResetMenuDoubles();
  BindMenuLinks(WithMenuPages({}));
  MenuStandIn& menu = GetMenuStandIn();
  MenuPagesDouble& pages = MenuPages();
  pages.adhocTerminated = false;
  // Set before Make, because page 41 is created during the field's construction when this flag is
  // on.
  holder_.SetFlag5(1);
  Make(0);
  EXPECT_NE(menu.log.Take().find("PageCreate(41)"), std::string::npos);
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(menu.log.Take(), "PageUpdate(41) PageShow(41,0,-1)") << "a live link hides the page";
  // Lost with the wireless switch off: notice 5 first, and the match goes on.
  pages.adhocTerminated = true;
  pages.wlanOff = true;
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(pages.netCode, 5);
  EXPECT_EQ(pages.netFrames, 240);
  EXPECT_EQ(menu.log.Take(), "PageUpdate(41) PageShow(41,1,-1)");
  // The 0 is a marker. netFrames still holds 240, so the notice counts as showing and the field
  // must not post again. A second post would put 5 back into netCode.
  pages.netCode = 0;  // a showing notice is left alone
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(pages.netCode, 0);
  // Notice 5 gone: notice 14, still going on; notice 14 gone: the end.
  pages.netCode = 5, pages.netFrames = 0;
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(pages.netCode, 14);
  menu.log.Clear();
  // Notice 14 is still the current code and its time is now up, so this step ends the match with
  // 17.
  pages.netFrames = 0;
  EXPECT_EQ(field_->Exec(), 17u);
  EXPECT_EQ(menu.log.Take(), "PageUpdate(41) ShowTelop(0,0) PageShow(41,1,-1)");
  // A field standing still returns at once.
  pages.netFrames = 0;
  // A pause does not hide the lost link. The step reaches x5 and returns 17, where a paused field
  // without a link to watch stops at x4.
  field_->SetPaused(1);
  log_.Clear();
  COFieldProcImp::SetStepLog(&log_);
  EXPECT_EQ(field_->Exec(), 17u);
  EXPECT_EQ(log_.Take(), "x1 x2 x3 x4 x5");
  COFieldProcImp::SetStepLog(nullptr);
  // The flag is set by hand so that its clearing can be traced to the field's destruction.
  MenuPages().flags = kMenuFlagVersusRunning;
  menu.log.Clear();
  delete field_;
  field_ = nullptr;
  EXPECT_EQ(MenuPages().flags, 0u) << "no link left: the versus flag goes";
  EXPECT_EQ(menu.log.Take(), "PageDestroy(41) DestroyAllPages");
}

// Setting the mode alone keeps the field running: the first step returns 0 and leaves modeWord at
// 2. Once the page flag is up, the next step returns 25 and clears the flag, so the same request
// cannot be answered twice.
TEST_F(FieldSteps, PlayModeSevenLeavesWithTwentyFiveOnceThePageFlagIsSet) {
  Make(0);
  field_->SetPlayerInputLock(1);  // the status rules' own auto-save step stays out
  SetGameMode(7);
  EXPECT_EQ(field_->Exec(), 0u);
  EXPECT_EQ(field_->modeWord, 2);
  MenuPages().flags = kMenuFlagPage18;
  EXPECT_EQ(field_->Exec(), 25u);
  EXPECT_EQ(MenuPages().flags, 0u);
}

TEST_F(FieldSteps, LeavingFadesTheMusicAndStopsTheSoundsOnceAndTheMenuRootDraws) {
  Frame();
  Make(1);
  SetGameMode(4);
  log_.Clear();
  field_->Exec();
  EXPECT_NE(log_.Take().find("StartMusicFade(30,0) StopAllSe()"), std::string::npos);
  field_->Exec();  // the stage word runs: no second fade
  EXPECT_EQ(log_.Take().find("StartMusicFade"), std::string::npos);
  // The root draws are compared as a difference, so the check does not depend on how many were
  // counted earlier.
  const int32_t draws = MenuPages().rootDraws;
  g_powerState.fieldLoadStage = 0;
  field_->Draw(Frame());
  EXPECT_EQ(MenuPages().rootDraws, draws + 1);
}

// Map 10 is the counterexample. The same piece of kind 143 is put in the list there, and the link
// must stay null.
TEST_F(FieldSteps, OnMap78ThePieceOfKind143BecomesTheFirstMapPartsLinkedObject) {
  for (int32_t map : {78, 10}) {
    Make(0, map);
    ASSERT_NE(field::MainMapParts[0], nullptr);
    CTCharStatus kind(143, 0);
    auto* piece = new Probe("piece", &log_);
    piece->status = &kind;
    field_->GetObjectList()->Append(piece);
    field_->Exec();
    EXPECT_EQ(field::MainMapParts[0]->linkedObject, map == 78 ? piece : nullptr) << map;
    // The status is a local of the loop body and the piece merely borrows it. It is taken back
    // before the field is destroyed.
    piece->status = nullptr;
    delete field_;
    field_ = nullptr;
  }
}

// The threshold is the float at byte 16 of a material layer.
float Threshold(VtgModelFile* model) {
  // Copied with memcpy, as the layer's data is reached as raw bytes and a cast to a float pointer
  // would assume type and alignment. The path leads to layer 0 of the first material, so other
  // layers are not looked at.
  float ref;
  std::memcpy(&ref, VtgChunk__GetData(VtgMaterial__GetLayer(VtgChunk__GetListItem(&model->root, 0, 0), 0)) + 16, 4);
  return ref;
}

// Writes the same four bytes that Threshold reads, so a test can restore a known value and see
// whether a later step changes it.
void SetThreshold(VtgModelFile* model, float ref) {
  std::memcpy(VtgChunk__GetData(VtgMaterial__GetLayer(VtgChunk__GetListItem(&model->root, 0, 0), 0)) + 16, &ref, 4);
}

// A sample model with its own bytes. file points into copy, and the model is relocated before
// SetThreshold walks its chunks. The starting threshold of 0.5 is exact as a float and far from
// the 0.01 that the field writes.
struct Model {
  Model() : copy(writers::WriteModel(SampleModel())) {
    file = copy.As<VtgModelFile>();
    VtgModelFile__Relocate(file, copy.size);
    SetThreshold(file, 0.5f);
  }
  GuestCopy copy;
  VtgModelFile* file;
};

TEST_F(FieldSteps, TheFirstActiveStepSetsTheAlphaTestThresholdOfObjectsAndOverlaysOnly) {
  Make(0);
  Model object, overlay, sky, background;
  field_->GetObjectList()->Append(new Probe("obj", &log_, object.file));
  field_->GetOverlayList()->Append(new Probe("ov", &log_, overlay.file));
  field_->GetSkyList()->Append(new Probe("sky", &log_, sky.file));
  field_->GetBackgroundList()->Append(new Probe("bg", &log_, background.file));
  // Pausing first shows that a paused step does not use up the one-time change: the threshold is
  // still 0.5 afterwards, and the next running step sets it.
  field_->SetPaused(1);
  field_->Exec();
  EXPECT_EQ(Threshold(object.file), 0.5f) << "a paused step is not the first active one";
  field_->SetPaused(0);
  field_->Exec();
  EXPECT_FLOAT_EQ(Threshold(object.file), 0.01f);
  EXPECT_FLOAT_EQ(Threshold(overlay.file), 0.01f);
  EXPECT_EQ(Threshold(sky.file), 0.5f);
  EXPECT_EQ(Threshold(background.file), 0.5f);
  // Putting 0.5 back makes a second write visible. Without this, a step that wrote 0.01 again
  // would look the same as one that wrote nothing.
  SetThreshold(object.file, 0.5f);
  SetThreshold(overlay.file, 0.5f);
  field_->Exec();
  EXPECT_EQ(Threshold(object.file), 0.5f) << "later steps leave it";
  EXPECT_EQ(Threshold(overlay.file), 0.5f);
}

// A model effect handed to the field steps in its list and goes
// with the slot once its end is asked for.
TEST_F(FieldSteps, AnAdoptedModelEffectStepsInItsListUntilItsEndIsAsked) {
  Make(0);
  Model a, b;
  auto* second = new CTEffectModel(a.file);
  auto* first = new CTEffectModel(b.file);
  second->uvScroll = 1;
  second->scrollU = 0.25f;
  ASSERT_TRUE(field_->AdoptModelEffect(second, 1));
  ASSERT_TRUE(field_->AdoptModelEffect(first, 0));
  // A null effect is refused with false, so the caller can tell that nothing was taken.
  EXPECT_FALSE(field_->AdoptModelEffect(nullptr, 1));
  // The counts are taken after both adoptions and so include the two effects. The differing second
  // arguments put them in different lists, which is why each list loses exactly one at the end.
  const uint32_t objects = field_->GetObjectList()->count, backgrounds = field_->GetBackgroundList()->count;
  field_->Exec();
  EXPECT_EQ(field_->GetObjectList()->count, objects);
  second->endRequest = 1;
  first->endRequest = 1;
  field_->Exec();
  EXPECT_EQ(field_->GetObjectList()->count, objects - 1);
  EXPECT_EQ(field_->GetBackgroundList()->count, backgrounds - 1);
}

// The position and flag 6 must be in the holder before Make, as the field reads them while it is
// built. It also clears the flag, so one load places the player once.
TEST_F(FieldSteps, AFieldBuiltAfterALoadPlacesPlayerOneAtTheSavedPosition) {
  float* saved = holder_.GetSavedPlayerPosition();
  saved[0] = 5.0f, saved[1] = -6.0f, saved[2] = 70.0f;
  holder_.SetFlag6(1);
  Make(0);
  const VtgVector* at = GetPlayer()->GetPosition();
  EXPECT_EQ(at->x, 5.0f);
  EXPECT_EQ(at->y, -6.0f);
  EXPECT_EQ(at->z, 70.0f);
  EXPECT_EQ(holder_.GetFlag6(), 0);
  const VtgVector look = field_->GetCameraTarget();
  EXPECT_EQ(look.x, 5.0f) << "the camera looks at the player";
  EXPECT_EQ(look.z, 70.0f);
  // Without the flag the player stays at the entry.
  delete field_;
  field_ = nullptr;
  // The holder still has the saved z of 70. The cleared flag is what keeps this second field from
  // using it.
  Make(0);
  EXPECT_NE(GetPlayer()->GetPosition()->z, 70.0f);
}

TEST_F(FieldSteps, TheStatusGoesToTheSaveBlockAtTheEndAndComesBackAtTheNextStartButNotOnMap71) {
  CreateSaveBlock();
  SetSaveBlockFlags(0);
  Make(0, 9);
  ASSERT_NE(GetPlayerStatus(), nullptr) << "player 1 carries the status";
  EXPECT_NE(GetMapPointState(14), 0) << "the area's map points are open";
  // The hp is set below the maximum, so finding 150 later proves a restore and not a refill.
  GetPlayerStatus()->maxHp = 200;
  GetPlayerStatus()->hp = 150.0f;
  delete field_;
  field_ = nullptr;
  EXPECT_NE(GetSaveBlockFlags() & kBlockSnapshot, 0u) << "stored at the end";
  // The snapshot flag surviving Make shows that map 71 did not restore. The flag is then cleared
  // by hand, and its staying clear after the delete shows that map 71 did not store either.
  Make(0, 71);  // map 71 neither restores nor stores
  EXPECT_NE(GetSaveBlockFlags() & kBlockSnapshot, 0u);
  SetSaveBlockFlags(0);
  delete field_;
  field_ = nullptr;
  EXPECT_EQ(GetSaveBlockFlags() & kBlockSnapshot, 0u);
  // The flag is raised by hand, while the block still holds the 150 stored at the end of map 9.
  SetSaveBlockFlags(kBlockSnapshot);
  Make(0);
  ASSERT_NE(GetPlayerStatus(), nullptr);
  EXPECT_EQ(GetPlayerStatus()->hp, 150.0f) << "restored at the start";
  EXPECT_EQ(GetSaveBlockFlags() & kBlockSnapshot, 0u);
  // The field goes before the save block is freed, because its end on this map stores the status
  // into the block.
  delete field_;
  field_ = nullptr;
  FreeSaveBlock();
}

TEST_F(FieldSteps, WhileAnEventRunsASaveTakesTheCompanionFromTheLastOfItsScriptIdsFound) {
  Make(0);
  // Script ids 1 and 8 are the kinds 2 and 9; id 8 comes last.
  CTCharStatus first(2, 0), last(9, 0);
  // Each companion stands at (x, 1, -x), so the saved x and z together tell which one was taken.
  // The status is a borrowed pointer to a local of the test.
  auto put = [&](CTCharStatus* status, float x) {
    auto* o = new Probe("companion", &log_);
    o->status = status;
    o->position = {x, 1.0f, -x, 1.0f};
    field_->GetObjectList()->Append(o);
  };
  put(&first, 3.0f);
  uint8_t bytes[64] = {};
  CMBitWriter writer;
  writer.Init(bytes, sizeof bytes);
  holder_.SaveState(&writer);
  EXPECT_EQ(holder_.GetSavedCompanionPosition()[0], 0.0f) << "no event: the companion is kept";
  const std::string text = scripttext::Make("10\n");
  CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_NE(GetEventMng(), nullptr);
  // Both companions are now in the list, at x 3 and x 7. The save must give 7, from the higher
  // script id.
  put(&last, 7.0f);
  writer.Init(bytes, sizeof bytes);
  holder_.SaveState(&writer);
  EXPECT_EQ(holder_.GetSavedCompanionPosition()[0], 7.0f);
  EXPECT_EQ(holder_.GetSavedCompanionPosition()[2], -7.0f);
  CMEventMng::Destroy();
  ObjList* list = field_->GetObjectList();
  // The two statuses end with this test body, while the field lives on until TearDown. Clearing
  // the pointers keeps its destruction away from statuses that are gone.
  for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get()) n->value.get()->status = nullptr;
}

TEST_F(FieldSteps, ASaveOnAFieldStoresWherePlayerOneStands) {
  Make(0);
  *GetPlayer()->GetPosition() = {12.5f, -3.0f, 40.25f, 1.0f};
  uint8_t bytes[64] = {};
  CMBitWriter writer;
  writer.Init(bytes, sizeof bytes);
  holder_.SaveState(&writer);
  EXPECT_EQ(holder_.GetSavedPlayerPosition()[0], 12.5f);
  // A fresh holder, so the values it shows after LoadState can have come from nowhere but the
  // written bytes. Flush returns the length handed to the reader.
  CMMapDataImp loaded;
  CMBitReader reader;
  reader.Init(bytes, writer.Flush());
  loaded.LoadState(11, &reader);
  EXPECT_EQ(loaded.GetSavedPlayerPosition()[0], 12.5f);
  EXPECT_EQ(loaded.GetSavedPlayerPosition()[1], -3.0f);
  EXPECT_EQ(loaded.GetSavedPlayerPosition()[2], 40.25f);
  EXPECT_EQ(loaded.GetFieldPosition()->GetMapNo(), 10);
  // Without a player the holder keeps what it had.
  delete field_;
  field_ = nullptr;
  ASSERT_EQ(GetPlayer(), nullptr);
  CMBitWriter again;
  again.Init(bytes, sizeof bytes);
  // With no player to read, SaveState keeps the position the holder already had instead of
  // overwriting it.
  loaded.SaveState(&again);
  EXPECT_EQ(loaded.GetSavedPlayerPosition()[2], 40.25f);
}

// What a common enemy hands the field joins its object list: the broken-off
// part, the bomb and the overlay model, which it ends when asked.
TEST_F(FieldSteps, TheCommonEnemiesPartsBombsAndOverlaysJoinTheObjectList) {
  Make(0);
  CMEnemyWorld* world = field::GetEnemyWorldImp();
  ObjList* list = field_->GetObjectList();
  const uint32_t before = list->count;
  VtgMatrix at;
  VtgMath__MtxIdentity(&at);
  at.col[3] = {5, -10, 5, 1};
  world->BreakOffPart("tate.vtr", 12, at, {1, -1, 0, 0}, {0, 0, 0, 0}, 0.1f, 0.0f);
  world->ThrowBomb({0, -11.5f, 0, 1}, 0.0f, {0, 0, 5, 0}, 0, nullptr);
  // New objects join at the end of the list, so the node before End is the one just added. The
  // cast also checks its type.
  auto* bomb = dynamic_cast<field::CTThrowObj*>(list->End()->prev.get()->value.get());
  ASSERT_NE(bomb, nullptr);
  EXPECT_FLOAT_EQ(bomb->flightVelocity.z, 5.0f) << "a thrown bomb flies as the thrower aimed it";
  actors::CTValObj wearer(nullptr, nullptr, nullptr, 0);
  // The caller gets an untyped handle, so the prop itself is fetched from the end of the list. The
  // count is then three higher: the part, the bomb and the overlay.
  void* overlay = world->MakeCompanion(&wearer, nullptr);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(list->count, before + 3);
  auto* prop = dynamic_cast<field::CTTutProp*>(list->End()->prev.get()->value.get());
  ASSERT_NE(prop, nullptr);
  EXPECT_NE(prop->host.Get(), nullptr);
  // Ending the overlay marks it for removal and lets go of its host at once. The wearer is a
  // local, so the prop must not keep hold of it.
  world->EndCompanion(overlay);
  EXPECT_EQ(prop->removeWord, 1u);
  EXPECT_EQ(prop->host.Get(), nullptr);
  world->SetExitCode(13);
  EXPECT_EQ(field_->GetExitCode(), 13);
}

}  // namespace
