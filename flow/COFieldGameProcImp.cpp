// The field game process: map data, field, free play, events, data menu and
// the field music.
#include "flow/COFieldGameProcImp.h"

#include "core/CMHeapMng.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "core/DebugFlags.h"
#include "core/PowerState.h"
#include "core/Trace.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventScript.h"
#include "flow/CMMenuLinks.h"
#include "flow/CMProcMng.h"
#include "flow/EventIdKind.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSoundMng.h"
#include "iface/CTValObj.h"
#include "ui/CMTelop.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

constexpr uint32_t kAlphaTestOff = 0x22000000;
// Numbers from 44 up are neither reserved by SetMusic nor played by MusicPlay; the battle music,
// 43, is the last that passes.
constexpr int32_t kMusicLimit = 44;
constexpr int32_t kBattleMusic = 43;
constexpr uint32_t kPlayerInBattle = 0x80000;

struct Pair {
  uint8_t a, b, value;
};
// The order within a pair counts: (12, 7) gives 17 but (7, 12) gives 5. A new row needs the count
// in the assertion below raised as well.
constexpr Pair kPairs[] = {
    {46, 5, 17},  {47, 5, 17},  {12, 7, 17},  {7, 12, 5},   {24, 14, 5},  {14, 24, 1},  {14, 25, 1},  {43, 27, 1},
    {43, 28, 1},  {27, 43, 22}, {28, 43, 22}, {5, 46, 22},  {5, 47, 22},  {6, 0, 18},   {7, 11, 19},  {15, 11, 19},
    {42, 11, 19}, {57, 11, 19}, {58, 11, 19}, {68, 11, 19}, {8, 9, 20},   {12, 15, 6},  {14, 17, 6},  {76, 13, 6},
    {11, 15, 6},  {42, 15, 6},  {57, 15, 6},  {58, 15, 6},  {68, 15, 6},  {19, 20, 7},  {13, 22, 11}, {13, 23, 11},
    {41, 29, 2},  {27, 42, 3},  {28, 42, 3},  {11, 42, 3},  {15, 42, 3},  {57, 42, 3},  {58, 42, 3},  {68, 42, 3},
    {30, 38, 4},  {41, 39, 4},  {46, 48, 23}, {47, 48, 23}, {43, 57, 24}, {11, 57, 24}, {15, 57, 24}, {42, 57, 24},
    {58, 57, 24}, {68, 57, 24}, {49, 54, 25}, {43, 45, 26}, {11, 68, 9},  {42, 68, 9},  {15, 68, 9},  {57, 68, 9},
    {58, 68, 9},  {68, 70, 10}, {76, 58, 27}, {11, 58, 27}, {42, 58, 27}, {15, 58, 27}, {57, 58, 27}, {68, 58, 27},
    {0, 6, 12},   {8, 7, 12},   {15, 12, 12}, {5, 6, 12},   {11, 7, 12},  {17, 14, 13}, {41, 26, 13}, {27, 26, 13},
    {28, 26, 13}, {26, 27, 14}, {26, 28, 14}, {42, 27, 14}, {42, 28, 14}, {57, 43, 14}, {46, 43, 14}, {47, 43, 14},
    {43, 46, 15}, {43, 47, 15}, {48, 46, 15}, {48, 47, 15}, {6, 5, 15},   {57, 76, 16}, {58, 76, 16},
};
static_assert(sizeof(kPairs) / sizeof(kPairs[0]) == 87);

// Holds the concrete type, next to the base class pointer that SetInstance keeps.
COFieldGameProcImp* g_instance = nullptr;

CMEventScript* Script() {
  CMEventMng* events = GetEventMng();
  return events ? events->GetScript() : nullptr;
}

uint16_t Pressed() {
  CMPadState* pad = GetPadState(0);
  // Without a pad no button counts as pressed, so callers can test bits directly.
  return pad ? pad->buttons.pressed : 0;
}

