// The save manager and its task: one save-data operation at a time, with the
// follow-ups of a save that finds no room, a load that finds broken data and
// the rewrite of save "0".
#include "rules/CMSaveMngImp.h"

#include <cstdio>
#include <cstring>

#include "core/PowerState.h"
#include "flow/CMFrameTimer.h"
#include "flow/CMProcMng.h"
#include "graphics/CMPackage.h"
#include "iface/CMMsgDialogMng.h"
#include "platform/Power.h"

namespace {

// Runs one save-data operation at a time, spread over many frames. Start chooses a path by setting
// at most one of three phase counters and gives a CMSaveDataTask to the save request. Service
// drives that request, while Update collects its result, moves the phase on and calls Finish at
// the end, which settles the result and gives the process manager its flag back. The last used
// slot lives outside the manager, so it outlasts each one; a successful load sets it and slot 5
// refers to it.
int16_t g_lastUsedSlot = -1;

// The rewrite patches this byte of save "0".
constexpr uint32_t kRewriteByte = 1;
constexpr uint8_t kRewriteValue = '2';
constexpr uint32_t kFullSave = 2816;

int32_t OpMode(int32_t op) {
  static const int32_t kModes[] = {1, 3, 2, 4, 5, 6, 7};
  // The request numbers its modes differently: op 1 becomes mode 3 and op 2 stays 2. An op outside
  // 0..6 gives 0.
  return op >= 0 && op <= 6 ? kModes[op] : 0;
}

int32_t NameIndex(int32_t slot) {
  if (slot >= 1 && slot <= 4) return slot;
  // Slots 1 to 4 are their own index and 17 becomes 5; every other slot, 0 included, gets 0.
  return slot == 17 ? 5 : 0;
}

int32_t g_reloads = 0;

void ReloadMainMapLocked() {
  ++g_reloads;
  power::Lock();
  ReloadMainMapPackage();
  power::Unlock();
}

}  // namespace

int32_t MainMapReloadCount() { return g_reloads; }

int16_t GetLastUsedSlot() { return g_lastUsedSlot; }
void SetLastUsedSlot(int16_t slot) { g_lastUsedSlot = slot; }

// --- the task --------------------------------------------------------------

CMSaveDataTask::CMSaveDataTask() { CreateSaveRequest(); }
CMSaveDataTask::~CMSaveDataTask() { DestroySaveRequest(); }

bool CMSaveDataTask::Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) {
  CMSaveRequest* request = GetSaveRequest();
  // Update destroys the request once it is done, so a task started again needs a new one.
  if (!request) request = CreateSaveRequest();
  if (!request || !request->Start(OpMode(op), NameIndex(slot), data, size, texts)) return false;
  state = 1;
  return true;
}

void CMSaveDataTask::Update() {
  CMSaveRequest* request = GetSaveRequest();
  if (state != 1 || !request || request->GetState() != 2) return;
  SetResult(request->GetResult());
  SetResult2(request->GetResult2());
  raw_ = request->GetRawResult();
  // A failed operation leaves the task's slot alone.
  if (GetResult() == CMSaveMng::kSuccess) SetSlot(request->GetSlot());
  // The results live in the request, so they are copied out before it goes.
  DestroySaveRequest();
  state = 2;
}

void CMSaveDataTask::Service() {
  if (state != 1) return;
  if (CMSaveRequest* request = GetSaveRequest()) request->Service();
}

void CMSaveDataTask::ReloadMainMap() { ReloadMainMapLocked(); }

// --- the manager -----------------------------------------------------------

CMSaveMngImp::CMSaveMngImp() : timer_(new CMFrameTimer) {}

CMSaveMngImp::~CMSaveMngImp() {
  // The task's dialog stops its worker and waits for it before the request,
  // the icon buffers and the dialog go.
  delete task_;
  task_ = nullptr;
  delete timer_;
  DestroyMsgDialogMng();
}

bool CMSaveMngImp::StartTask(int32_t op, uint8_t* data, uint32_t size, const char* texts) {
  // The old task goes first: its destructor destroys the shared request, and would take the new
  // task's request if the order were turned round.
  delete task_;
  task_ = new CMSaveDataTask;
  return task_->Start(op, slot_, data, size, texts);
}

bool CMSaveMngImp::Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) {
  if (state_ == kRunning) return false;  // one operation at a time
  g_powerState.suspendSeen = 0;
  // The caller's texts may live on its stack: the delete follow-up needs them
  // later.
  haveTexts_ = texts != nullptr;
  // Copies a fixed block of sizeof texts_ bytes, not a string, so the caller's buffer must be at
  // least that long.
  if (texts) std::memcpy(texts_, texts, sizeof texts_);
  op_ = op;
  slot_ = slot;
  if (slot == 5) {
    // Slot 5 stands for the last used slot and is refused while there is none.
    if (g_lastUsedSlot < 0) return false;
    slot_ = g_lastUsedSlot;
  }
  // The buffer is kept when it is large enough. Size 0 still allocates one byte, so the follow-ups
  // have a real pointer to pass.
  if (!work_ || capacity_ < size) {
    work_.reset(new uint8_t[size ? size : 1]());
    capacity_ = size;
  }
  CMProcMng* proc = GetProcMng();
  // The flag's old value is kept; Finish, or the failure branch below, puts it back.
  savedProcFlag_ = proc ? proc->SwapByteFlag(0) : 0;
  UnlockVolatileMem();
  savePhase_ = loadPhase_ = rewritePhase_ = 0;
  failedResult_ = failedResult2_ = 0;
  const char* t = haveTexts_ ? texts_ : nullptr;
  bool started;
  // Such a save first loads the existing file into the work buffer with op 0. Update then patches
  // and writes that buffer, so the caller's data is not what gets written.
  if (op == 1 && IsOverwriteSlot()) {
    rewritePhase_ = 1;
    size_ = size;
    started = StartTask(0, work_.get(), size, t);
  } else if (op == 1 || op == 4) {
    savePhase_ = 1;
    started = StartTask(op, data, size, t);
  } else if (op == 2 || op == 3) {
    loadPhase_ = 1;
    started = StartTask(op, data, size, t);
  } else {
    started = StartTask(op, data, size, t);
  }
  if (!started) {
    // Finish will not run for an operation that never began, so its clean-up is done here.
    work_.reset();
    capacity_ = 0;
    if (task_) task_->ReloadMainMap();
    delete task_;
    task_ = nullptr;
    if (proc) proc->SwapByteFlag(savedProcFlag_);
    return false;
  }
  state_ = kRunning;
  return true;
}

