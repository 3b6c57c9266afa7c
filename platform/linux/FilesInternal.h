// The descriptor table shared by the synchronous and asynchronous file calls.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"

namespace hostfs {

inline constexpr int kMaxFiles = 64;

// One open file: a byte range of a host file (a whole loose file, or a file
// or sector run inside a disc image or the archive).
struct OpenFile {
  bool used = false;
  int fd = -1;
  bool ownsFd = false;  // false: the disc image's shared descriptor
  uint64_t base = 0;
  uint64_t size = 0;
  uint64_t pos = 0;
  struct {
    bool pending = false;  // an asynchronous result waits to be collected
    int64_t result = 0;
  } async;
  // A written host0: or ms0: file: its bytes, replacing the file at Close.
  std::shared_ptr<AtomicFile> writer;
};

std::mutex& FilesLock();
// Under FilesLock: the open file, or null.
OpenFile* FileAt(int fd);
// Under FilesLock: reads at the file position; bytes read or kErrIo.
int ReadLocked(OpenFile& f, void* dst, uint32_t size);

// Opens the parts joined beneath rootFd as host0: and ms0: do: a link may
// lead anywhere inside the folder, never out (EXDEV). No parts: the folder.
int OpenBeneathParts(int rootFd, const std::vector<std::string>& parts, int flags);

}  // namespace hostfs