CMBgmStack* Music() {
  CMProcMng* mng = GetProcMng();
  return mng ? mng->GetBgmStack() : nullptr;
}

}  // namespace

// One row per state, in the order of the state numbers: enter, exec, draw, debug draw, end of
// frame, leave. Only the data menu has a leave entry, and the field's EndFrame is called only in
// free play and events.
const COFieldGameProcImp::Row COFieldGameProcImp::kRows[kStates] = {
    {&COFieldGameProcImp::Nothing, &COFieldGameProcImp::ExecWaitMap, &COFieldGameProcImp::NothingDraw,
     &COFieldGameProcImp::NothingDraw, &COFieldGameProcImp::Nothing, &COFieldGameProcImp::Nothing},
    {&COFieldGameProcImp::EnterMakeField, &COFieldGameProcImp::ExecMakeField, &COFieldGameProcImp::NothingDraw,
     &COFieldGameProcImp::NothingDraw, &COFieldGameProcImp::Nothing, &COFieldGameProcImp::Nothing},
    {&COFieldGameProcImp::EnterFreePlay, &COFieldGameProcImp::ExecFreePlay, &COFieldGameProcImp::DrawPlay,
     &COFieldGameProcImp::DrawFieldDebug, &COFieldGameProcImp::FieldEndFrame, &COFieldGameProcImp::Nothing},
    {&COFieldGameProcImp::EnterDataMenu, &COFieldGameProcImp::ExecDataMenu, &COFieldGameProcImp::DrawDataMenu,
     &COFieldGameProcImp::DrawFieldDebug, &COFieldGameProcImp::Nothing, &COFieldGameProcImp::LeaveDataMenu},
    {&COFieldGameProcImp::Nothing, &COFieldGameProcImp::ExecEvent, &COFieldGameProcImp::DrawPlay,
     &COFieldGameProcImp::DrawFieldDebug, &COFieldGameProcImp::FieldEndFrame, &COFieldGameProcImp::Nothing},
};

COFieldGameProc* MakeFieldGameProc() { return new COFieldGameProcImp(); }

COFieldGameProcImp* COFieldGameProcImp::GetInstance() { return g_instance; }

COFieldGameProcImp::COFieldGameProcImp() {
  holder_ = FieldPlay().makeHolder();
  // Both instance pointers are set before the storehouse and the data menu are made, so code run
  // by those calls can already find this object.
  g_instance = this;
  SetInstance(this);
  FieldPlay().createStorehouse();
  CMWindowMng::Create(1);
  dataMenu_ = FieldPlay().makeDataMenu();
  FieldPlay().createEffectScript();
}

COFieldGameProcImp::~COFieldGameProcImp() {
  if (CMProcMng* mng = GetProcMng()) {
    mng->SetLoadingMark(0);
    if (CMBgmStack* music = mng->GetBgmStack()) music->PopTo(0);
  }
  // The field goes before the holder it was made with, and the field and the data menu go before
  // the window manager.
  delete field_;
  field_ = nullptr;
  delete dataMenu_;
  dataMenu_ = nullptr;
  CMWindowMng::Destroy();
  FieldPlay().destroyStorehouse();
  FieldPlay().destroyEffectScript();
  g_instance = nullptr;
  if (COFieldGameProc::GetInstance() == this) SetInstance(nullptr);
  FieldPlay().destroySeBankLoader();
  delete holder_;
  holder_ = nullptr;
}

// The old state's leave entry runs first, then the new state's enter entry. The number indexes
// kRows directly, so it must be a valid state.
void COFieldGameProcImp::ChangeState(int32_t n) {
  // Copied out first: see CODataMenuProcImp::Call.
  const auto leave = kRows[state_].leave;
  (this->*leave)();
  state_ = n;
  if (TraceOn(TraceTopic::kProcess)) TraceLine(TraceTopic::kProcess, "field-state=%d", n);
  const auto enter = kRows[state_].enter;
  (this->*enter)();
}