void CMSaveMngImp::TakeResults() {
  result_ = task_->GetResult();
  result2_ = task_->GetResult2();
}

void CMSaveMngImp::Update() {
  timer_->Tick();
  if (state_ != kRunning) return;
  if (task_) task_->Update();
  const bool done = task_ && task_->state == 2;
  CMMsgDialogMng* dialog = GetMsgDialogMng();
  // Without a dialog manager the dialog counts as closed, so a waiting phase cannot hang.
  const bool dialogOver = !dialog || dialog->GetState() != CMMsgDialogMng::kShowing;
  if (rewritePhase_) {
    if (rewritePhase_ == 1 && done) {
      TakeResults();
      if (!task_->RawResultOk()) {
        // Taken before the task is deleted, because the dialog needs it afterwards.
        const uint32_t raw = static_cast<uint32_t>(task_->GetRawResult());
        delete task_;
        task_ = nullptr;
        if (dialog && dialog->ShowErrorKeep(raw)) {
          rewritePhase_ = 3;
        } else {
          Finish();
        }
      } else if (result_ != kSuccess || size_ < kFullSave) {
        // Only a whole save that loaded is written back.
        Finish();
      } else {
        work_[kRewriteByte] = kRewriteValue;
        if (StartTask(1, work_.get(), size_, haveTexts_ ? texts_ : nullptr)) {
          rewritePhase_ = 2;
        } else {
          // Replaces the result TakeResults kept from the load, since the write itself never
          // began.
          result_ = 0;
          Finish();
        }
      }
    } else if (rewritePhase_ == 2 && done) {
      TakeResults();
      Finish();
    } else if (rewritePhase_ == 3 && dialogOver) {
      Finish();
    }
    return;
  }
  int32_t& phase = savePhase_ ? savePhase_ : loadPhase_;
  if (savePhase_ || loadPhase_) {
    // These results start the follow-up. A load that ends with 8 and a bad raw result shows
    // message 2, waits for it to close, runs op 6 and then finishes; a save does the same for
    // result 1 with message 1.
    const int32_t failure = savePhase_ ? 1 : 8;
    const int32_t message = savePhase_ ? 1 : 2;
    if (phase == 1 && done) {
      TakeResults();
      if (!task_->RawResultOk() && result_ == failure) {
        delete task_;
        task_ = nullptr;
        failedResult_ = result_;
        failedResult2_ = result2_;
        if (dialog && dialog->ShowMessage(message)) {
          phase = 2;
        } else {
          Finish();
        }
      } else {
        Finish();
      }
    } else if (phase == 2 && dialogOver) {
      if (StartTask(6, work_.get(), 0, haveTexts_ ? texts_ : nullptr)) {
        phase = 3;
      } else {
        Finish();
      }
    } else if (phase == 3 && done) {
      // The results of op 6 are not taken, as Finish reports the first failure.
      Finish();
    }
    return;
  }
  if (done) {
    TakeResults();
    Finish();
  }
}

void CMSaveMngImp::Finish() {
  // A delete offered after a failure does not turn the failure into success.
  if (failedResult_) {
    result_ = failedResult_;
    result2_ = failedResult2_;
  }
  // In state 0 the task's Update and Service return at once; the object stays until the next start
  // or the destructor.
  if (task_) task_->state = 0;
  const bool load = op_ == 0 || op_ == 2 || op_ == 3;
  // A rewrite also loads, but its op_ is 1, so it does not change the last used slot.
  if (load && result_ == kSuccess && task_) g_lastUsedSlot = task_->GetSlot();
  const bool listLoad = op_ == 2 || op_ == 3;
  // A successful op 2 or 3 skips the map reload and clears resumed. Other outcomes reload the map,
  // except result 12, which never does and clears resumed only for op 2 or 3 with a successful
  // second result.
  if (listLoad && result_ == kSuccess) {
    g_powerState.resumed = 0;
  } else if (result_ != 12) {
    if (task_) {
      task_->ReloadMainMap();
    } else {
      // The task is already gone when a failure deleted it and no follow-up task was started.
      ReloadMainMapLocked();
    }
  } else if (result2_ == kSuccess && listLoad) {
    g_powerState.resumed = 0;
  }
  if (CMProcMng* proc = GetProcMng()) proc->SwapByteFlag(savedProcFlag_);
  // Set last, and it lets Start accept the next operation.
  state_ = kFinished;
}

void CMSaveMngImp::Draw(VtgPacket* packet) {
  if (task_) task_->Draw(packet);
}

void CMSaveMngImp::Service() {
  if (task_) task_->Service();
}

// The pointer is not kept here, so deleting the manager is up to whoever receives it.
CMSaveMng* MakeSaveMng() { return new CMSaveMngImp; }
