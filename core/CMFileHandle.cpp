// File handles and their read step machines: raw-sector disc reads through a
// bounce buffer, and synchronous host and archive-member reads.
#include "core/CMFileHandle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"
#include "platform/Files.h"
#include "platform/Time.h"

namespace {

// Errors that waiting for the drive cannot mend.
bool IsPermanent(int r) {
  return r == hostfs::kErrNoEntry || r == hostfs::kErrAccess || r == hostfs::kErrInvalid || r == hostfs::kErrBadFd ||
         r == hostfs::kErrNoSpace || r == hostfs::kErrPastEnd;
}

// Waits at least once, with callbacks: the host drive is always ready, so a
// request that keeps failing would otherwise retry without a callback point
// and the exit callback could never end the program.
void WaitDriveReady() {
  do {
    hostfs::UmdWaitDriveStatCB(hostfs::kDriveReady, 0);
  } while (!(hostfs::UmdGetDriveStat() & hostfs::kDriveReady));
}

// Bytes of the file behind the descriptor's position.
uint32_t BytesBehind(int fd, uint32_t base, uint32_t size) {
  int64_t pos = hostfs::Lseek(fd, 0, hostfs::kSeekCur) - base;
  return pos < 0 ? size : static_cast<uint32_t>(std::max<int64_t>(0, int64_t{size} - pos));
}

}  // namespace

void* CMFileHandle::operator new(size_t size) noexcept {
  CMFileMngImp* m = GetFileMng();
  return m && size <= kMaxFileHandleSize ? m->AllocFileHandle() : nullptr;
}

void CMFileHandle::operator delete(void* p) noexcept {
  if (CMFileMngImp* m = GetFileMng()) m->FreeFileHandle(p);
}

CMFileHandle::~CMFileHandle() = default;

bool CMFileHandle::StartRead(void* dst, uint32_t size, bool block) {
  if (!IsOpen()) return false;
  destination_ = dst;
  done_ = 0;
  step_ = 1;
  if (!BeginRead(dst, size)) {
    // Nothing to read: done at once, and off the service list.
    step_ = DoneStep();
    done_ = 1;
    GetFileMng()->ForgetHandle(this);
  }
  Wait(block);
  return true;
}

bool CMFileHandle::RunStep() {
  if (step_ == 0) return true;
  if (Step(step_)) ++step_;
  return false;
}

void CMFileHandle::Wait(bool block) {
  if (!block) return;
  for (;;) {
    bool wasDone = done_;
    GetFileMng()->Service();
    hosttime::WaitVblank();
    if (wasDone) return;
  }
}

// --- disc handle ---

CMFileHandleUmd::~CMFileHandleUmd() {
  Close();
  if (bounce_) GetHeapMng()->Free(bounce_);
}

bool CMFileHandleUmd::Open(const ArchiveTocEntry* entry) {
  entry_ = entry;
  if (!entry) return false;
  fileSectors_ = BytesToSectors(entry->size);
  char path[64];
  std::snprintf(path, sizeof path, "disc0:/sce_lbn0x%x_size0x%x", entry->sector, entry->size);
  int fd;
  error_ = 0;
  while ((fd = hostfs::OpenAsync(path, hostfs::kOpenRead, 0644)) < 0) {
    if (IsPermanent(fd)) {
      error_ = fd;
      return false;
    }
    WaitDriveReady();
  }
  descriptor_ = fd;
  if (hostfs::WaitAsync(fd, &result_) < 0) {
    Close();
    return false;
  }
  return true;
}

void CMFileHandleUmd::Close() {
  if (descriptor_ >= 0) {
    hostfs::CloseAsync(descriptor_);
    descriptor_ = -1;
  }
  if (CMFileMngImp* m = GetFileMng()) m->ForgetHandle(this);
}

bool CMFileHandleUmd::BeginRead(void* dst, uint32_t size) {
  cursor_ = static_cast<uint8_t*>(dst);
  bytesLeft_ = static_cast<int32_t>(std::min(size, BytesBehind(descriptor_, 0, entry_->size)));
  sector_ = entry_->sector;
  sectorsLeft_ = static_cast<int32_t>(BytesToSectors(static_cast<uint32_t>(bytesLeft_)));
  return bytesLeft_ > 0;
}

int CMFileHandleUmd::Step(int16_t step) {
  switch (step) {
    case 1: return StepReady();
    case 2: return StepAllocBuffer();
    case 3: return IsDriveReady();
    case 4: return StepReadAsync();
    case 5: return StepCopyOut();
    default:
      done_ = 1;
      return 0;
  }
}

int CMFileHandleUmd::StepAllocBuffer() {
  // One buffer serves the handle's one read; a full heap is tried again next frame.
  if (!bounce_) bounce_ = GetHeapMng()->Alloc(std::min(fileSectors_ * kArchiveSectorSize, kDiscChunkBytes), 64, 1);
  return bounce_ != nullptr;
}

int CMFileHandleUmd::IsDriveReady() { return (hostfs::UmdGetDriveStat() & hostfs::kDriveReady) != 0; }