// Steps the current state, then lets pending requests overrule its result: a movie first, then
// leaving, and only then ActOn. If both are pending, the leave request waits for the next call.
uint32_t COFieldGameProcImp::Exec() {
  // The first state is told at the first step, after the host's switch.
  if (steps_ == 0 && TraceOn(TraceTopic::kProcess)) TraceLine(TraceTopic::kProcess, "field-state=%d", state_);
  fader_.Update();
  FieldPlay().stepSeBank();
  const auto exec = kRows[state_].exec;
  const int32_t r = (this->*exec)();
  ++steps_;
  // Codes 24 and 5 that ExecFreePlay returns for pending requests end in these two branches and do
  // not reach ActOn.
  if (movieRequested_) {
    movieRequested_ = 0;
    if (CMProcMng* mng = GetProcMng())
      if (CMSaveImage* image = mng->GetSaveImage()) image->DoSave(0);
    return 24;
  }
  if (leaveRequested_) {
    leaveRequested_ = 0;
    // Goes straight to the data menu, without the checks on field and player that ActOn makes for
    // code 5.
    ChangeState(kDataMenu);
    return 0;
  }
  return r != 0 ? ActOn(r) : 0;
}

// Turns a state's nonzero result into a state change or into Exec's own result. The same number
// differs by state: 1 means loaded while waiting for a map, an exit taken in free play, and
// finished in the data menu or an event.
uint32_t COFieldGameProcImp::ActOn(int32_t r) {
  CMEventMng* events = GetEventMng();
  switch (state_) {
    case kWaitMap:
    case kMakeField:
      if (r == 1) ChangeState(kEvent);
      return 0;
    case kFreePlay:
      switch (r) {
        case 17:
          leaving_ = 1;
          return 17;
        case 25:
          return 25;
        case 12:
          // The event state is entered only if the event manager accepts the target, whose kind is
          // first turned into an event id.
          if (field_ && events &&
              events->TalkToObject(KindToEventId(static_cast<uint32_t>(field_->GetTalkTargetKind()))))
            ChangeState(kEvent);
          return 0;
        case 15:
          // The trigger check already succeeded in ExecFreePlay; codes 18 and 26 below still need
          // a start call that may refuse.
          ChangeState(kEvent);
          return 0;
        case 18:
          if (events && events->StartTriggered()) ChangeState(kEvent);
          return 0;
        case 26:
          if (events && events->StartQueued()) ChangeState(kEvent);
          return 0;
        case 5: {
          CTPlayer* player = GetPlayer();
          // START opens the menu only for a living player in a field that allows it.
          if (player && field_ && field_->IsMenuAllowed() && !player->IsDead()) ChangeState(kDataMenu);
          return 0;
        }
        case 1: {
          if (!field_) return 0;
          int32_t i = field_->GetExitIndex();
          // An index outside the filled entries takes entry 0.
          if (i < 0 || i > entryCount_ || i >= kMaxEntries) i = 0;
          // An entry without a positive label leads nowhere and play goes on. Otherwise its entry
          // number is kept in mapEntry_, which RequestMap later passes on with the map pack.
          if (entries_[i].label > 0) {
            mapEntry_ = entries_[i].entry;
            if (events) events->JumpToLabel(entries_[i].label);
            ChangeState(kEvent);
            FieldPlay().resetCamera();
          }
          return 0;
        }
        default:
          return 0;
      }
    case kDataMenu:
      if (r == 1) ChangeState(kFreePlay);
      if (r == 17 || r == 25) {
        // From here ExecDataMenu gives the menu no more input, though it still steps it.
        leaving_ = 1;
        return static_cast<uint32_t>(r);
      }
      return 0;
    case kEvent:
      // Asked before the result is looked at, so leaving the field wins over a new map, a skip or
      // the event's end.
      if (events && events->ShouldLeaveField()) return 1;
      if (r == 16) ChangeState(kMakeField);
      // Skipping does not change the state; the event ends when a later Update reports it.
      if (r == 3 && events) events->Skip();
      if (r == 1) ChangeState(kFreePlay);
      return 0;
    default:
      return 0;
  }
}

