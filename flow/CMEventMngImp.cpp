// The event manager: reads the scenario once, runs its top and forwards the
// field's, the hosts' and the save code's requests to the event script.
#include "flow/CMEventMngImp.h"

#include <cstdio>
#include <cstring>

#include "core/CMFileReader.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventScript.h"
#include "flow/CMProcMng.h"
#include "iface/CMEventFlags.h"
#include "iface/COFieldProc.h"
#include "iface/CTValObj.h"

namespace {
// Keeps the one event manager and implements it as the owner of the scenario text and the running
// script, with pointers to a few watched field actors. Construction loads the text, hands it to
// the script and runs a first step; later calls mostly pass straight on to the script. A watched
// death, a watched flag and a queued label take two calls: a Check method reports that an event is
// due and clears what caused it, then StartTriggered or StartQueued starts entry 0.
CMEventMng* g_eventMng = nullptr;
}  // namespace

void CMEventMng::Create() {
  // The pointer is assigned only after the constructor returns, so GetEventMng() is still null
  // while the first script step runs there; the script reaches its manager through owner_.
  if (!g_eventMng) g_eventMng = new CMEventMngImp(nullptr, 0, /*fromDisc=*/true);
}

void CMEventMng::CreateFromText(const char* text, uint32_t size) {
  if (!g_eventMng) g_eventMng = new CMEventMngImp(text, size, /*fromDisc=*/false);
}

void CMEventMng::Destroy() {
  // The global is cleared before the delete, so code reached from the destructor finds no manager
  // instead of a half-destroyed one.
  CMEventMng* mng = g_eventMng;
  g_eventMng = nullptr;
  delete mng;
}

void CMEventMng::Adopt(CMEventMng* mng) {
  // Takes ownership either way: a second manager is deleted, and the caller must not use its
  // pointer afterwards.
  if (!g_eventMng)
    g_eventMng = mng;
  else
    delete mng;
}

bool CMEventMng::Exists() { return g_eventMng != nullptr; }
CMEventMng* GetEventMng() { return g_eventMng; }

CMEventMngImp::CMEventMngImp(const char* text, uint32_t size, bool fromDisc) {
  ClearWatchedActors();
  if (fromDisc) {
    CMFileReader reader;
    if (reader.Open(kPath)) {
      textSize_ = reader.GetSize();
      // One byte is allocated for an empty file, so a null text_ keeps meaning that the read
      // failed.
      text_ = new char[textSize_ ? textSize_ : 1];
      if (reader.Read(text_, textSize_)) {
        reader.Wait();
      } else {
        delete[] text_;
        text_ = nullptr;
        textSize_ = 0;
      }
      reader.Close();
    }
    if (!text_) std::fprintf(stderr, "event: \"%s\" could not be read; the scenario is empty\n", kPath);
  } else if (text && size) {
    textSize_ = size;
    text_ = new char[size];
    std::memcpy(text_, text, size);
  }
  script_ = new CMEventScript(this);
  script_->Load(text_, textSize_);
  // Progress goes in before the first Update, so commands at the top of the scenario already see
  // it.
  if (CMProcMng* procs = GetProcMng()) script_->SetProgress(static_cast<int32_t>(procs->GetEventEntry()));
  script_->Update();
}

CMEventMngImp::~CMEventMngImp() {
  // The script goes first: its destructor calls ClearWatchedActors on this object, and it was
  // loaded from text_, so both must still exist.
  delete script_;
  script_ = nullptr;
  delete[] text_;
}

void CMEventMngImp::SyncPlayerPosition() {
  if (script_ && script_->GetSceneSet()) script_->GetSceneSet()->player.SyncPosition();
}

uint8_t CMEventMngImp::Update() { return script_ ? script_->Update() : 0; }

void CMEventMngImp::ShrinkSceneObjects() {
  if (script_) script_->ShrinkSceneObjects();
}

void CMEventMngImp::Draw(VtgPacket* packet) {
  if (script_) script_->Draw(packet);
}

void CMEventMngImp::StartSubEntry(int32_t value) {
  if (script_) script_->StartSubEntry(value);
}

void CMEventMngImp::StartScenario(int32_t value) {
  if (script_) script_->StartScenario(value);
}

void CMEventMngImp::StartAreaEntry(int32_t value) {
  if (script_) script_->StartAreaEntry(value);
}

