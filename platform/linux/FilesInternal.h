// Shared by the file devices' sources: the descriptor table of the synchronous
// and asynchronous file calls, where a disc keeps its data, and the checks a
// disc passes before it is mounted.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"

namespace hostfs {

inline constexpr int kMaxFiles = 64;
inline constexpr uint32_t kSector = 2048;
// Where a disc keeps the game's data, and the archive inside it.
inline constexpr const char kDiscDataDir[] = "/PSP_GAME/USRDIR/";
inline constexpr const char kArchiveFile[] = "REZOZIZ.ODO";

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

// Opens for reading without blocking on a FIFO or a device, and refuses
// anything that is not a regular file; errno tells why on failure.
int OpenRegular(const std::string& path, struct stat* st);

// What a file that is not a regular one is, as messages name it.
const char* KindOf(mode_t mode);
// A folder disc's archive must open and give its first bytes now, or the
// game would wait for it for ever. A missing one is the caller's to report.
bool CheckFolderArchive(const std::string& folder);
// The primary volume descriptor at sector 16 must be there and readable
// before libcdio is asked, so that a failure can say why.
bool CheckImageHead(int fd, const std::string& path, uint64_t size);

}  // namespace hostfs
