// The disc drive and the asynchronous file calls. The drive always holds a
// ready disc and every request completes at once, unless a test has queued
// faults to exercise the game's retry paths.
#include "platform/Files.h"

#include <algorithm>
#include <mutex>

#include "platform/Threads.h"
#include "platform/linux/FilesInternal.h"

namespace hostfs {
namespace {

struct Drive {
  DriveFaults faults;
  DriveLog log;
  bool logging = false;
  int32_t callback = -1;
};

Drive& TheDrive() {
  static Drive d;
  return d;
}

bool Take(int& count) {
  if (count <= 0) return false;
  --count;
  return true;
}

}  // namespace

void SetDriveFaults(const DriveFaults& faults) {
  std::lock_guard<std::mutex> g(FilesLock());
  TheDrive().faults = faults;
}

void SetDriveLog(bool on) {
  std::lock_guard<std::mutex> g(FilesLock());
  TheDrive().logging = on;
  if (!on) TheDrive().log = DriveLog{};
}

DriveLog TakeDriveLog() {
  std::lock_guard<std::mutex> g(FilesLock());
  DriveLog out = std::move(TheDrive().log);
  TheDrive().log = DriveLog{};
  return out;
}

int OpenAsync(const char* path, int flags, int mode) {
  {
    std::lock_guard<std::mutex> g(FilesLock());
    if (Take(TheDrive().faults.failOpens)) {
      ++TheDrive().log.rejectedOpens;
      return kErrIo;
    }
  }
  int fd = Open(path, flags, mode);
  std::lock_guard<std::mutex> g(FilesLock());
  if (OpenFile* f = FileAt(fd)) f->async = {true, 0};
  return fd;
}

int ReadAsync(int fd, void* dst, uint32_t size) {
  std::lock_guard<std::mutex> g(FilesLock());
  OpenFile* f = FileAt(fd);
  if (!f) return kErrBadFd;
  DriveFaults& faults = TheDrive().faults;
  if (Take(faults.failReads)) {
    ++TheDrive().log.rejectedReads;
    return kErrIo;
  }
  if (TheDrive().logging) TheDrive().log.readSizes.push_back(size);
  int64_t result;
  if (Take(faults.zeroTransfers)) {
    result = 0;
  } else if (Take(faults.errorTransfers)) {
    result = kErrIo;
  } else {
    const uint32_t ask = Take(faults.shortTransfers) ? size / 2 : size;
    const uint64_t left = f->pos >= f->size ? 0 : f->size - f->pos;
    result = ReadLocked(*f, dst, ask);
    // The file was opened with its extent checked, so fewer bytes than it
    // holds means the image has shrunk: asking again cannot help.
    if (result >= 0 && static_cast<uint64_t>(result) < std::min<uint64_t>(ask, left)) result = kErrPastEnd;
  }
  f->async = {true, result};
  return 0;
}

namespace {
// A poll may still find the request pending (1) when the drive is told to
// say so; a wait always takes the result.
int TakeAsync(int fd, int64_t* result, bool poll) {
  std::lock_guard<std::mutex> g(FilesLock());
  OpenFile* f = FileAt(fd);
  if (!f) return kErrBadFd;
  if (!f->async.pending) return kErrInvalid;
  if (poll && Take(TheDrive().faults.pendingPolls)) return 1;
  if (result) *result = f->async.result;
  f->async.pending = false;
  return 0;
}
}  // namespace

int PollAsync(int fd, int64_t* result) { return TakeAsync(fd, result, true); }

int WaitAsync(int fd, int64_t* result) { return TakeAsync(fd, result, false); }

int CloseAsync(int fd) { return Close(fd); }

int UmdCheckMedium() { return 1; }
int UmdActivate(int, const char*) { return 0; }
int UmdDeactivate(int, const char*) { return 0; }

int UmdGetDriveStat() {
  std::lock_guard<std::mutex> g(FilesLock());
  int stat = kDrivePresent | kDriveInitialised;
  if (!Take(TheDrive().faults.notReadyPolls)) stat |= kDriveReady;
  return stat;
}

int UmdWaitDriveStat(int) { return 0; }
// The drive is ready at once, but a caller waiting "with callbacks" must still
// see the exit callback, or a retry loop over a failing request could not be
// interrupted; the short sleep keeps such a loop from spinning.
int UmdWaitDriveStatCB(int, uint32_t) {
  threads::SleepForCallbacks(/*us=*/1000);
  threads::CheckCallbacks();
  return 0;
}

int UmdRegisterCallback(int32_t callbackId) {
  std::lock_guard<std::mutex> g(FilesLock());
  TheDrive().callback = callbackId;
  return 0;
}

int UmdUnRegisterCallback(int32_t callbackId) {
  std::lock_guard<std::mutex> g(FilesLock());
  if (TheDrive().callback != callbackId) return kErrInvalid;
  TheDrive().callback = -1;
  return 0;
}

int UmdGetErrorStat() { return 0; }

}  // namespace hostfs
