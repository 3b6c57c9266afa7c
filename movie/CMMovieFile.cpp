#include "movie/CMMovieFile.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/Files.h"
#include "platform/Threads.h"

namespace {

// The host file layer answers with small negative numbers; the wrappers test
// the console's codes for the same faults.
int32_t ConsoleCode(int64_t r) { return r < 0 && r > -0x10000 ? int32_t(0x80010000u | uint32_t(-r)) : int32_t(r); }

int32_t HostOpen(const char* path, int flags, int mode) { return ConsoleCode(hostfs::Open(path, flags, mode)); }
int32_t HostRead(int32_t fd, void* dst, uint32_t size) { return ConsoleCode(hostfs::Read(fd, dst, size)); }
int32_t HostDriveStat() { return hostfs::UmdGetDriveStat(); }
int32_t HostWaitDriveStat(int32_t stat, bool callbacks) {
  return callbacks ? hostfs::UmdWaitDriveStatCB(stat, 0) : hostfs::UmdWaitDriveStat(stat);
}

const CMMovieFileOps kHostOps = {HostOpen, HostRead, HostDriveStat, HostWaitDriveStat};
const CMMovieFileOps* g_ops = &kHostOps;
threads::SemaId g_sema = -1;
uint32_t g_semaTakes = 0;

constexpr int32_t E(uint32_t code) { return int32_t(code); }

bool OneOf(int32_t r, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes)
    if (r == c) return true;
  return false;
}

int32_t TakeSema(bool callbacks) {
  if (g_sema < 1) g_sema = threads::CreateSema("UMD_SAMPLE_IO_SEMA", 1, 1);
  ++g_semaTakes;
  return callbacks ? threads::WaitSemaCB(g_sema) : threads::WaitSema(g_sema);
}

// One try of a disc call: the drive waited ready, the call made under the
// disc semaphore. False, *r the error, when the wait or the semaphore failed.
template <class Call>
bool TryOnReadyDrive(bool callbacks, int32_t* r, Call call) {
  if (!(g_ops->driveStat() & kUmdStatReady)) {
    *r = g_ops->waitDriveStat(kUmdStatReady, callbacks);
    if (*r < 0) return false;
  }
  *r = TakeSema(callbacks);
  if (*r < 0) return false;
  *r = call();
  threads::SignalSema(g_sema);
  return true;
}

int32_t RetryRead(int32_t fd, void* dst, uint32_t size, bool callbacks) {
  for (;;) {
    int32_t r;
    if (!TryOnReadyDrive(callbacks, &r, [&] { return g_ops->read(fd, dst, size); })) return r;
    if (r >= 0 || r == E(0x80010009)) return r;
    if (OneOf(r, {E(0x80010016), E(0x80010013), E(0x8001B003), E(0x8001000E), E(0x80210002), E(0x8001B001),
                  E(0x80010024)}))
      return r;
    if (OneOf(r, {E(0x80210003), E(0x80210001)}) || (g_ops->driveStat() & kUmdStatNoDisc)) {
      const int32_t w = g_ops->waitDriveStat(kUmdStatPresent, callbacks);
      if (w < 0) return w;
      const int32_t ready = g_ops->waitDriveStat(kUmdStatReady, callbacks);
      if (ready < 0) return ready;
    }
  }
}

}  // namespace

void SetMovieFileOps(const CMMovieFileOps* ops) { g_ops = ops ? ops : &kHostOps; }
uint32_t GetMovieDiscSemaTakes() { return g_semaTakes; }

int32_t DvdUmdRetryOpenCB(const char* path, int flags, int mode) {
  for (;;) {
    int32_t r;
    if (!TryOnReadyDrive(true, &r, [&] { return g_ops->open(path, flags, mode); })) return r;
    if (r >= 0 || r == E(0x8001B002)) return r;
    // A missing file (0x80010002) would be retried for good on the console.
    if (OneOf(r, {E(0x80010013), E(0x8001000C), E(0x80010016), E(0x80010024), E(0x80010002)})) return r;
  }
}

int32_t DvdUmdRetryRead(int32_t fd, void* dst, uint32_t size) { return RetryRead(fd, dst, size, false); }
int32_t DvdUmdRetryReadCB(int32_t fd, void* dst, uint32_t size) { return RetryRead(fd, dst, size, true); }

int32_t InitMovieFile(CMMovieFileState* state, const char* path) {
  std::printf("--------------------\n");
  std::printf("assign = %s\nfilename = %s\n", state->device ? state->device : "", path);
  std::printf("disc0:\nms0:\n--------------------\n");
  if (std::strncmp(path, "host0:", 6) == 0) {
    state->device = "host0:";
    std::printf(".\n");
  } else if (std::strncmp(path, "disc0:", 6) == 0) {
    state->device = "disc0:";
    const int r = hostfs::UmdActivate(1, "disc0:");
    if (r < 0) {
      std::printf("fatal error : sceUmdActivate() 0x%x\n", unsigned(r));
      return -1;
    }
    if (g_sema < 1) g_sema = threads::CreateSema("UMD_SAMPLE_IO_SEMA", 1, 1);
    std::printf("..\n");
  } else if (std::strncmp(path, "ms0:", 4) == 0) {
    state->device = "ms0:";
    std::printf("...\n");
  } else {
    std::printf("fatal error : not supported device  _a\n");
    return -1;
  }
  return 1;
}

int32_t OpenMovieFile(CMMovieFileState* state, const char* path, int flags) {
  if (!state->device) {
    std::printf("fatal error : not supported device  _c\n");
    return -1;
  }
  if (std::strcmp(state->device, "disc0:") == 0) {
    state->fd = DvdUmdRetryOpenCB(path, flags, 0);
    if (state->fd < 0) {
      const int32_t e = state->fd;
      state->fd = -1;
      return e;
    }
    return state->fd;
  }
  const int32_t fd = g_ops->open(path, flags, 0);
  if (fd < 0) {
    std::printf("fatal error : sceIoOpen() b 0x%x %s\n", unsigned(fd), path);
    return -1;
  }
  state->fd = fd;
  return fd;
}

int32_t ReadMovieFile(CMMovieFileState* state, void* dst, uint32_t size, bool header) {
  if (state->device && std::strcmp(state->device, "disc0:") == 0)
    return header ? DvdUmdRetryReadCB(state->fd, dst, size) : DvdUmdRetryRead(state->fd, dst, size);
  return g_ops->read(state->fd, dst, size);
}

int64_t SeekMovieFile(CMMovieFileState* state, int64_t offset, int whence) {
  return hostfs::Lseek(state->fd, offset, whence);
}

void CloseMovieFile(CMMovieFileState* state) {
  if (state->fd >= 0) hostfs::Close(state->fd);
  state->fd = -1;
}

void ReleaseMovieFile(CMMovieFileState* state) {
  if (state->device && std::strcmp(state->device, "disc0:") == 0) {
    hostfs::UmdDeactivate(2, "disc0:");
    if (g_sema >= 1) {
      threads::WaitSema(g_sema);
      threads::DeleteSema(g_sema);
      g_sema = -1;
    }
  }
}
