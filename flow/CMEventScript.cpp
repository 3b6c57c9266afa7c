// The event script: its per-step update and draw, the starts from outside,
// the trigger test, the scene set's life and the shared helpers of the
// event commands.
#include "flow/CMEventScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CMBitStream.h"
#include "core/CMSystemConfig.h"
#include "flow/CMEventMngImp.h"
#include "flow/CMEventSceneSet.h"
#include "flow/COFieldGameProc.h"
#include "flow/EventIdKind.h"
#include "graphics/CMLoadMng.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMFacilityScreen.h"
#include "iface/CMHud.h"
#include "iface/CMSoundMng.h"
#include "iface/CTValObj.h"
#include "ui/CMFader.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowMng.h"

namespace {

// Advances the scenario and what a scene shows, and turns requests from the field into script
// starts. Each Update runs the interpreter first, then the talk window, scene set and voice face,
// so a command's effect is carried on within the same step. Outside starts pass their argument
// through the saved variables, n_[0] or n_[10], before an entry starts. The scene set, talk window
// and package tasks are owned here, and raw pointers into the set (speaker, last touched zone)
// have to be dropped when it goes.
CMMapData* MapData() {
  COFieldGameProc* game = COFieldGameProc::GetInstance();
  return game ? game->GetMapData() : nullptr;
}

CMFader* FieldFader() {
  COFieldGameProc* game = COFieldGameProc::GetInstance();
  return game ? game->GetFader() : nullptr;
}

}  // namespace

CMEventScript::CMEventScript(CMEventMngImp* owner) : owner_(owner) { voiceFace_.Reset(); }

CMEventScript::~CMEventScript() {
  // A message task left waiting talks to this script as it goes: before the
  // runner's part would delete it.
  SetWaitTask(nullptr);
  DeleteSceneSet();
  DeletePackageTasks();
}

uint8_t CMEventScript::Run(int32_t value) {
  // The budget bounds the runner's loop; finding 0 afterwards means the step was cut.
  lineBudget_ = kRunLines;
  const uint8_t code = CMScriptRunner::Run(value);
  if (lineBudget_ == 0 && !loopReported_) {
    loopReported_ = true;
    std::fprintf(stderr, "event: the script runs on without blocking; the step is cut\n");
  }
  lineBudget_ = -1;
  return code;
}

uint8_t CMEventScript::Update() {
  uint8_t code = Run(0);
  // An entry whose label is missing, or a text without a blocking end, would
  // keep the field in its event state for ever: it has ended.
  if (!waitTask_ && AtEnd() && exitCode_ == 0) {
    exitCode_ = 1;
    code = 1;
    if (GetLength() > 0 && !endReported_) {
      endReported_ = true;
      std::fprintf(stderr, "event: an entry reached the end of the text without ending; it counts as ended\n");
    }
  }
  if (talkWindow_) talkWindow_->Update();
  if (sceneSet_) sceneSet_->Update();
  voiceFace_.Update(GetSoundMng());
  if (speaker) speaker->UpdateLipSync(voiceFace_.ForSpeaker());
  return code;
}

void CMEventScript::Draw(VtgPacket* packet) {
  CMWindowMng* windows = GetWindowMng();
  if (windows) windows->BeginDraw(packet);
  if (talkShown && talkWindow_) talkWindow_->Draw(packet);
  // Only the first screen present is drawn, so a lower slot hides the higher ones.
  for (CMFacilityScreen* screen : facilityScreens) {
    if (!screen) continue;
    screen->Draw(packet);
    break;
  }
  if (windows) windows->EndDraw(packet);
}

void CMEventScript::ShrinkSceneObjects() {
  if (sceneSet_) sceneSet_->Shrink();
}

void CMEventScript::StartSubEntry(int32_t value) {
  n_[0] = static_cast<int16_t>(value);
  StartEntry(2);
}

void CMEventScript::StartScenario(int32_t value) {
  // n_[10] is also the progress that GetProgress returns and the save holds, so starting a
  // scenario moves the progress too.
  n_[10] = static_cast<int16_t>(value);
  StartEntry(1);
}