int32_t COFieldGameProcImp::ExecWaitMap() {
  if (!holder_->IsLoadIdle()) return 0;
  return 1;
}

// Waits until loading is idle, stepping any field that exists meanwhile, then does all the setup
// in one call. The holder is prepared before the field is made from it. The result 1 leads into
// the event state, so this setup is not repeated.
int32_t COFieldGameProcImp::ExecMakeField() {
  if (field_) field_->Exec();
  if (!holder_->IsLoadIdle()) return 0;
  holder_->PrepareField();
  field_ = FieldPlay().makeField(0, holder_);
  if (field_) {
    if (CMWindow* navi = field_->GetNaviMapWindow()) {
      CMSystemConfig* config = GetSystemConfig();
      // Without a system config the map window is hidden.
      navi->SetVisible(config && config->GetOptionA());
    }
  }
  if (CMEventScript* script = Script()) {
    // RequestMap deletes the scene set with the old field, so it is made again here. Flag 7 goes
    // to 0 and the HUD is hidden until EnterFreePlay reverses both.
    script->CreateSceneSet();
    holder_->SetFlag7(0);
    script->HideHud();
  }
  RequestPlayerElementSe();
  if (CMProcMng* mng = GetProcMng()) {
    if (CMTelop* caption = mng->GetCaption()) caption->FadeOut(30);
    mng->SetLoadingMark(0);
  }
  return 1;
}

void COFieldGameProcImp::EnterFreePlay() {
  if (CMEventScript* script = Script()) {
    holder_->SetFlag7(1);
    script->ShowHud();
  }
}

// Besides a missing or dead player, player states 123 and 124 hold back triggers, watches and
// queued events.
bool COFieldGameProcImp::PlayerCanStartEvents() {
  CTPlayer* player = GetPlayer();
  if (!player || player->IsDead()) return false;
  const int32_t s = player->GetState();
  return s != 123 && s != 124;
}

int32_t COFieldGameProcImp::ExecFreePlay() {
  const uint16_t pressed = Pressed();
  // START is looked at before anything is stepped, and the holder's menu lock makes it count for
  // nothing.
  if ((pressed & kPadStart) && !(*holder_->GetFlags() & CMMapDataHolder::kMenuLock))
    return FieldPlay().gameMode() == 0 ? 5 : 0;
  if (movieRequested_) return 24;
  if (leaveRequested_) return 5;
  if (!field_) return 0;
  CMEventMng* events = GetEventMng();
  if (events) events->SyncPlayerPosition();
  StepMusic();
  const uint32_t r = field_->Exec();
  // The data menu is stepped in free play too, so one told to close in LeaveDataMenu can go on
  // closing.
  if (dataMenu_) dataMenu_->Exec();
  // A result of the field itself comes before any event check.
  if (r != 0) return static_cast<int32_t>(r);
  if (!events || !PlayerCanStartEvents()) return 0;
  // At most one kind of event is reported per step: triggers first, then watches, then the queue.
  if (events->CheckTriggers((pressed & kPadConfirm) != 0)) return 15;
  if (events->CheckWatches()) return 18;
  if (events->CheckQueuedEvent()) return 26;
  return 0;
}

void COFieldGameProcImp::EnterDataMenu() {
  // Effects stay off for as long as the menu state lasts; LeaveDataMenu turns them on again.
  FieldPlay().setEffectsEnabled(0);
  if (dataMenu_) dataMenu_->Open();
}

int32_t COFieldGameProcImp::ExecDataMenu() {
  if (!dataMenu_) return 0;
  if (!leaving_) dataMenu_->HandleInput();
  return static_cast<int32_t>(dataMenu_->Exec());
}

