// Host file devices: disc0: over an ISO 9660 image (directory lookup through
// libiso9660, data read straight from the image) or an extracted disc folder,
// host0: and ms0: over host folders, and the descriptor table they share.
#include "platform/Files.h"

#include <cdio/iso9660.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/linux/FilesInternal.h"

namespace hostfs {
namespace {

constexpr const char kDiscDataDir[] = "/PSP_GAME/USRDIR/";
constexpr const char kHostDiscAlias[] = "../disc/psp/";
constexpr uint32_t kSector = 2048;

struct Devices {
  std::mutex lock;
  iso9660_t* iso = nullptr;
  int imageFd = -1;
  std::string discFolder;  // set for a folder disc
  std::string hostRoot = "./host";
  std::string msRoot;
  MemoryStick stick = MemoryStick::kByFolder;
  int devctls = 0;
  OpenFile files[kMaxFiles];
};

Devices& Dev() {
  static Devices d;
  return d;
}

int ErrnoResult() { return errno == ENOENT || errno == ENOTDIR ? kErrNoEntry : kErrIo; }

// Joins a device-relative path onto its folder lexically: "." and empty parts
// vanish, ".." climbs only inside the folder, and anything that would leave it
// (or an absolute path) is refused.
int JoinInside(const std::string& root, const char* rel, std::string* out) {
  if (rel[0] == '/' || rel[0] == '\\') return kErrAccess;
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = rel;; ++p) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (part == "..") {
        if (parts.empty()) return kErrAccess;
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  *out = root;
  for (const auto& s : parts) *out += "/" + s;
  return 0;
}

bool ParseRawSectorPath(const char* rel, uint32_t* sector, uint32_t* size) {
  unsigned s = 0, n = 0;
  int used = 0;
  if (std::sscanf(rel, "sce_lbn0x%x_size0x%x%n", &s, &n, &used) != 2 || rel[used] != 0) return false;
  *sector = s;
  *size = n;
  return true;
}

int AllocSlot(Devices& d) {
  for (int i = 0; i < kMaxFiles; ++i) {
    if (!d.files[i].used) return i;
  }
  return kErrNoSpace;
}

int OpenHostFile(Devices& d, const std::string& path, bool createParent) {
  if (createParent) {
    // ms0: comes into being on first use.
    std::string dir = path.substr(0, path.rfind('/'));
    for (size_t i = 1; i <= dir.size(); ++i) {
      if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0755);
    }
  }
  int slot = AllocSlot(d);
  if (slot < 0) return slot;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoResult();
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kErrNoEntry;
  }
  d.files[slot] = OpenFile{true, fd, true, 0, static_cast<uint64_t>(st.st_size), 0, {}};
  return slot;
}

int OpenRange(Devices& d, int fd, uint64_t base, uint64_t size) {
  int slot = AllocSlot(d);
  if (slot < 0) return slot;
  d.files[slot] = OpenFile{true, fd, false, base, size, 0, {}};
  return slot;
}

// Where a disc0: path lives: on the image (lsn, size) or as a folder path.
struct DiscLocation {
  bool onImage = false;
  bool isDir = false;
  uint64_t offset = 0;
  uint64_t size = 0;
  std::string hostPath;
};

int LocateDisc(Devices& d, const char* rel, DiscLocation* loc) {
  while (*rel == '/') ++rel;
  if (d.iso) {
    std::string p = "/";
    p += rel;
    for (char& c : p) c = c == '\\' ? '/' : c;
    iso9660_stat_t* st = iso9660_ifs_stat_translate(d.iso, p.c_str());
    if (!st) return kErrNoEntry;
    loc->onImage = true;
    loc->isDir = st->type == iso9660_stat_s::_STAT_DIR;
    loc->offset = static_cast<uint64_t>(st->lsn) * kSector;
    loc->size = st->size;
    iso9660_stat_free(st);
    return 0;
  }
  if (d.discFolder.empty()) return kErrNoEntry;
  return JoinInside(d.discFolder, rel, &loc->hostPath);
}

int OpenDisc(Devices& d, const char* rel) {
  while (*rel == '/') ++rel;
  uint32_t sector = 0, size = 0;
  if (ParseRawSectorPath(rel, &sector, &size)) {
    // A raw sector run: on an image the sectors are the image's; from a folder
    // they are relative to the archive, which is the only file read this way.
    if (d.iso) return OpenRange(d, d.imageFd, static_cast<uint64_t>(sector) * kSector, size);
    if (d.discFolder.empty()) return kErrNoEntry;
    int fd = OpenHostFile(d, d.discFolder + kDiscDataDir + "REZOZIZ.ODO", false);
    if (fd < 0) return fd;
    OpenFile& f = d.files[fd];
    uint64_t off = static_cast<uint64_t>(sector) * kSector;
    f.base = off;
    f.size = off >= f.size ? 0 : std::min<uint64_t>(size, f.size - off);
    return fd;
  }
  DiscLocation loc;
  int r = LocateDisc(d, rel, &loc);
  if (r < 0) return r;
  if (loc.onImage) return loc.isDir ? kErrNoEntry : OpenRange(d, d.imageFd, loc.offset, loc.size);
  return OpenHostFile(d, loc.hostPath, false);
}

