// The field hosts and the map load process.
#include "flow/COFieldHostProc.h"

#include "flow/CMEventMng.h"
#include "flow/CMEventScript.h"
#include "flow/CMProcMng.h"
#include "flow/COFieldGameProcImp.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSoundMng.h"
#include "ui/CMFader.h"
#include "vtg/VtgMath.h"

namespace {

// Runs field play in steps around one child process: a host step executes or replaces child_ and
// names the next step with Go. The game host goes from field to movie and back by saving to the
// save image, freeing the field and the sound manager, and restoring afterwards. The menu host
// moves between the versus menu and the field, with a wait of 70 frames each way. The map load
// process walks its own step table instead. Sound, save block and field are set up and torn down
// here, largely through the FieldPlay() links.
COGameHostProcImp* g_host = nullptr;

// Does nothing when there is no event manager or script. The script is reached through the
// manager, so this has to run before CMEventMng::Destroy.
void DeleteSceneSet() {
  if (CMEventMng* events = GetEventMng())
    if (CMEventScript* script = events->GetScript()) script->DeleteSceneSet();
}

void CreateSceneSet() {
  if (CMEventMng* events = GetEventMng())
    if (CMEventScript* script = events->GetScript()) script->CreateSceneSet();
}

void LoadSe(int32_t group) {
  if (CMSoundMng* sound = GetSoundMng()) sound->LoadSeGroup(group);
}

CMSaveImage* SaveImage() {
  CMProcMng* mng = GetProcMng();
  return mng ? mng->GetSaveImage() : nullptr;
}

}  // namespace

CMProc* MakeGameHostProc(int32_t kind, int32_t value) { return new COGameHostProcImp(kind, value); }
CMProc* MakeMenuHostProc() { return new COMenuHostProcImp(); }
CMProc* MakeMapLoadProc(int32_t map) { return new COMapLoadProcImp(map); }

COGameHostProcImp* COGameHostProcImp::GetInstance() { return g_host; }

COGameHostProcImp::COGameHostProcImp(int32_t kind, int32_t value)
    : COHostProcBase(&COGameHostProcImp::StartField), kind_(kind), value_(value) {
  // Both instance pointers are set before StartField runs below, so code reached from there can
  // already find this host.
  g_host = this;
  SetInstance(this);
  CMEventMng::Create();
  FieldPlay().createSaveBlock();
  // Called directly, so the field child already exists when the constructor returns and the first
  // step to run is FieldRunning.
  StartField();
}

COGameHostProcImp::~COGameHostProcImp() {
  DeleteSceneSet();
  CMEventMng::Destroy();
  delete child_;
  child_ = nullptr;
  FieldPlay().freeSaveBlock();
  // The flag is false from PrepareMovie until the next StartField, when the sound manager is
  // already gone and must not be destroyed again.
  if (soundMng_) DestroySoundMng();
  g_host = nullptr;
  // Clears the shared instance only while it still points here, so another host that has
  // registered itself stays in place.
  if (COGameHostProc::GetInstance() == this) SetInstance(nullptr);
}

void COGameHostProcImp::SetMovie(int32_t n) {
  movieNumber_ = n;
  if (COFieldGameProc* game = COFieldGameProc::GetInstance()) game->RequestMovie(n);
}

uint32_t COGameHostProcImp::StartField() {
  // After a movie the old child is the movie player. It goes first, because it uses the memory the
  // sound manager is about to need.
  delete child_;
  child_ = nullptr;
  CreateSoundMng();
  soundMng_ = true;
  // Must follow CreateSoundMng, since LoadSe silently skips the group when there is no manager.
  LoadSe(367);
  child_ = MakeFieldGameProc();
  CMEventMng* events = GetEventMng();
  switch (kind_) {
    case kRestore:
      // PrepareMovie deleted the scene set along with the old field, so it is made again before
      // the saved image is loaded into the new child.
      CreateSceneSet();
      if (CMSaveImage* image = SaveImage()) image->LoadInto(child_);
      break;
    case kAreaEntry:
      if (events) events->StartAreaEntry(value_);
      break;
    case kSubEntry:
      if (events) events->StartSubEntry(value_);
      break;
    default:
      if (events) events->StartScenario(value_);
      break;
  }
  Go(&COGameHostProcImp::FieldRunning);
  return 0;
}

