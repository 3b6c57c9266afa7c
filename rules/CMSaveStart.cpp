// The power lock, the memory-stick check and the starters and polling of the
// save operations.
#include <cstring>

#include "core/MemoryStick.h"
#include "core/PowerState.h"
#include "flow/CMProcMng.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "platform/Power.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveBlock_local.h"
#include "rules/CMSaveSlotInfoImp.h"
#include "platform/Files.h"

namespace {

CMSaveImage* g_activeImage = nullptr;
int32_t g_lastStatusWord = 0;

bool SuspendBeingHandled() { return g_powerState.suspendState.load() != 0; }

}  // namespace

void SetActiveSaveImage(CMSaveImage* image) { g_activeImage = image; }

CMSaveImage* GetActiveSaveImage() {
  if (g_activeImage) return g_activeImage;
  CMProcMng* mng = GetProcMng();
  return mng ? mng->GetSaveImage() : nullptr;
}

void SetPowerLock(bool allowSuspend) {
  SaveBlockWords& w = Words();
  if (allowSuspend && !w.suspendAllowed) {
    power::Unlock();
    w.suspendAllowed = true;
  } else if (!allowSuspend && w.suspendAllowed) {
    power::Lock();
    w.suspendAllowed = false;
  }
}

bool IsSuspendAllowed() { return Words().suspendAllowed; }

int32_t IsMemoryStickInserted(int32_t askAgain) {
  SaveBlockWords& w = Words();
  if (SuspendBeingHandled()) return w.stickPresent;
  // The watch's news of the slot refreshes the cached answer: a removal is
  // seen at once, a stick put back without asking again.
  if (CMMStickWatch* watch = FindMStickWatch(); watch && watch->GetState()) {
    if (watch->GetValue() == 3) w.stickPresent = 0, watch->SetValue(1);
    else if (watch->GetValue() == 2) w.stickPresent = MemoryStickInserted() ? 1 : 0, watch->SetValue(1);
  }
  if (w.stickPresent == 1)
    w.stickPresent = MemoryStickInserted() ? 1 : 0;
  else if (askAgain == 1 && MemoryStickInserted())
    w.stickPresent = 1;
  return w.stickPresent;
}

void SetMemoryStickInsertedForTest(bool inserted) {
  hostfs::SetMemoryStick(inserted ? hostfs::MemoryStick::kByFolder : hostfs::MemoryStick::kAbsent);
  OnMStickEvent(nullptr, inserted ? 1 : 2);
}

bool StartSaveToSlot(int32_t op, int32_t slot, uint8_t* data, uint32_t size) {
  constexpr uint32_t kText = 256;
  char texts[3 * kText] = {};
  if (CMSaveImage* image = GetActiveSaveImage()) {
    image->MakeTitleText(texts, kText);
    image->MakeSavedataTitleText(texts + kText, kText);
    image->MakeDetailText(texts + 2 * kText, kText);
  }
  CreateSaveMng();
  CMSaveMng* save = GetSaveMng();
  return save && save->Start(op, slot, data, size, texts);
}

bool MakeBlockOnlyImage() {
  CMSaveImage* image = GetActiveSaveImage();
  return image && image->Save(2);
}

int32_t SaveAfterTrade() {
  SaveBlockWords& w = Words();
  w.saveResult = -1;
  CMSaveImage* image = GetActiveSaveImage();
  if (image && image->IsSlotUnchanged()) {
    bool started = false;
    if (MakeBlockOnlyImage()) {
      CreateSaveMng();
      CMSaveMng* save = GetSaveMng();
      started = save && save->Start(5, 5, image->GetData(), image->GetDataSize(), nullptr);
    }
    // A save that never started must not read as saved.
    w.saveResult = started ? 0 : kSaveNotStarted;
    return started ? 1 : 0;
  }
  w.saveResult = kSaveNotStarted;
  return 1;
}

// Operation 3 is the list load, not a save: the continue flow picks the save
// to go on from, and saving here would overwrite one with the game-over
// state. The name is the callers'.
bool StartAutoSave() {
  SaveBlockWords& w = Words();
  w.saveResult = 0;
  CreateSaveMng();
  CMSaveMng* save = GetSaveMng();
  CMSaveImage* image = GetActiveSaveImage();
  if (!save) return false;
  return save->Start(3, 0, image ? image->GetData() : nullptr, image ? image->GetDataSize() : 0, nullptr);
}

int32_t PollSaveResult() {
  SaveBlockWords& w = Words();
  if (SuspendBeingHandled()) return 0;
  if (w.saveResult != 0) {
    DestroySaveMng();
    return w.saveResult;
  }
  CMSaveMng* save = GetSaveMng();
  int32_t result;
  if (!save) {
    result = kSaveNotStarted;  // nothing was started: not a success
  } else {
    save->Update();
    const int32_t state = save->GetState();
    if (state == CMSaveMng::kRunning) return 0;
    g_lastStatusWord = save->GetSaveDataStatusWord();
    if (state == CMSaveMng::kIdle) {
      result = kSaveNotStarted;  // a Start that failed
    } else {
      const int32_t r = save->GetResult();
      if (r == CMSaveMng::kSuccess) {
        if (CMSaveImage* image = GetActiveSaveImage()) image->SlotExists();
        result = -1;
      } else {
        result = r == 0 ? -1 : r;
      }
    }
  }
  w.saveResult = result;
  DestroySaveMng();
  return result;
}

int32_t GetSaveResult() { return Words().saveResult; }
void ClearSaveResult() { Words().saveResult = 0; }
int32_t GetLastSaveDataStatusWord() { return g_lastStatusWord; }