// Splits "device:rest" and opens (or, forStat, stats) the file it names.
int Resolve(Devices& d, const char* path, bool forStat, Stat* st) {
  if (!path) return kErrInvalid;
  const char* colon = std::strchr(path, ':');
  if (!colon) return kErrNoEntry;
  std::string dev(path, colon);
  const char* rel = colon + 1;
  std::string mapped;
  if (dev == "host0" && std::strncmp(rel, kHostDiscAlias, sizeof kHostDiscAlias - 1) == 0) {
    // The development host's data folder is the disc's data folder.
    dev = "disc0";
    mapped = std::string(kDiscDataDir) + (rel + sizeof kHostDiscAlias - 1);
    rel = mapped.c_str();
  }
  if (dev == "disc0" || dev == "umd0") {
    if (!forStat) return OpenDisc(d, rel);
    DiscLocation loc;
    int r = LocateDisc(d, rel, &loc);
    if (r < 0) return r;
    if (loc.onImage) {
      *st = Stat{static_cast<int64_t>(loc.size), loc.isDir, {static_cast<uint32_t>(loc.offset / kSector)}};
      return 0;
    }
    struct stat hs;
    if (::stat(loc.hostPath.c_str(), &hs) != 0) return ErrnoResult();
    *st = Stat{hs.st_size, S_ISDIR(hs.st_mode), {}};
    return 0;
  }
  std::string root;
  if (dev == "host0") root = d.hostRoot;
  else if (dev == "ms0") root = d.msRoot.empty() ? DefaultMsRoot() : d.msRoot;
  else return kErrNoEntry;
  std::string full;
  int r = JoinInside(root, rel, &full);
  if (r < 0) return r;
  if (!forStat) return OpenHostFile(d, full, dev == "ms0");
  struct stat hs;
  if (::stat(full.c_str(), &hs) != 0) return ErrnoResult();
  *st = Stat{hs.st_size, S_ISDIR(hs.st_mode), {}};
  return 0;
}

// host0: and ms0: take written files, their folders made on first use; the
// disc is read-only.
int OpenForWrite(Devices& d, const char* path, int flags, int mode) {
  const char* colon = path ? std::strchr(path, ':') : nullptr;
  if (!colon) return kErrInvalid;
  const std::string dev(path, colon);
  std::string root;
  if (dev == "host0") root = d.hostRoot;
  else if (dev == "ms0") root = d.msRoot.empty() ? DefaultMsRoot() : d.msRoot;
  else return kErrAccess;
  std::string full;
  int r = JoinInside(root, colon + 1, &full);
  if (r < 0) return r;
  for (size_t i = 1; i < full.size(); ++i) {
    if (full[i] == '/') ::mkdir(full.substr(0, i).c_str(), 0755);
  }
  int slot = AllocSlot(d);
  if (slot < 0) return slot;
  int oflags = O_WRONLY | O_CLOEXEC | (flags & kOpenCreate ? O_CREAT : 0) | (flags & kOpenTruncate ? O_TRUNC : 0);
  int fd = ::open(full.c_str(), oflags, mode ? mode : 0644);
  if (fd < 0) return ErrnoResult();
  d.files[slot] = OpenFile{true, fd, true, 0, 0, 0, {}};
  return slot;
}

}  // namespace

OpenFile* FileAt(int fd) {
  Devices& d = Dev();
  return fd >= 0 && fd < kMaxFiles && d.files[fd].used ? &d.files[fd] : nullptr;
}

std::mutex& FilesLock() { return Dev().lock; }

int ReadLocked(OpenFile& f, void* dst, uint32_t size) {
  uint64_t left = f.pos >= f.size ? 0 : f.size - f.pos;
  uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, left));
  uint32_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(f.fd, static_cast<uint8_t*>(dst) + got, n - got, static_cast<off_t>(f.base + f.pos + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return kErrIo;
    if (r == 0) break;
    got += static_cast<uint32_t>(r);
  }
  f.pos += got;
  return static_cast<int>(got);
}

bool SetDisc(const std::string& path) {
  ClearDisc();
  Devices& d = Dev();
  std::lock_guard<std::mutex> g(d.lock);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "vosk: disc '%s' not found\n", path.c_str());
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    d.discFolder = path;
    while (d.discFolder.size() > 1 && d.discFolder.back() == '/') d.discFolder.pop_back();
    return true;
  }
  d.iso = iso9660_open_ext(path.c_str(), ISO_EXTENSION_ALL);
  d.imageFd = d.iso ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (!d.iso || d.imageFd < 0) {
    if (d.iso) iso9660_close(d.iso);
    d.iso = nullptr;
    std::fprintf(stderr, "vosk: '%s' is not an ISO 9660 disc image\n", path.c_str());
    return false;
  }
  return true;
}