void COFieldGameProcImp::LeaveDataMenu() {
  RequestPlayerElementSe();
  FieldPlay().setEffectsEnabled(1);
  if (dataMenu_) dataMenu_->Close();
}

int32_t COFieldGameProcImp::ExecEvent() {
  // Pending requests are answered before the event manager or the field is stepped, the map before
  // the movie.
  if (mapRequested_) return 16;
  if (movieRequested_) return 24;
  CMEventMng* events = GetEventMng();
  int32_t r = 0;
  // A skip takes the place of this step's Update.
  if ((Pressed() & kPadStart) && events && events->CanSkip()) {
    r = 3;
  } else if (g_powerState.suspendState.load() == 0) {
    // Reached only while the suspend state is 0; otherwise the event stands still, but the field
    // below is still stepped.
    r = events && events->Update() ? 1 : 0;
  }
  // Tested after Update, because RequestMap deletes the field and clears the pointer.
  if (field_) {
    if (dataMenu_) dataMenu_->Exec();
    field_->Exec();
  }
  return r;
}

void COFieldGameProcImp::DrawPlay(VtgContext* context) {
  if (!field_) return;
  field_->Draw(context);
  // In free play and events the menu is drawn only while its backdrop is still active.
  if (dataMenu_ && dataMenu_->IsBackdropActive()) dataMenu_->Draw(context);
}

void COFieldGameProcImp::DrawDataMenu(VtgContext* context) {
  // Once the menu's backdrop covers the screen the field is not drawn; without a data menu it is.
  if (field_ && !(dataMenu_ && dataMenu_->IsBackdropFull())) field_->Draw(context);
  if (dataMenu_) dataMenu_->Draw(context);
}

void COFieldGameProcImp::DrawFieldDebug(VtgContext* context) {
  if (field_) field_->DrawDebug(context);
}

void COFieldGameProcImp::FieldEndFrame() {
  if (field_) field_->EndFrame();
}

void COFieldGameProcImp::Draw(VtgContext* context) {
  context_ = context;
  if (field_) {
    uint32_t* word = field_->GetDebugDrawWord();
    // Only the low six bits are replaced by the debug flags: 0x1C5 with flags 0x22 becomes 0x1E2.
    if (word) *word = (*word & ~0x3fu) | (GetDebugFlags() & 0x3f);
  }
  const auto draw = kRows[state_].draw;
  (this->*draw)(context);
  if (!context) return;
  GetMenuLinks().drawWorldMap(context);
  if (VtgPacket* packet = VtgPacket__Create(context, -0.9f)) {
    guest::GuestAddr begin = VtgPacket__BeginPostSegment(packet);
    // The blend preset and the alpha test word are written in front of the fader, which is drawn
    // into the same packet.
    if (uint32_t* w = guest::FromGuest<uint32_t>(begin)) {
      uint32_t* p = VtgRenderState__EmitBlendPreset(w, 16);
      *p++ = kAlphaTestOff;
      // The end is given in bytes from the words really written: three words end at begin + 12.
      VtgPacket__EndPostSegment(packet, begin + static_cast<uint32_t>((p - w) * 4));
    }
    fader_.Draw(packet);
  }
  if (field_) {
    field_->DrawLateObjects(context, -0.9f);
    uint32_t* word = field_->GetDebugDrawWord();
    // Bit 0x20 of the debug word turns off the event manager's drawing; without such a word it is
    // drawn.
    if (!(word && (*word & 0x20)))
      if (VtgPacket* packet = VtgPacket__Create(context, 0.5f))
        if (CMEventMng* events = GetEventMng()) events->Draw(packet);
  }
}

void COFieldGameProcImp::DrawDebug(VtgContext* context) {
  context_ = context;
  const auto drawDebug = kRows[state_].drawDebug;
  (this->*drawDebug)(context);
}