// Code 0 keeps the field running and 24 starts a movie. Any other code is handed up as the host's
// own result.
uint32_t COGameHostProcImp::FieldRunning() {
  const uint32_t code = child_ ? child_->Exec() : 0;
  if (code == 0) return 0;
  if (code == 24) {
    // Copied now because PrepareMovie deletes the field process that holds the number.
    if (COFieldGameProc* game = COFieldGameProc::GetInstance()) movieNumber_ = game->GetMovieNumber();
    Go(&COGameHostProcImp::PrepareMovie);
    return 0;
  }
  return code;
}

uint32_t COGameHostProcImp::PrepareMovie() {
  // The state must be saved while the child is alive. Setting kind_ to kRestore then makes
  // StartField load this image instead of starting the first scenario or entry again.
  if (CMSaveImage* image = SaveImage()) image->SaveFrom(child_);
  kind_ = kRestore;
  DeleteSceneSet();
  delete child_;
  child_ = nullptr;
  // The movie player needs the sound manager's memory.
  DestroySoundMng();
  soundMng_ = false;
  Go(&COGameHostProcImp::StartMovie);
  return 0;
}

uint32_t COGameHostProcImp::StartMovie() {
  child_ = FieldPlay().makeMovie();
  if (child_) child_->SetParam(static_cast<uint32_t>(movieNumber_));
  Go(&COGameHostProcImp::MovieRunning);
  return 0;
}

uint32_t COGameHostProcImp::MovieRunning() {
  // A null child, which the default makeMovie link gives, counts as a finished movie, so play
  // still returns to the field.
  if (!child_ || child_->Exec() == 1) {
    movieNumber_ = kNoMovie;
    Go(&COGameHostProcImp::Restart);
  }
  return 0;
}

// Only switches the step; the finished movie player stays in child_ until StartField deletes it.
uint32_t COGameHostProcImp::Restart() {
  Go(&COGameHostProcImp::StartField);
  return 0;
}

// The order must match SaveState: in b the save block comes before the child's data, and in a the
// child's data comes before the events. Swapping two calls on one side would misread the streams.
void COGameHostProcImp::LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) {
  FieldPlay().loadSaveBlock(version, b);
  if (child_) child_->LoadState(version, a, b);
  if (CMEventMng* events = GetEventMng()) events->LoadState(version, a);
}

void COGameHostProcImp::SaveState(CMBitWriter* a, CMBitWriter* b) {
  FieldPlay().storeSaveBlock(b);
  if (child_) child_->SaveState(a, b);
  if (CMEventMng* events = GetEventMng()) events->SaveState(a);
}

// Makes no child yet. The first step, StartMenu, does that once sound, save block and event
// manager exist.
COMenuHostProcImp::COMenuHostProcImp() : COHostProcBase(&COMenuHostProcImp::StartMenu) {
  CreateSoundMng();
  LoadSe(0);
  LoadSe(367);
  FieldPlay().menuFlags(1, 32);
  FieldPlay().createSaveBlock();
  CMEventMng::Create();
}

COMenuHostProcImp::~COMenuHostProcImp() {
  // The scene set first: it switches off walls in the field's hit list and
  // its talk window lives in the field's window manager.
  DeleteSceneSet();
  DeleteChild();
  FieldPlay().freeSaveBlock();
  CMEventMng::Destroy();
  DestroySoundMng();
  FieldPlay().adhocDisconnect();
  FieldPlay().menuFlags(124, 0);
}

void COMenuHostProcImp::DeleteChild() {
  if (childIsField_) DeleteSceneSet();
  delete child_;
  child_ = nullptr;
  childIsField_ = false;
}

uint32_t COMenuHostProcImp::StartMenu() {
  DeleteChild();
  child_ = FieldPlay().makeVersusMenu();
  CMProcMng* mng = GetProcMng();
  if (mng && mng->GetFader()) mng->GetFader()->FadeInFromBlack();
  musicSlot_ = FieldPlay().loadMusic(41);
  FieldPlay().playMusic(musicSlot_);
  if (mng) mng->SetLoadingMark(0);
  Go(&COMenuHostProcImp::MenuRunning);
  return 0;
}

// Code 2 fades out and leads to the field, while 17 or 1 ends the host with 1. Other codes keep
// the menu up.
uint32_t COMenuHostProcImp::MenuRunning() {
  const uint32_t code = child_ ? child_->Exec() : 0;
  if (code == 2) {
    CMProcMng* mng = GetProcMng();
    if (mng && mng->GetFader()) mng->GetFader()->FadeOutToBlack();
    FieldPlay().startMusicFade(30, 0.0f);
    Go(&COMenuHostProcImp::WaitBeforeField);
    return 0;
  }
  return code == 17 || code == 1 ? 1 : 0;
}

