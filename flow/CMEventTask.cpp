// The event wait tasks.
#include "flow/CMEventTask.h"

#include "core/PowerState.h"
#include "flow/CMEventScript.h"
#include "flow/COFieldGameProc.h"
#include "flow/COGameHostProc.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "iface/CTValObj.h"
#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"

// One state per step: the line plays on the step after the stream is ready.
uint32_t CMEventVoiceTask::Update() {
  CMSoundMng* sound = GetSoundMng();
  switch (state_) {
    case 0:
      // A negative result leaves the state at 0, so the preload is asked for again on the next
      // step.
      if (sound && sound->PreloadEventVoice(line_) >= 0) {
        state_ = 1;
        frames_ = 0;
      }
      break;
    case 1:
      // The step that enters this state already counts as 1, so the stream is polled 600 times
      // before the count reaches 601 and the preload starts over.
      if (frames_ >= 601) {
        state_ = 0;
        frames_ = 0;
      } else if (sound && sound->GetEventStreamStatusBit5()) {
        state_ = 2;
        frames_ = 0;
      }
      break;
    default:
      script_->PlayNextVoice();
      return 1;
  }
  ++frames_;
  return 0;
}

CMEventMessageTask::CMEventMessageTask(CMEventScript* script, int32_t group, int32_t index) : script_(script) {
  CMTextResource* texts = GetTextResource();
  CMMessage* messages = texts ? texts->GetMessage() : nullptr;
  // Negative numbers are caught before the casts, which would turn -1 into a huge index; the
  // message is then shown with a null text.
  const uint16_t* text = messages && group >= 0 && index >= 0
                             ? messages->GetMessage(static_cast<uint32_t>(group), static_cast<uint32_t>(index))
                             : nullptr;
  script_->ShowMessage(text);
  script_->NoteMessage(group, index);
}

CMEventMessageTask::CMEventMessageTask(CMEventScript* script, const uint16_t* text) : script_(script) {
  script_->ShowMessage(text);
  // Text passed in directly has no place in the message data, so -1 is noted for both numbers.
  script_->NoteMessage(-1, -1);
}

CMEventMessageTask::~CMEventMessageTask() {
  script_->GetVoiceFace().Stop();
  script_->HideTalkWindow();
}

uint32_t CMEventMessageTask::Update() {
  // The first poll only sets the mark, so the window's idle state is looked at from the second
  // poll on.
  if (!started_) {
    started_ = 1;
    return 0;
  }
  CMWindowMessage* w = script_->GetMessageWindow();
  if (w && w->IsIdle()) {
    script_->HideTalkWindow();
    return 1;
  }
  // Alerted enemies are looked for on each poll until some are found; auto-advance is then set
  // once and stays set for this task, even if the count drops back to 0.
  if (!autoArmed_) {
    COFieldProc* field = GetFieldProc();
    if (w && field && field->CountAlertedEnemies() > 0) {
      w->SetAutoAdvance(30);
      autoArmed_ = 1;
    }
  }
  return 0;
}

CMEventMessageWaitTask::~CMEventMessageWaitTask() { script_->HideTalkWindow(); }

uint32_t CMEventMessageWaitTask::Update() {
  CMWindowMessage* w = script_->GetMessageWindow();
  return w && w->IsIdle();
}

uint32_t CMEventFieldWaitTask::Update() {
  // The count also runs down while the field is unsettled, but it is tested only once the field
  // has settled: with 30 frames and a field that settles on poll 40, the task ends on that poll.
  --frames_;
  CTPlayer* player = GetPlayer();
  COFieldProc* field = GetFieldProc();
  if (!player || !field || !script_->FieldExists()) return 1;
  if (!field->IsSettled()) return 0;
  if (*player->GetParamFlags() & 0x80000u) return 1;
  return frames_ < 1;
}

uint32_t CMEventResumeTask::Update() { return g_powerState.suspendState.load() == 0; }

uint32_t CMEventMapWaitTask::Update() { return script_->FieldExists(); }