void CMEventScript::StartAreaEntry(int32_t value) {
  n_[0] = static_cast<int16_t>(value);
  StartEntry(5);
}

bool CMEventScript::TalkToObject(int32_t id) {
  if (sceneSet_) {
    for (auto& actor : sceneSet_->actors) {
      // The lowest matching slot wins, and its own label is used in place of entry 3, which gets
      // the id in n_[0].
      if (actor.GetId() != id) continue;
      JumpToLabel(static_cast<int32_t>(actor.GetLabel()));
      return true;
    }
  }
  n_[0] = static_cast<int16_t>(id);
  StartEntry(3);
  return true;
}

bool CMEventScript::TouchCharacter(int32_t code, bool flag) {
  int32_t kind = 255;
  if (code >= 1 && code <= 21) {
    // Codes 1 to 21 map to kinds 23 to 43, so code 5 looks for kind 27; the later codes follow no
    // single offset and are listed.
    kind = code + 22;
  } else {
    switch (code) {
      case 22:
        kind = 131;
        break;
      case 23:
        kind = 132;
        break;
      case 24:
        kind = 134;
        break;
      case 25:
        kind = 135;
        break;
      case 26:
        kind = 136;
        break;
      case 28:
        kind = 108;
        break;
      default:
        break;
    }
  }
  // Empty slots carry kind 255 too: an unknown code touches nobody.
  if (!sceneSet_ || kind == 255) return false;
  for (auto& character : sceneSet_->characters) {
    if (character.GetId() != kind) continue;
    character.SetTalking(flag);
    return true;
  }
  return false;
}

bool CMEventScript::CheckTriggers(bool confirmPressed) {
  if (!sceneSet_) return false;
  const VtgVector& at = sceneSet_->player.GetPositionCopy();
  VtgVector probe{at.x, at.y - 4.0f, at.z, 6.0f};
  float yaw = sceneSet_->player.GetActorYaw();
  CTPlayer* player = GetPlayer();
  // A confirm press needs bit 0x80000 of the player's parameter flags; without it, or without a
  // player, no zone is tested on that press.
  bool facingAllowed = player && (*player->GetParamFlags() & 0x80000u) != 0;
  for (CTEventZone* zone : sceneSet_->zones) {
    if (!zone) continue;
    bool confirmType = zone->GetNeedsConfirm();
    if (confirmType && !confirmPressed) continue;
    bool hit;
    if (confirmPressed) {
      if (!facingAllowed) continue;
      hit = zone->FacingTest(probe, yaw);
    } else {
      hit = zone->TouchTest(probe);
    }
    if (!hit) continue;
    // The zone touched last ends the search while the player stays in it, so it cannot fire again
    // and later slots are not reached.
    if (zone == lastTouchTrigger_) return false;
    if (!confirmType) lastTouchTrigger_ = zone;
    int32_t label = static_cast<int32_t>(zone->GetLabel());
    if (label == 0) continue;
    // A touch zone fires once: its label stays 0 until a zone command sets another. A confirm zone
    // keeps its label and can fire again on a later press.
    if (!confirmType) zone->SetLabel(0);
    JumpToLabel(label);
    return true;
  }
  // Getting here means no labelled zone was hit, so the memory is cleared and a touch zone counts
  // as newly entered next time.
  lastTouchTrigger_ = nullptr;
  return false;
}

void CMEventScript::CreateSceneSet() {
  if (!sceneSet_) sceneSet_ = new CMEventSceneSet;
}

void CMEventScript::DeleteSceneSet() {
  delete talkWindow_;
  talkWindow_ = nullptr;
  talkShown = 0;
  delete sceneSet_;
  sceneSet_ = nullptr;
  // Update calls UpdateLipSync on the speaker, so the pointer must not outlive the set's actors.
  speaker = nullptr;
  // Both point into the field and the set being torn down.
  lastTouchTrigger_ = nullptr;
  if (owner_) owner_->ClearWatchedActors();
}