uint32_t COMenuHostProcImp::WaitBeforeField() {
  // Holds the music slot until 70 frames have passed, leaving time for the fade before the music
  // is unloaded.
  if (frames_ < kWaitFrames) return 0;
  FieldPlay().unloadMusic(musicSlot_);
  musicSlot_ = -1;
  Go(&COMenuHostProcImp::StartField);
  return 0;
}

uint32_t COMenuHostProcImp::StartField() {
  DeleteChild();
  // The cast is needed for GetHolder, which the implementation class declares. The holder is used
  // at once, so the process must have one as soon as it is made.
  COFieldGameProcImp* game = static_cast<COFieldGameProcImp*>(MakeFieldGameProc());
  child_ = game;
  childIsField_ = true;
  *game->GetHolder()->GetFlags() |= CMMapDataHolder::kMenuLock;
  CMProcMng* mng = GetProcMng();
  if (CMEventMng* events = GetEventMng()) events->StartAreaEntry(mng ? mng->GetAreaId() : 0);
  Go(&COMenuHostProcImp::FieldRunning);
  return 0;
}

uint32_t COMenuHostProcImp::FieldRunning() {
  const uint32_t code = child_ ? child_->Exec() : 0;
  // Both codes lead back to the menu rather than ending the host. Other codes are ignored, and
  // this step itself returns 0 every time.
  if (code == 17 || code == 1) Go(&COMenuHostProcImp::WaitBeforeMenu);
  return 0;
}

uint32_t COMenuHostProcImp::WaitBeforeMenu() {
  // The field child is still alive during the wait; StartMenu deletes it, scene set first.
  if (frames_ >= kWaitFrames) Go(&COMenuHostProcImp::StartMenu);
  return 0;
}

COMapLoadProcImp::COMapLoadProcImp(int32_t map) {
  holder_ = FieldPlay().makeHolder();
  CreateSoundMng();
  for (int32_t group : {0, 79, 367, 94, 389, 439, 729}) LoadSe(group);
  holder_->LoadMapPack(map, 0);
  FieldPlay().createSaveBlock();
  FieldPlay().createEffectScript();
}

COMapLoadProcImp::~COMapLoadProcImp() {
  FieldPlay().destroyEffectScript();
  FieldPlay().freeSaveBlock();
  // The field was built from holder_, so it is deleted before the holder.
  delete field_;
  field_ = nullptr;
  DestroySoundMng();
  delete holder_;
  holder_ = nullptr;
}

uint32_t COMapLoadProcImp::Exec() {
  using Step = int32_t (COMapLoadProcImp::*)();
  // A step that returns nonzero moves step_ on by one. Step3 returns 0, so step_ stops at 3 and
  // never runs past the table.
  static constexpr Step kSteps[4] = {&COMapLoadProcImp::Step0, &COMapLoadProcImp::Step1, &COMapLoadProcImp::Step2,
                                     &COMapLoadProcImp::Step3};
  const Step step = kSteps[step_];  // copied out first: see CODataMenuProcImp::Call
  if ((this->*step)()) {
    ++step_;
    frames_ = 0;
  } else {
    ++frames_;
  }
  // field_ is null until Step1 makes it, and it is then executed in that same call.
  return field_ ? field_->Exec() : 0;
}

int32_t COMapLoadProcImp::Step0() { return holder_->IsLoadIdle() ? 1 : 0; }

// Reached only after Step0 has seen the load go idle. It returns 1 so that it runs once; a second
// run would overwrite field_ and lose the first field.
int32_t COMapLoadProcImp::Step1() {
  holder_->PrepareField();
  field_ = FieldPlay().makeField(1, holder_);
  static const VtgVector kKeys[3][2] = {
      {{-100, -105, -250, 1}, {100, -108, -200, 1}},
      {{500, -15, -200, 1}, {5000, -15, -200, 1}},
      {{2500, -8, -750, 1}, {4500, -8, -750, 1}},
  };
  for (const auto& key : kKeys) FieldPlay().addCameraKeyPoint(key[0], key[1]);
  return 1;
}

int32_t COMapLoadProcImp::Step2() {
  FieldPlay().setHudMode(1);
  return 1;
}

void COMapLoadProcImp::Draw(VtgContext* context) {
  if (field_) field_->Draw(context);
}
void COMapLoadProcImp::DrawDebug(VtgContext* context) {
  if (field_) field_->DrawDebug(context);
}
void COMapLoadProcImp::EndFrame() {
  if (field_) field_->EndFrame();
}