int CMFileHandleUmd::StepReadAsync() {
  requestSectors_ = std::min<uint32_t>(static_cast<uint32_t>(sectorsLeft_), kDiscChunkSectors);
  int r;
  while ((r = hostfs::ReadAsync(descriptor_, bounce_, requestSectors_ * kArchiveSectorSize)) < 0) {
    if (IsPermanent(r)) return FailRead(r);
    WaitDriveReady();
  }
  return 1;
}

int CMFileHandleUmd::FailRead(int result) {
  error_ = result;
  std::fprintf(stderr, "ERROR FILE READ %s: %s\n", entry_->name, hostfs::ErrorText(result));
  NoteBadDiscFile(entry_->name, result);
  // The caller gets zeros, not stale memory, for what never came.
  if (bytesLeft_ > 0) std::memset(cursor_, 0, static_cast<size_t>(bytesLeft_));
  cursor_ += std::max(bytesLeft_, 0);
  bytesLeft_ = 0;
  sectorsLeft_ = 0;
  step_ = static_cast<int16_t>(DoneStep() - 1);  // the step's 1 moves on to done
  return 1;
}

bool CMFileHandleUmd::PollAsync() {
  int r = hostfs::PollAsync(descriptor_, &result_);
  if (r < 0) result_ = r;
  return r != 1;
}

int CMFileHandleUmd::StepCopyOut() {
  if (!PollAsync()) return 0;
  if (result_ < 0 && IsPermanent(static_cast<int>(result_))) return FailRead(static_cast<int>(result_));
  if (result_ <= 0) {
    step_ = static_cast<int16_t>(step_ - 2);  // ask the drive again
    return 0;
  }
  // A short transfer delivers what it returned; the next request asks for the rest.
  uint32_t k = static_cast<uint32_t>(std::min<int64_t>({bytesLeft_, result_, kDiscChunkBytes}));
  std::memcpy(cursor_, bounce_, k);
  cursor_ += k;
  bytesLeft_ -= static_cast<int32_t>(k);
  sector_ += static_cast<uint32_t>(result_) / kArchiveSectorSize;
  sectorsLeft_ = static_cast<int32_t>(BytesToSectors(static_cast<uint32_t>(bytesLeft_)));
  if (bytesLeft_ > 0) {
    step_ = static_cast<int16_t>(step_ - 1);
    return 0;
  }
  return 1;
}

// --- synchronous handles ---

bool CMFileHandleSync::BeginRead(void* dst, uint32_t size) {
  cursor_ = static_cast<uint8_t*>(dst);
  bytesLeft_ = static_cast<int32_t>(std::min(size, BytesLeftInFile()));
  return bytesLeft_ > 0;
}

int CMFileHandleSync::Step(int16_t step) {
  switch (step) {
    case 1: return StepRead();
    case 2: return PollAsync();
    default:
      done_ = 1;
      return 0;
  }
}

CMFileHandleHost::~CMFileHandleHost() { Close(); }

bool CMFileHandleHost::Open(const char* name) {
  const char* full = GetFileMng()->MakeFullPath(name);
  if (!full) return false;
  descriptor_ = hostfs::Open(full, hostfs::kOpenRead, 0777);
  if (descriptor_ < 0) return false;
  size_ = static_cast<uint32_t>(std::clamp<int64_t>(hostfs::Lseek(descriptor_, 0, hostfs::kSeekEnd), 0, INT32_MAX));
  bytesLeft_ = static_cast<int32_t>(size_);
  hostfs::Lseek(descriptor_, 0, hostfs::kSeekSet);
  return true;
}

void CMFileHandleHost::Close() {
  if (descriptor_ >= 0) {
    hostfs::Close(descriptor_);
    descriptor_ = -1;
  }
  // Always off the list: a freed handle must never be serviced.
  if (CMFileMngImp* m = GetFileMng()) m->ForgetHandle(this);
}

uint32_t CMFileHandleHost::BytesLeftInFile() { return BytesBehind(descriptor_, baseOffset_, size_); }

int CMFileHandleHost::StepRead() {
  if (bytesLeft_ > 0) {
    int r = hostfs::Read(descriptor_, cursor_, std::min<uint32_t>(static_cast<uint32_t>(bytesLeft_), kSyncStepBytes));
    if (r > 0) {
      cursor_ += r;
      bytesLeft_ -= r;
    } else if (r == 0) {
      // The file ended early (it shrank since it was opened): nothing more will come.
      std::fprintf(stderr, "ERROR FILE READ: file ended with %d bytes unread\n", bytesLeft_);
      bytesLeft_ = 0;
    }
  }
  return bytesLeft_ <= 0;
}

bool CMFileHandleArchive::Open(const ArchiveTocEntry* entry) {
  entry_ = entry;
  descriptor_ = entry ? hostfs::Open(GetFileMng()->GetArchivePath(), hostfs::kOpenRead, 0777) : -1;
  if (descriptor_ < 0) {
    descriptor_ = -1;
    return false;
  }
  baseOffset_ = entry->sector * kArchiveSectorSize;
  hostfs::Lseek(descriptor_, baseOffset_, hostfs::kSeekSet);
  size_ = std::min<uint32_t>(entry->size, INT32_MAX);
  bytesLeft_ = static_cast<int32_t>(size_);
  return true;
}