bool CMEventScript::ReplaceZone(int32_t i, CTEventZone* zone) {
  if (!sceneSet_ || i < 0 || i >= CMEventSceneSet::kZones) return false;
  // The old zone is about to be deleted; a new one allocated at the same address would otherwise
  // pass for the zone touched last.
  if (sceneSet_->zones[i] == lastTouchTrigger_) lastTouchTrigger_ = nullptr;
  return sceneSet_->ReplaceZone(i, zone);
}

void CMEventScript::DeletePackageTasks() {
  for (auto& task : packageTasks) {
    delete task;
    task = nullptr;
  }
}

// Drops what was loaded or opened for the old map but keeps the scene set, which DeleteSceneSet
// removes separately.
void CMEventScript::ResetForNewMap() {
  if (owner_) owner_->ClearWatchedActors();
  delete talkWindow_;
  talkWindow_ = nullptr;
  talkShown = 0;
  DeletePackageTasks();
  for (int i = 0; i < kSeGroups; ++i) UnloadSeGroup(i);
}

void CMEventScript::UnloadSeGroup(int32_t i) {
  if (i < 0 || i >= kSeGroups || seGroups[i] >= kNoSeGroup) return;
  if (CMSoundMng* sound = GetSoundMng()) sound->UnloadSeGroup(seGroups[i]);
  // Marking the slot empty keeps a second call from unloading the group twice.
  seGroups[i] = kNoSeGroup;
}

void CMEventScript::ShowHud() { SetHudShown(true); }
void CMEventScript::HideHud() { SetHudShown(false); }

void CMEventScript::SetHudShown(bool shown) {
  CMHud* hud = GetHud();
  if (!hud || !hud->IsBuilt()) return;
  COFieldProc* field = GetFieldProc();
  if (GetSystemConfig()->GetOptionA() && field)
    if (CMWindow* map = field->GetNaviMapWindow()) map->SetVisible(shown);
  hud->SetMode(/*target=*/4, /*mode=*/shown ? 1 : 2);
  if (CMMapData* data = MapData()) data->SetFlag7(shown ? 1 : 0);
}

void CMEventScript::DimScreen() {
  CMFader* fader = FieldFader();
  if (!fader) return;
  fader->SetMaximum(128);
  fader->SetMode(3);
}

void CMEventScript::UndimScreen() {
  CMFader* fader = FieldFader();
  if (!fader) return;
  fader->SetMode(4);
  fader->SetMaximum(255);
}

bool CMEventScript::FieldExists() const {
  COFieldGameProc* game = COFieldGameProc::GetInstance();
  return game && game->GetField();
}

void CMEventScript::UnbindDeadActor(const CTValObj* actor) {
  if (sceneSet_) sceneSet_->UnbindDeadActor(actor);
}

float CMEventScript::DegreesToYaw(float degrees, float offset) {
  // With offset 180, 90 degrees gives 270, wraps to -90 and returns about -1.571. Infinite or NaN
  // input returns 0, since the wrapping loop would never end on an infinity.
  float v = degrees + offset;
  if (!std::isfinite(v)) return 0.0f;
  // Steps of 360 stop changing a float from 2^24 on; take the remainder there.
  if (std::fabs(v) >= 16777216.0f) v = std::fmod(v, 360.0f);
  while (v > 180.0f) v -= 360.0f;
  while (v < -180.0f) v += 360.0f;
  return v * 3.14159265358979f * 2.0f / 360.0f;
}

bool CMEventScript::IsPackageTaskDone(int32_t i) const {
  // A bad or empty slot counts as done, so nothing waits for a load that was never there.
  if (i < 0 || i >= kPackageTasks || !packageTasks[i]) return true;
  return packageTasks[i]->IsDone() != 0;
}

void CMEventScript::LinkEventPictures() {
  CMMapData* data = MapData();
  CMPictureLink* head = data ? data->BuildPictureChain() : nullptr;
  for (int i = 0; i < kPackageTasks; ++i) {
    if (!packageTasks[i]) continue;
    pictureLinks_[i].pictures = packageTasks[i]->GetPictures();
    // Each package goes in front of the chain: with slots 0 and 3 loaded the field gets 3, then 0,
    // then the map's own pictures. The nodes are members of this script, so the chain is valid
    // only while it lives.
    pictureLinks_[i].next = head;
    head = &pictureLinks_[i];
  }
  if (COFieldProc* field = GetFieldProc()) field->SetPictureChain(head);
}