void CMEventMngImp::JumpToLabel(int32_t label) {
  if (script_) script_->JumpToLabel(label);
}

bool CMEventMngImp::TalkToObject(int32_t id) {
  if (script_) script_->TalkToObject(id);
  return true;
}

bool CMEventMngImp::TouchCharacter(int32_t code, bool flag) { return script_ && script_->TouchCharacter(code, flag); }

bool CMEventMngImp::CheckTriggers(bool confirmPressed) { return script_ && script_->CheckTriggers(confirmPressed); }

bool CMEventMngImp::CheckWatches() {
  CTPlayer* player = GetPlayer();
  if (!player || player->IsDead()) return false;
  // Deaths are reported one per call: the slot is cleared and the others wait, so two actors dying
  // together are reported by two calls.
  for (auto& actor : watched_) {
    if (!actor || !actor->IsDead()) continue;
    if (script_) script_->UnbindDeadActor(actor);
    actor = nullptr;
    return true;
  }
  if (script_ && script_->watchFlagLabel != 0 && IsEventFlagSet(script_->watchFlag)) {
    int32_t label = script_->watchFlagLabel;
    // Clearing the label disarms the watch, so a flag that stays set starts its event once.
    script_->watchFlagLabel = 0;
    script_->SetEntry(0, label);
    return true;
  }
  return false;
}

bool CMEventMngImp::StartTriggered() {
  if (script_) script_->StartEntry(0);
  return true;
}

bool CMEventMngImp::CheckQueuedEvent() {
  if (!script_ || script_->queuedLabel == 0) return false;
  COFieldProc* field = GetFieldProc();
  // The label stays queued while enemies are active, and a later call tries it again.
  if (field && field->HasActiveEnemies()) return false;
  int32_t label = script_->queuedLabel;
  script_->queuedLabel = 0;
  script_->SetEntry(0, static_cast<int16_t>(label));
  return true;
}

bool CMEventMngImp::StartQueued() {
  if (script_) script_->StartEntry(0);
  return true;
}

bool CMEventMngImp::CanSkip() { return script_ && script_->skipLabel > 0; }

bool CMEventMngImp::Skip() {
  if (!script_) return true;
  script_->SetEntry(6, script_->skipLabel);
  script_->StartEntry(6);
  script_->skipLabel = 0;
  return true;
}

uint8_t CMEventMngImp::IsBusy() { return script_ ? script_->busy : 0; }
uint8_t CMEventMngImp::ShouldLeaveField() { return script_ ? script_->leaveField : 0; }

void CMEventMngImp::ClearVariables() {
  if (script_) script_->ClearEventVariables();
}

int32_t CMEventMngImp::GetProgress() { return script_ ? script_->GetProgress() : 0; }

void CMEventMngImp::SetProgress(int32_t value) {
  if (script_) script_->SetProgress(value);
}

int32_t CMEventMngImp::CollectList(CMEventListEntry* out) {
  if (!script_) return 0;
  script_->StartEntry(4);
  // Runs the list entry at once, and also moves the talk window, scene set and voice on by a step.
  // The entry's text has to issue opcode 261 before its 262s, or they add to the previous list.
  script_->Update();
  int32_t count = static_cast<int32_t>(script_->resultCount);
  // out needs room for up to kResultMax entries; null only counts.
  int32_t kept = count < CMEventScript::kResultMax ? count : CMEventScript::kResultMax;
  for (int32_t i = 0; out && i < kept; ++i) {
    out[i] = CMEventListEntry{};
    out[i].kind = script_->resultList[i].kind;
    out[i].value = script_->resultList[i].value;
  }
  return count;
}

void CMEventMngImp::LoadState(uint32_t version, CMBitReader* reader) {
  if (script_) script_->LoadVariables(version, reader);
}

void CMEventMngImp::SaveState(CMBitWriter* writer) {
  if (script_) script_->SaveVariables(writer);
}

void CMEventMngImp::SetWatchedActor(int32_t i, CTValObj* actor) {
  if (i >= 0 && i < kWatchedActors) watched_[i] = actor;
}

void CMEventMngImp::ClearWatchedActors() {
  for (auto& actor : watched_) actor = nullptr;
}

CTValObj* CMEventMngImp::GetWatchedActor(int32_t i) const {
  return i >= 0 && i < kWatchedActors ? watched_[i] : nullptr;
}
