// The host save-data dialog's status machine: the choices asked on the game
// thread, the disk work (SaveData_disk.cpp) on a worker.
#include "platform/SaveData.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/linux/SaveDataInternal.h"

namespace savedata {

using internal::IsLoad;
using internal::IsSave;

namespace {

int32_t ParamError(int32_t mode) {
  return static_cast<int32_t>(IsLoad(mode) ? kErrLoadParam : IsSave(mode) ? kErrSaveParam : kErrDeleteParam);
}

bool ValidGameName(const std::string& name) {
  if (name.empty() || name.size() > 13) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

// --- the dialog ------------------------------------------------------------

struct SaveDialog::Job {
  Request request;
  Outcome outcome;
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  threads::ThreadId thread = 0;
  int stage = 0;  // 0 choosing, 1 working, 2 over
  std::string saveName;
  std::vector<SlotSummary> saves;  // the list modes' choice
  bool picked = false;
  bool exists = false;
};

namespace {

void Work(SaveDialog::Job& job) {
  internal::BeginSteps();
  const Request& r = job.request;
  int32_t result;
  if (IsLoad(r.mode))
    result = internal::DoLoad(r, job.saveName, &job.outcome);
  else if (IsSave(r.mode))
    result = internal::DoSave(r, job.saveName);
  else
    result = internal::DoDelete(r, job.saveName);
  if (result != kResultOk) {
    job.outcome.data.clear();
    for (auto& f : job.outcome.files) f.clear();
    job.outcome.previous = false;
  }
  job.outcome.result = result;
  job.outcome.statusWord = 0;
  job.outcome.saveName = job.saveName;
}

int WorkerEntry(void* arg) {
  auto* job = static_cast<SaveDialog::Job*>(arg);
  internal::SetCancelFlag(&job->cancel);
  Work(*job);
  internal::SetCancelFlag(nullptr);
  job->done = true;
  return 0;
}

bool ValidRequest(const Request& r) {
  if (!ValidGameName(r.gameName)) return false;
  const bool list = r.mode == kListLoad || r.mode == kListSave || r.mode == kDelete;
  if (!list && !IsSafeName(r.saveName)) return false;
  if (r.mode != kAutoLoad && r.mode != kAutoSave && r.mode != kLoad && r.mode != kSave && !list) return false;
  if (IsSave(r.mode) && (r.data.empty() || r.data.size() > internal::kMaxDataSize)) return false;
  return true;
}

}  // namespace

SaveDialog::SaveDialog() = default;

SaveDialog::~SaveDialog() {
  if (job_ && job_->thread > 0) {
    job_->cancel = true;
    threads::WaitThreadEnd(job_->thread);
  }
}

int SaveDialog::InitStart(Request request) {
  const int s = status_.load();
  if (s != 0) return -1;
  if (job_ && job_->thread > 0) threads::WaitThreadEnd(job_->thread);
  job_.reset();
  job_ = std::make_shared<Job>();
  job_->request = std::move(request);
  Request& r = job_->request;
  if (!ValidRequest(r)) {
    job_->outcome.result = ParamError(r.mode);
    job_->stage = 2;
  } else {
    job_->saveName = r.saveName;
    // The list and the existence check read only names: quick, and they let
    // the choices be asked on this thread.
    if (r.mode == kListLoad || r.mode == kListSave || r.mode == kDelete)
      job_->saves = internal::ListSaves(r);
    else
      job_->exists = internal::FolderExists(r, r.saveName);
  }
  status_ = 1;
  return 0;
}

int SaveDialog::GetStatus() { return ReadDialogStatus(status_); }

void SaveDialog::Pump() {
  Job& j = *job_;
  Request& r = j.request;
  // The abort-status word stays 0: nothing outside the dialog cut it short.
  auto end = [&](int32_t result) {
    j.outcome.result = result;
    j.outcome.statusWord = 0;
    j.stage = 2;
  };
  // Back or cancel from the player: nothing was done.
  auto endAnswer = [&](int a) { end(a == Responder::kCancel ? kResultCancel : kResultBack); };
  if (j.stage == 0) {
    Responder* resp = GetResponder();
    const bool list = r.mode == kListLoad || r.mode == kListSave || r.mode == kDelete;
    if (list && !j.picked) {
      if (j.saves.empty()) {
        end(static_cast<int32_t>(r.mode == kDelete     ? kErrDeleteNoData
                                 : r.mode == kListLoad ? kErrLoadNoData
                                                       : kErrSaveParam));
        return;
      }
      const int a = resp->Pick(r.mode, j.saves);
      if (a == Responder::kPending) return;
      if (a < 0 || a >= static_cast<int>(j.saves.size())) return endAnswer(a);
      j.saveName = j.saves[static_cast<size_t>(a)].saveName;
      j.picked = true;
      j.exists = r.mode != kListSave || internal::FolderExists(r, j.saveName);
    }
    const bool ask = r.mode == kLoad || r.mode == kDelete || ((r.mode == kSave || r.mode == kListSave) && j.exists);
    if (ask) {
      const int a = resp->Confirm(r.mode, j.saveName);
      if (a == Responder::kPending) return;
      if (a != 1) return endAnswer(a == Responder::kCancel ? a : Responder::kBack);
    }
    j.thread = threads::CreateThread("SaveDataWorker", WorkerEntry, 27, 64 * 1024);
    if (j.thread <= 0 || threads::StartThread(j.thread, &j) < 0) {
      j.thread = 0;
      return end(ParamError(r.mode));
    }
    j.stage = 1;
    return;
  }
  // The worker is joined by the next start or the destructor, when it has
  // long returned: a join here could wait for its last instructions. On a
  // virtual clock the frame that polls first waits for the disk work, so a
  // counted run's frames do not depend on how busy the host is.
  if (j.stage == 1 && hosttime::GetClockMode() != hosttime::ClockMode::kReal)
    while (!j.done.load()) usleep(100);
  if (j.stage == 1 && j.done.load()) j.stage = 2;
}

int SaveDialog::Update() {
  if (status_.load() != 2 || !job_) return -1;
  Pump();
  if (job_->stage == 2) status_ = 3;
  return 0;
}

int SaveDialog::ShutdownStart() {
  if (status_.load() != 3) return -1;
  status_ = 4;
  return 0;
}

Outcome SaveDialog::TakeOutcome() {
  if (!job_ || status_.load() != 0) return Outcome{};
  Outcome o = std::move(job_->outcome);
  job_->outcome = Outcome{};
  return o;
}

Outcome RunNow(Request request) {
  SaveDialog dialog;
  if (dialog.InitStart(std::move(request)) != 0) return Outcome{ParamError(0), 0, {}, {}, {}, {}, false};
  for (;;) {
    const int s = dialog.GetStatus();
    if (s == 0) break;
    if (s == 2) {
      dialog.Update();
      usleep(200);
    }
    if (s == 3) dialog.ShutdownStart();
  }
  return dialog.TakeOutcome();
}


std::vector<std::string>& ServiceLog() {
  static std::vector<std::string> log;
  return log;
}



}  // namespace savedata