void CMEventScript::RefreshEventPictures() {
  LinkEventPictures();
  if (CMTextureMng* textures = CMTextureMng::Get()) textures->PublishTable();
}

int32_t CMEventScript::GetChapter() const {
  static const int16_t kThresholds[16] = {12, 27, 40, 51, 56, 57, 65, 69, 71, 72, 73, 80, 85, 90, 94, 95};
  // Progress 12 is not below 12 but is below 27, so it gives chapter 2; from 95 on the result is
  // 18.
  int32_t progress = n_[10];
  for (int32_t k = 0; k < 16; ++k)
    if (progress < kThresholds[k]) return k + 1;
  return 18;
}

int32_t CMEventScript::GetTownIndex() const {
  CMMapData* data = MapData();
  CMMapLocation* location = data ? data->GetLocation() : nullptr;
  if (!location) return 0;
  // The map numbers listed here override the town index stored with the location.
  switch (location->GetMapNumber()) {
    case 6:
      return 0;
    case 18:
      return 1;
    case 13:
    case 15:
      return 2;
    case 17:
    case 22:
      return 3;
    case 30:
    case 58:
      return 5;
    default:
      return location->GetTownIndex();
  }
}

CTObj* CMEventScript::FindFieldObjectByEventId(int32_t id) const {
  COFieldProc* field = GetFieldProc();
  return field ? field->FindObjectByKind(EventIdToKind(id)) : nullptr;
}

void CMEventScript::NoteMessage(int32_t group, int32_t index) {
  lastMessageGroup = group;
  lastMessageIndex = index;
  ++messageSerial_;
}

void CMEventScript::ClearEventVariables() {
  std::memset(n_, 0, sizeof n_);
  std::memset(b_, 0, sizeof b_);
  std::memset(c_, 0, sizeof c_);
}

// n in memory order, each value low byte first, whatever the host's order. A
// stream too short for the version changes nothing: the reader stops at its
// end, and zeros from past it must not become the scenario.
void CMEventScript::LoadVariables(uint32_t version, CMBitReader* reader) {
  if (!reader) return;
  // Everything is read into local buffers first, so a short stream leaves n_, b_ and c_ as they
  // were. Before version 7 no c is read, and c_ keeps its present values.
  uint8_t n[sizeof n_], b[sizeof b_], c[sizeof c_];
  reader->ReadBytes(n, sizeof n);
  reader->ReadBytes(b, sizeof b);
  if (version >= 7) reader->ReadBytes(c, sizeof c);
  if (reader->Overrun()) {
    std::fprintf(stderr, "event: the saved event variables are cut short; they are not loaded\n");
    return;
  }
  // Bytes 0x2C, 0x01 give 0x012C, which is 300; the cast brings back negative values, 0xFF, 0xFF
  // being -1.
  for (size_t i = 0; i < sizeof n_ / sizeof n_[0]; ++i) n_[i] = static_cast<int16_t>(n[2 * i] | (n[2 * i + 1] << 8));
  std::memcpy(b_, b, sizeof b_);
  if (version >= 7) std::memcpy(c_, c, sizeof c_);
}

void CMEventScript::SaveVariables(CMBitWriter* writer) const {
  if (!writer) return;
  uint8_t bytes[sizeof n_];
  for (size_t i = 0; i < sizeof n_ / sizeof n_[0]; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(n_[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>((n_[i] >> 8) & 0xFF);
  }
  // The order n, b, c and the sizes must match LoadVariables, which finds the blocks by position
  // alone.
  writer->WriteBytes(bytes, sizeof bytes);
  writer->WriteBytes(reinterpret_cast<const uint8_t*>(b_), sizeof b_);
  writer->WriteBytes(reinterpret_cast<const uint8_t*>(c_), sizeof c_);
}