void ClearDisc() {
  Devices& d = Dev();
  std::lock_guard<std::mutex> g(d.lock);
  for (auto& f : d.files) {
    if (f.used && !f.ownsFd && f.fd == d.imageFd) f = OpenFile{};
  }
  if (d.iso) iso9660_close(d.iso);
  if (d.imageFd >= 0) ::close(d.imageFd);
  d.iso = nullptr;
  d.imageFd = -1;
  d.discFolder.clear();
}

bool DiscIsImage() { return Dev().iso != nullptr; }

void SetHostRoot(const std::string& dir) {
  std::lock_guard<std::mutex> g(Dev().lock);
  Dev().hostRoot = dir;
}

void SetMsRoot(const std::string& dir) {
  std::lock_guard<std::mutex> g(Dev().lock);
  Dev().msRoot = dir;
}

std::string DefaultMsRoot() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/vosk/ms0";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/vosk/ms0";
}

void SetMemoryStick(MemoryStick mode) {
  std::lock_guard<std::mutex> g(Dev().lock);
  Dev().stick = mode;
}

int TakeDevctlCount() {
  std::lock_guard<std::mutex> g(Dev().lock);
  int n = Dev().devctls;
  Dev().devctls = 0;
  return n;
}

MemoryStick GetMemoryStick() {
  std::lock_guard<std::mutex> g(Dev().lock);
  return Dev().stick;
}

int Devctl(const char* device, uint32_t request, void* out, uint32_t outSize) {
  if (!device || std::strcmp(device, "mscmhc0:") != 0 || !out || outSize < 4) return kErrInvalid;
  if (request != kDevctlMsInserted && request != kDevctlMsState) return kErrInvalid;
  Devices& d = Dev();
  std::lock_guard<std::mutex> g(d.lock);
  ++d.devctls;
  if (d.stick == MemoryStick::kFailing) return kErrIo;
  bool inserted = d.stick == MemoryStick::kNotReady;
  if (d.stick == MemoryStick::kByFolder) {
    struct stat st;
    const std::string root = d.msRoot.empty() ? DefaultMsRoot() : d.msRoot;
    inserted = ::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  uint32_t word = 0;
  if (request == kDevctlMsInserted) word = inserted ? 1 : 0;
  else word = inserted && d.stick == MemoryStick::kByFolder ? kMsStateReady : 0;
  std::memcpy(out, &word, 4);
  return 0;
}

int Open(const char* path, int flags, int mode) {
  Devices& d = Dev();
  std::lock_guard<std::mutex> g(d.lock);
  if (flags & kOpenWrite) return OpenForWrite(d, path, flags, mode);
  if (!(flags & kOpenRead)) return kErrInvalid;
  return Resolve(d, path, false, nullptr);
}

int Write(int fd, const void* src, uint32_t size) {
  std::lock_guard<std::mutex> g(FilesLock());
  OpenFile* f = FileAt(fd);
  if (!f || !f->ownsFd) return kErrBadFd;
  uint32_t put = 0;
  while (put < size) {
    ssize_t r = ::pwrite(f->fd, static_cast<const uint8_t*>(src) + put, size - put, static_cast<off_t>(f->pos + put));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return kErrIo;
    put += static_cast<uint32_t>(r);
  }
  f->pos += put;
  f->size = std::max(f->size, f->pos);
  return static_cast<int>(put);
}

int Read(int fd, void* dst, uint32_t size) {
  std::lock_guard<std::mutex> g(FilesLock());
  OpenFile* f = FileAt(fd);
  if (!f) return kErrBadFd;
  return ReadLocked(*f, dst, size);
}

int64_t Lseek(int fd, int64_t offset, int whence) {
  std::lock_guard<std::mutex> g(FilesLock());
  OpenFile* f = FileAt(fd);
  if (!f) return kErrBadFd;
  int64_t from = whence == kSeekSet ? 0 : whence == kSeekCur ? static_cast<int64_t>(f->pos) : static_cast<int64_t>(f->size);
  if (whence < kSeekSet || whence > kSeekEnd || from + offset < 0) return kErrInvalid;
  f->pos = static_cast<uint64_t>(from + offset);
  return static_cast<int64_t>(f->pos);
}

int Close(int fd) {
  std::lock_guard<std::mutex> g(FilesLock());
  OpenFile* f = FileAt(fd);
  if (!f) return kErrBadFd;
  if (f->ownsFd) ::close(f->fd);
  *f = OpenFile{};
  return 0;
}

int Getstat(const char* path, Stat* out) {
  if (!out) return kErrInvalid;
  Devices& d = Dev();
  std::lock_guard<std::mutex> g(d.lock);
  return Resolve(d, path, true, out);
}

}  // namespace hostfs
