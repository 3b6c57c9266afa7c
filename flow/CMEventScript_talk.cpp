// The event script's talk window and the start of the next voiced line with
// the choice of its speaker.
#include "core/CMSystemConfig.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventScript.h"
#include "flow/COFieldGameProc.h"
#include "graphics/CMDisplayMng.h"
#include "iface/CMHud.h"
#include "iface/CMSoundMng.h"
#include "ui/CMWindow.h"

namespace {

// The HUD's part of showing or hiding the talk window, while an event has
// the HUD shown (map data flag 7).
void SetHudForTalk(bool talking) {
  COFieldGameProc* game = COFieldGameProc::GetInstance();
  CMMapData* data = game ? game->GetMapData() : nullptr;
  if (!data || !data->GetFlag7()) return;
  COFieldProc* field = GetFieldProc();
  // With option A off the map window is left as it is, so the end of a talk does not bring up a
  // map.
  if (GetSystemConfig()->GetOptionA() && field)
    if (CMWindow* map = field->GetNaviMapWindow()) map->SetVisible(!talking);
  CMHud* hud = GetHud();
  if (hud && hud->IsBuilt()) hud->SetMode(/*target=*/2, talking ? 2 : 1);
}

}  // namespace

// A window that already exists is kept, so repeated calls just refresh its frame and the HUD.
void CMEventScript::ShowTalkWindow() {
  SetHudForTalk(true);
  if (!talkWindow_) talkWindow_ = new CMEventTalkWindow;
  talkWindow_->ShowFrame(framed != 0);
  talkShown = 1;
}

void CMEventScript::HideTalkWindow() {
  delete talkWindow_;
  talkWindow_ = nullptr;
  SetHudForTalk(false);
  talkShown = 0;
}

CMWindowMessage* CMEventScript::GetMessageWindow() const { return talkWindow_ ? talkWindow_->GetMessage() : nullptr; }

void CMEventScript::ShowMessage(const uint16_t* text) {
  ShowTalkWindow();
  CMWindowMessage* w = GetMessageWindow();
  if (!w) return;
  static const uint16_t kEmpty[1] = {0};
  // A null text is shown as an empty message, so the window still gets a terminated string.
  w->SetMessage(text ? text : kEmpty);
  w->SetTypeSound(framed != 0);
  w->SetNextCursor(voiceMode == 0);
  // A voiced line with voiceFace_ already idle gets an auto-advance of 30 in place of voice mode.
  if (voiceMode) {
    if (CMDisplayMng* display = GetDisplayMng()) display->RequestPowerTick();
    if (voiceFace_.IsIdle()) {
      w->SetVoiceMode(false);
      w->SetAutoAdvance(30);
    } else {
      w->SetVoiceMode(true);
    }
  }
  w->ApplySpeedSetting();
}

void CMEventScript::PlayNextVoice() {
  if (voiceBank >= kNoVoiceBank) return;
  CMSoundMng* sound = GetSoundMng();
  int32_t id = -1;
  if (sound) {
    sound->PlayEventVoice(voiceLine);
    id = sound->GetEventLineSpeaker(voiceLine);
  }
  // The line number moves on even without a sound manager, which keeps the script's count of lines
  // in step.
  ++voiceLine;
  // The last speaker is dropped before the search, so a line that matches nobody leaves speaker
  // null. Characters are searched before actors, and the first match wins.
  if (speaker) {
    speaker->SetMouthFrame(53);
    speaker = nullptr;
  }
  voiceFace_.Start();
  if (!sceneSet_) return;
  for (auto& character : sceneSet_->characters) {
    if (character.GetId() != id) continue;
    speaker = &character;
    return;
  }
  for (auto& actor : sceneSet_->actors) {
    if (!actor.MatchesId(id)) continue;
    speaker = &actor;
    return;
  }
}