void COFieldGameProcImp::LoadState(uint32_t version, CMBitReader* a, CMBitReader*) {
  holder_->LoadState(version, a);
  // The entry comes out of the holder, so this has to follow its LoadState.
  SetMapEntry(holder_->GetLoadedEntry());
}

void COFieldGameProcImp::SaveState(CMBitWriter* a, CMBitWriter*) { holder_->SaveState(a); }

void COFieldGameProcImp::SetPlayerControl(uint8_t flag) {
  // The flag is turned round: control 1 means input lock 0.
  if (field_) field_->SetPlayerInputLock(flag ? 0 : 1);
}

CTObj* COFieldGameProcImp::CreateNpc(int32_t kind, const VtgVector* position, float yaw) {
  if (!field_) return nullptr;
  // Callers pass an event id as the kind; the field wants the converted kind. CreatePartyMember
  // and CreateGimmick do the same.
  return field_->CreateNpc(static_cast<int32_t>(EventIdToKind(kind)), position, yaw);
}

CTObj* COFieldGameProcImp::CreateStageModel(int32_t kind, const VtgVector* position) {
  // Only 136 and 137 are stage models, numbered 0 and 1 for the field; any other kind gives null.
  if (!field_ || (kind != 136 && kind != 137)) return nullptr;
  return field_->CreateStageModel(kind == 136 ? 0 : 1, position);
}

CTObj* COFieldGameProcImp::CreatePartyMember(int32_t kind, const VtgVector* position, float yaw) {
  if (!field_) return nullptr;
  return field_->CreatePartyMember(static_cast<int32_t>(EventIdToKind(kind)), position, yaw);
}

CTObj* COFieldGameProcImp::CreateGimmick(int32_t kind, const VtgVector* position, float yaw) {
  if (!field_) return nullptr;
  return field_->CreateGimmick(static_cast<int32_t>(EventIdToKind(kind)), position, yaw);
}

// Drops the old map and starts loading map n. Scene set, menu and field go before the holder
// releases the map packs. mapEntry_ must be set before the call, since it is passed with the pack,
// and the exit entries start afresh for the new map.
void COFieldGameProcImp::RequestMap(int32_t n) {
  mapRequested_ = 1;
  if (CMEventScript* script = Script()) script->DeleteSceneSet();
  if (dataMenu_) dataMenu_->Reset();
  delete field_;
  field_ = nullptr;
  holder_->ReleaseMapPacks();
  if (CMHeapMng* heap = GetHeapMng()) heap->DebugHook();
  if (CMWindowMng* windows = GetWindowMng()) windows->DebugPrint();
  holder_->TrimReserved();
  holder_->LoadReserved();
  holder_->LoadMapPack(n, mapEntry_);
  entryCount_ = 0;
  for (MapExit& e : entries_) e = {};
}

void COFieldGameProcImp::SetFieldEventEntry(int32_t i, int32_t label, int32_t entry) {
  // The index comes from an event script: only the eight entries exist.
  if (i < 0 || i >= kMaxEntries) return;
  entries_[i] = {label, entry};
  // Despite its name this is the highest index set: filling entries 0 and 3 gives 3.
  if (i > entryCount_) entryCount_ = i;
}

void COFieldGameProcImp::ResetReservations() {
  holder_->ClearReserved();
  // The battle music and four sound effects are reserved again after each clearing, so they do not
  // depend on what a map asks for.
  holder_->ReserveMusic(kBattleMusic);
  for (int32_t se : {202, 0, 79, 389}) holder_->ReserveSe(se);
}

void COFieldGameProcImp::SetMusic(int32_t kind, int32_t n) {
  // Mode 0 equals none of the modes MusicChoose computes, so the next choice takes effect even if
  // the situation is the same.
  musicStep_ = 0;
  musicMode_ = 0;
  if (kind == 1) mapMusic_ = chosenMusic_ = n;
  if (kind == 2) secondMusic_ = n;
  if (n < kMusicLimit) holder_->ReserveMusic(n);
}