uint32_t CMEventPackageTask::Update() {
  (void)loadTextures_;
  if (!script_->IsPackageTaskDone(slot_)) return 0;
  script_->RefreshEventPictures();
  return 1;
}

uint32_t CMEventHostWaitTask::Update() {
  COGameHostProc* host = COGameHostProc::GetInstance();
  return !host || host->HasNoMovie();
}

int32_t CMEventShopTask::SlotOf(int32_t type) {
  // Types 0 and 1 share slot 0, and the order is not straight after that: type 2 goes to slot 1,
  // but type 5 to slot 2.
  static const int8_t kSlots[7] = {0, 0, 1, 3, 4, 2, 5};
  return type >= 0 && type <= 6 ? kSlots[type] : -1;
}

CMEventShopTask::CMEventShopTask(CMEventScript* script, int32_t type, int32_t town) : script_(script) {
  // Dimming comes before the early return because the destructor undims in every case.
  script_->DimScreen();
  const int32_t slot = SlotOf(type);
  // Type 5's menu is the option task's; another type opens nothing.
  if (slot < 0 || type == 5) return;
  // A reference to the script's own pointer, so the old facility is deleted and the new one stored
  // in the same slot.
  CMFacilityScreen*& held = script_->facilityScreens[slot];
  delete held;
  held = NewFacilityScreen(type, RegionOf(town), nullptr);
  if (held) held->Open();
}

CMEventShopTask::~CMEventShopTask() {
  // Slot 2 is left out because the option task fills and deletes it.
  for (int32_t slot : {0, 1, 3, 4, 5}) {
    delete script_->facilityScreens[slot];
    script_->facilityScreens[slot] = nullptr;
  }
  script_->UndimScreen();
}

uint32_t CMEventShopTask::Update() {
  // Only the first occupied slot in this order is updated, and its result 2 ends the task.
  for (int32_t slot : {0, 1, 3, 4, 5})
    if (CMFacilityScreen* screen = script_->facilityScreens[slot]) return screen->Update() == 2 ? 1 : 0;
  return 1;  // nothing open: nothing to wait for
}

CMEventOptionShopTask::CMEventOptionShopTask(CMEventScript* script, int32_t town, int32_t optionSet) : script_(script) {
  script_->DimScreen();
  static const int8_t kSet1[] = {0, 1, 2, 3, -1};
  static const int8_t kSet2[] = {5, 0, 1, 2, 3, -1};
  static const int8_t kSet3[] = {0, 1, 2, 3, 4, 5, -1};
  const int8_t* on = optionSet == 1 ? kSet1 : optionSet == 2 ? kSet2 : optionSet == 3 ? kSet3 : nullptr;
  options_.Clear();
  for (; on && *on >= 0; ++on) options_.SetSwitch(*on, 1);
  // Has to follow the loop, which could switch the town's entry on again: set 1 with town 2 leaves
  // 0, 1 and 3 on.
  options_.SetSwitch(town, 0);
  CMFacilityScreen*& held = script_->facilityScreens[2];
  delete held;
  // The screen is given the address of this task's own options_; the destructor body deletes the
  // screen while that member still exists.
  held = NewFacilityScreen(5, CMEventShopTask::RegionOf(town), &options_);
  if (held) held->Open();
}

CMEventOptionShopTask::~CMEventOptionShopTask() {
  delete script_->facilityScreens[2];
  script_->facilityScreens[2] = nullptr;
  script_->UndimScreen();
}

uint32_t CMEventOptionShopTask::Update() {
  CMFacilityScreen* screen = script_->facilityScreens[2];
  if (!screen) return 1;
  const int32_t r = screen->Update();
  const int32_t e = screen->GetChosenEntry();
  // Entries 0 to 5 become answers 1 to 6, and anything else 0. The answer is written on every
  // poll, so the script keeps the one from the last poll.
  const int32_t n0 = e >= 0 && e <= 5 ? e + 1 : 0;
  script_->SetAnswer(n0);
  if (n0 != 0)
    if (CMSoundMng* sound = GetSoundMng()) sound->StopAllSe();
  return r == 2 ? 1 : 0;
}