void COFieldGameProcImp::ReserveSe(int32_t n) {
  if (n < 807) holder_->ReserveSe(n);
}

void COFieldGameProcImp::RequestPlayerElementSe() {
  static constexpr int32_t kGroups[5] = {424, 436, 427, 433, 430};
  if (!GetPlayer()) return;
  const int32_t element = FieldPlay().playerElement();
  // An element outside 0 to 4 requests nothing; element 1, for example, asks for bank 436.
  if (element >= 0 && element < 5) FieldPlay().requestSeBank(kGroups[element]);
}

// Clearing the mode makes MusicChoose decide anew; unless forced, this happens only when the
// current music is not the chosen one.
void COFieldGameProcImp::ResetMusicMode(uint8_t force) {
  if (force || FieldPlay().currentMusic() != chosenMusic_) musicMode_ = 0;
}

int32_t COFieldGameProcImp::LookupPair(int32_t a, int32_t b) {
  for (const Pair& p : kPairs)
    if (p.a == a && p.b == b) return p.value;
  // No value in the table is 0, so 0 clearly means no match.
  return 0;
}

void COFieldGameProcImp::RequestExit() {
  leaveRequested_ = 1;
  // With this flag Open goes to the leave confirmation instead of the menu; Exec opens it when it
  // finds the request.
  if (dataMenu_) dataMenu_->SetLeaving(1);
}

// Runs one of five steps per call, in a ring. A step that returns true moves the ring on and
// restarts musicFrames_; one that returns false is called again with the count one higher.
void COFieldGameProcImp::StepMusic() {
  using Step = bool (COFieldGameProcImp::*)();
  static constexpr Step kSteps[5] = {&COFieldGameProcImp::MusicWaitPlayer, &COFieldGameProcImp::MusicChoose,
                                     &COFieldGameProcImp::MusicFadeOut, &COFieldGameProcImp::MusicPause,
                                     &COFieldGameProcImp::MusicPlay};
  const int32_t before = musicStep_;
  const Step step = kSteps[musicStep_];
  if ((this->*step)()) {
    // A step may have moved on by itself (a fade already running).
    if (musicStep_ == before) musicStep_ = (musicStep_ + 1) % 5;
    musicFrames_ = 0;
  } else {
    ++musicFrames_;
  }
}

bool COFieldGameProcImp::MusicWaitPlayer() { return holder_->IsLoadIdle() && GetPlayer(); }

bool COFieldGameProcImp::MusicChoose() {
  // The count starts at 0, so six calls pass before a mode is considered.
  if (musicFrames_ < 6 || !GetPlayer()) return false;
  int32_t mode = 2;
  // Without the battle bit the mode is 2; with it, the battle byte decides between 4 and 1.
  if (FieldPlay().playerFlags() & kPlayerInBattle) mode = FieldPlay().playerBattleByte() ? 4 : 1;
  // An unchanged mode holds the ring at this step, so the music is not started again.
  if (mode == musicMode_) return false;
  musicMode_ = mode;
  if (mode == 2 && secondMusic_ != kNoMusic) chosenMusic_ = secondMusic_;
  if (mode == 4) chosenMusic_ = kBattleMusic;
  if (mode == 1) chosenMusic_ = mapMusic_;
  // With a fade already running, the fade and pause steps are skipped and the next step plays.
  if (FieldPlay().musicFading()) musicStep_ = 4;
  return true;
}

bool COFieldGameProcImp::MusicFadeOut() {
  // Only starts the fade; the waiting is done by MusicPause, which lets 16 calls pass.
  if (CMBgmStack* music = Music()) music->FadeOut(30);
  return true;
}

bool COFieldGameProcImp::MusicPause() { return musicFrames_ >= 16; }

bool COFieldGameProcImp::MusicPlay() {
  if (chosenMusic_ < kMusicLimit)
    if (CMBgmStack* music = Music()) music->Play(chosenMusic_);
  return true;
}
