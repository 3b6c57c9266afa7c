// Host file devices: disc0: over an ISO 9660 image (directory lookup through
// libiso9660, data read straight from the image) or an extracted disc folder,
// host0: and ms0: over host folders, file: over any host path, and the
// descriptor table they share.
#include "platform/Files.h"

#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/linux/FilesInternal.h"

namespace hostfs {
namespace {

constexpr const char kHostDiscAlias[] = "../disc/psp/";
constexpr const char kFileDevice[] = "file";

struct Devices {
  std::mutex lock;
  iso9660_t* iso = nullptr;
  int imageFd = -1;
  uint64_t imageSize = 0;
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

// Only errors that waiting cannot mend are permanent; anything else is the
// device being slow and worth another try.
int ErrnoResult() {
  if (errno == ENOENT || errno == ENOTDIR) return kErrNoEntry;
  if (errno == EACCES || errno == EPERM) return kErrAccess;
  return kErrIo;
}

// libcdio's warnings about a damaged image belong with our other messages.
void CdioToStderr(cdio_log_level_t level, const char message[]) {
  if (level >= cdio_loglevel_default) std::fprintf(stderr, "vosk: disc image: %s\n", message);
}

// Splits a device-relative path lexically: "." and empty parts vanish, ".."
// climbs only inside the folder, and anything that would leave it (or an
// absolute path) is refused.
int SplitInside(const char* rel, std::vector<std::string>* parts) {
  if (rel[0] == '/' || rel[0] == '\\') return kErrAccess;
  std::string part;
  for (const char* p = rel;; ++p) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (part == "..") {
        if (parts->empty()) return kErrAccess;
        parts->pop_back();
      } else if (!part.empty() && part != ".") {
        parts->push_back(part);
      }
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return 0;
}

// The same joined onto a folder.
int JoinInside(const std::string& root, const char* rel, std::string* out) {
  std::vector<std::string> parts;
  int r = SplitInside(rel, &parts);
  if (r < 0) return r;
  *out = root;
  for (const auto& p : parts) *out += "/" + p;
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

int OpenHostFile(Devices& d, const std::string& path) {
  int slot = AllocSlot(d);
  if (slot < 0) return slot;
  struct stat st;
  int fd = OpenRegular(path, &st);
  if (fd < 0) return errno == EISDIR ? kErrNoEntry : errno == EINVAL ? kErrInvalid : ErrnoResult();
  d.files[slot] = OpenFile{true, fd, true, 0, static_cast<uint64_t>(st.st_size), 0, {}, nullptr};
  return slot;
}

// host0: and ms0: are resolved beneath their folder: a link may lead anywhere
// inside it, never out. openat2 with RESOLVE_BENEATH does that where the
// kernel has it; elsewhere each component is opened without following links,
// so there any link is refused. A link out fails with EXDEV.
bool IsLinkAt(int dirFd, const std::string& name) {
  struct stat st;
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

int OpenBeneathByParts(int rootFd, const std::vector<std::string>& parts, int flags) {
  int cur = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
  for (size_t i = 0; cur >= 0 && i + 1 < parts.size(); ++i) {
    int next = ::openat(cur, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int err = errno;
    if (next < 0 && IsLinkAt(cur, parts[i])) err = EXDEV;
    ::close(cur);
    cur = next;
    errno = err;
  }
  if (cur < 0) return -1;
  int fd = ::openat(cur, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  int err = errno;
  struct stat st;
  if (fd < 0 && IsLinkAt(cur, parts.back())) err = EXDEV;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {  // O_PATH opens the link itself
    ::close(fd);
    fd = -1;
    err = EXDEV;
  }
  ::close(cur);
  errno = err;
  return fd;
}

int OpenBeneath(int rootFd, const std::vector<std::string>& parts, size_t count, int flags) {
  if (count == 0) return ::openat(rootFd, ".", (flags & ~O_NOFOLLOW) | O_CLOEXEC);
  std::vector<std::string> head(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
  static std::atomic<bool> haveOpenat2{true};
  if (haveOpenat2) {
    std::string rel = head[0];
    for (size_t i = 1; i < head.size(); ++i) rel += "/" + head[i];
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, rootFd, rel.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    haveOpenat2 = false;
  }
  return OpenBeneathByParts(rootFd, head, flags);
}

}  // namespace

int OpenRegular(const std::string& path, struct stat* st) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  bool statted = ::fstat(fd, st) == 0;
  if (!statted || !S_ISREG(st->st_mode)) {
    int err = !statted ? errno : S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenBeneathParts(int rootFd, const std::vector<std::string>& parts, int flags) {
  return OpenBeneath(rootFd, parts, parts.size(), flags);
}

namespace {

// The folder that holds the last part, each missing folder made (0755)
// beneath the root; -1 with errno.
int OpenParentBeneath(int rootFd, const std::vector<std::string>& parts) {
  int dirFd = ::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; dirFd >= 0 && i + 1 < parts.size(); ++i) {
    int next = OpenBeneath(rootFd, parts, i + 1, O_RDONLY | O_DIRECTORY);
    if (next < 0 && errno == ENOENT && (::mkdirat(dirFd, parts[i].c_str(), kNewFolderMode) == 0 || errno == EEXIST))
      next = OpenBeneath(rootFd, parts, i + 1, O_RDONLY | O_DIRECTORY);
    const int err = errno;
    ::close(dirFd);
    dirFd = next;
    errno = err;
  }
  return dirFd;
}

// A host device's folder and a path split inside it.
struct HostPath {
  std::string root;
  std::vector<std::string> parts;
  std::string shown;  // "host0:a/b" for messages
  bool makeRoot = true;  // the device's folder comes into being on first use
  bool defaultMs = false;  // the default ms0: folder, made private
};

int SplitHostPath(Devices& d, const char* path, HostPath* out) {
  const char* colon = path ? std::strchr(path, ':') : nullptr;
  if (!colon) return kErrInvalid;
  const std::string dev(path, colon);
  if (dev == kFileDevice) {
    // A file the user named: written in its folder, which must exist. A link
    // the user named is followed as any program follows it.
    const std::string asked = colon + 1;
    if (asked.empty() || asked.back() == '/') return kErrInvalid;
    const std::string full = FollowedPath(asked);
    const size_t slash = full.rfind('/');
    out->root = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
    out->parts = {full.substr(slash == std::string::npos ? 0 : slash + 1)};
    out->shown = asked;
    out->makeRoot = false;
    return 0;
  }
  if (dev == "host0") out->root = d.hostRoot;
  else if (dev == "ms0") out->root = d.msRoot.empty() ? DefaultMsRoot() : d.msRoot;
  else return kErrNoEntry;
  out->defaultMs = dev == "ms0" && d.msRoot.empty();
  int r = SplitInside(colon + 1, &out->parts);
  if (r < 0) return r;
  out->shown = dev + ":";
  for (size_t i = 0; i < out->parts.size(); ++i) out->shown += (i ? "/" : "") + out->parts[i];
  return 0;
}

int Refused(const HostPath& p) {
  std::fprintf(stderr, "vosk: %s: a link leads out of %s; refused\n", p.shown.c_str(),
               p.shown.substr(0, p.shown.find(':') + 1).c_str());
  return kErrAccess;
}

int OpenHostRoot(const HostPath& p, bool create) {
  if (create && !(p.defaultMs ? MakeDefaultMsRoot() : MakeFolders(p.root, nullptr))) return -1;
  return ::open(p.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Opens (or, with st, stats) a host0: or ms0: file for reading.
int OpenHostDevice(Devices& d, const HostPath& p, bool create, Stat* st) {
  const int rootFd = OpenHostRoot(p, create);
  if (rootFd < 0) return ErrnoResult();
  if (create && !p.parts.empty()) {
    const int dirFd = OpenParentBeneath(rootFd, p.parts);
    if (dirFd >= 0) ::close(dirFd);
  }
  // Without blocking: a FIFO in the folder must not hang the game.
  const int fd = OpenBeneath(rootFd, p.parts, p.parts.size(), st ? O_PATH : O_RDONLY | O_NONBLOCK);
  const int err = errno;
  ::close(rootFd);
  if (fd < 0) {
    errno = err;
    return err == EXDEV ? Refused(p) : ErrnoResult();
  }
  struct stat hs;
  if (::fstat(fd, &hs) != 0 || (!st && S_ISDIR(hs.st_mode))) {
    ::close(fd);
    return kErrNoEntry;
  }
  if (!st && !S_ISREG(hs.st_mode)) {
    ::close(fd);
    return kErrInvalid;
  }
  if (!st) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (st) {
    ::close(fd);
    *st = Stat{hs.st_size, S_ISDIR(hs.st_mode), {}};
    return 0;
  }
  int slot = AllocSlot(d);
  if (slot < 0) {
    ::close(fd);
    return slot;
  }
  d.files[slot] = OpenFile{true, fd, true, 0, static_cast<uint64_t>(hs.st_size), 0, {}, nullptr};
  return slot;
}

int OpenRange(Devices& d, int fd, uint64_t base, uint64_t size) {
  int slot = AllocSlot(d);
  if (slot < 0) return slot;
  d.files[slot] = OpenFile{true, fd, false, base, size, 0, {}, nullptr};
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
    // A run that does not fit is a damaged table entry: refused now, since
    // the game would ask for the missing bytes for ever.
    const uint64_t off = static_cast<uint64_t>(sector) * kSector;
    if (d.iso) return off + size > d.imageSize ? kErrPastEnd : OpenRange(d, d.imageFd, off, size);
    if (d.discFolder.empty()) return kErrNoEntry;
    int fd = OpenHostFile(d, d.discFolder + kDiscDataDir + kArchiveFile);
    if (fd < 0) return fd;
    OpenFile& f = d.files[fd];
    if (off + size > f.size) {
      ::close(f.fd);
      f = OpenFile{};
      return kErrPastEnd;
    }
    f.base = off;
    f.size = size;
    return fd;
  }
  DiscLocation loc;
  int r = LocateDisc(d, rel, &loc);
  if (r < 0) return r;
  if (loc.onImage) {
    if (loc.isDir) return kErrNoEntry;
    return loc.offset + loc.size > d.imageSize ? kErrPastEnd : OpenRange(d, d.imageFd, loc.offset, loc.size);
  }
  return OpenHostFile(d, loc.hostPath);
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
  if (dev == kFileDevice) {
    // A path the user named is read as given, links and all.
    if (!*rel) return kErrInvalid;
    if (!forStat) return OpenHostFile(d, rel);
    struct stat hs;
    if (::stat(rel, &hs) != 0) return ErrnoResult();
    *st = Stat{hs.st_size, S_ISDIR(hs.st_mode), {}};
    return 0;
  }
  HostPath hp;
  int r = SplitHostPath(d, path, &hp);
  if (r < 0) return r;
  // ms0: comes into being on first use.
  return OpenHostDevice(d, hp, dev == "ms0", forStat ? st : nullptr);
}

// host0: and ms0: take written files, their folders made on first use (0755,
// files 0644); the disc is read-only. The bytes go to a temporary beside the
// file and replace it at Close, so a failed write leaves the old file.
int OpenForWrite(Devices& d, const char* path, int flags) {
  HostPath p;
  int r = SplitHostPath(d, path, &p);
  if (r == kErrNoEntry) return kErrAccess;
  if (r < 0) return r;
  if (p.parts.empty()) return kErrInvalid;
  int slot = AllocSlot(d);
  if (slot < 0) return slot;
  auto lost = [&](int err) {
    const std::string text = "cannot write '" + p.shown + "': " + std::strerror(err);
    std::fprintf(stderr, "vosk: %s\n", text.c_str());
    NoteWriteFailure(text);
    errno = err;
    return ErrnoResult();
  };
  const int rootFd = OpenHostRoot(p, p.makeRoot);
  if (rootFd < 0) return lost(errno);
  int dirFd = OpenParentBeneath(rootFd, p.parts);
  if (dirFd >= 0 && IsLinkAt(dirFd, p.parts.back())) {
    // A link in the file's place is replaced, not written through; one that
    // leads out of the folder is refused outright.
    const int fd = OpenBeneath(rootFd, p.parts, p.parts.size(), O_PATH);
    if (fd < 0 && errno == EXDEV) {
      ::close(dirFd);
      dirFd = -1;
    }
    if (fd >= 0) ::close(fd);
    errno = EXDEV;
  }
  const int err = errno;
  ::close(rootFd);
  if (dirFd < 0 && err == EXDEV) {
    NoteWriteFailure(p.shown + ": refused");
    return Refused(p);
  }
  if (dirFd < 0) return lost(err);
  // Without truncation the old bytes stay where they are not overwritten.
  struct stat old;
  const int oldFd = flags & kOpenTruncate ? -1 : ::openat(dirFd, p.parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (oldFd < 0 && !(flags & kOpenTruncate) && !(flags & kOpenCreate) && errno == ENOENT) {
    ::close(dirFd);
    return kErrNoEntry;
  }
  auto writer = std::make_shared<AtomicFile>();
  bool ok = writer->Begin(dirFd, p.parts.back(), p.shown);
  uint64_t size = 0;
  if (ok && oldFd >= 0 && ::fstat(oldFd, &old) == 0 && S_ISREG(old.st_mode)) {
    std::vector<uint8_t> buf(65536);
    ssize_t n;
    while (ok && (n = ::pread(oldFd, buf.data(), buf.size(), static_cast<off_t>(size))) > 0) {
      ok = writer->WriteAt(size, buf.data(), static_cast<size_t>(n));
      size += static_cast<uint64_t>(n);
    }
  }
  if (oldFd >= 0) ::close(oldFd);
  if (!ok) {
    std::fprintf(stderr, "vosk: %s\n", writer->Error().c_str());
    return kErrIo;
  }
  d.files[slot] = OpenFile{true, -1, true, 0, size, 0, {}, std::move(writer)};
  return slot;
}

}  // namespace

const char* ErrorText(int result) {
  switch (result) {
    case kErrNoEntry: return "no such file";
    case kErrIo: return "read error";
    case kErrBadFd: return "not open";
    case kErrNoSpace: return "too many open files";
    case kErrAccess: return "permission denied";
    case kErrInvalid: return "not a regular file, or a bad path";
    case kErrPastEnd: return "its data lies past the end of the disc (cut short or damaged)";
    default: return result < 0 ? "error" : "no error";
  }
}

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
  static std::once_flag logOnce;
  std::call_once(logOnce, [] { cdio_log_set_handler(CdioToStderr); });
  // Non-blocking, so that a FIFO cannot hold the start-up.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      std::fprintf(stderr, "vosk: disc '%s' not found\n", path.c_str());
    else
      std::fprintf(stderr, "vosk: cannot open the disc '%s': %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    std::fprintf(stderr, "vosk: cannot open the disc '%s': %s\n", path.c_str(), std::strerror(errno));
    ::close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!CheckFolderArchive(folder)) return false;
    d.discFolder = folder;
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "vosk: disc '%s' is not a regular file or folder (it is %s)\n", path.c_str(),
                 KindOf(st.st_mode));
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!CheckImageHead(fd, path, static_cast<uint64_t>(st.st_size))) {
    ::close(fd);
    return false;
  }
  d.iso = iso9660_open_ext(path.c_str(), ISO_EXTENSION_ALL);
  if (!d.iso) {
    std::fprintf(stderr, "vosk: '%s' is not an ISO 9660 disc image (its volume descriptor cannot be read)\n",
                 path.c_str());
    ::close(fd);
    return false;
  }
  d.imageFd = fd;
  d.imageSize = static_cast<uint64_t>(st.st_size);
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
  d.imageSize = 0;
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

std::string MsRoot() {
  std::lock_guard<std::mutex> g(Dev().lock);
  return Dev().msRoot.empty() ? DefaultMsRoot() : Dev().msRoot;
}

bool MsRootIsDefault() {
  std::lock_guard<std::mutex> g(Dev().lock);
  return Dev().msRoot.empty();
}

bool MakeDefaultMsRoot() {
  static std::mutex once;
  std::lock_guard<std::mutex> g(once);
  const std::string root = DefaultMsRoot();
  struct stat st;
  if (::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  for (size_t i = 1; i <= root.size(); ++i) {
    if (i < root.size() && root[i] != '/') continue;
    const std::string part = root.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "vosk: cannot make the save folder %s: %s\n", part.c_str(), std::strerror(errno));
      return false;
    }
  }
  std::fprintf(stderr, "vosk: saves go to %s (made now)\n", root.c_str());
  return true;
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
    // A root the game cannot write to is no place for saves; the default one
    // is made by the first save.
    inserted = ::stat(root.c_str(), &st) == 0 ? S_ISDIR(st.st_mode) && ::access(root.c_str(), W_OK) == 0
                                              : errno == ENOENT && d.msRoot.empty();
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
  (void)mode;  // written files get 0644, whatever the game asks
  if (flags & kOpenWrite) return OpenForWrite(d, path, flags);
  if (!(flags & kOpenRead)) return kErrInvalid;
  return Resolve(d, path, false, nullptr);
}

int Write(int fd, const void* src, uint32_t size) {
  std::lock_guard<std::mutex> g(FilesLock());
  OpenFile* f = FileAt(fd);
  if (!f || !f->ownsFd) return kErrBadFd;
  if (f->writer) {
    if (!f->writer->WriteAt(f->pos, src, size)) {
      std::fprintf(stderr, "vosk: %s\n", f->writer->Error().c_str());
      return kErrIo;
    }
    f->pos += size;
    f->size = std::max(f->size, f->pos);
    return static_cast<int>(size);
  }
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
  int result = 0;
  if (f->writer && !f->writer->Failed() && !f->writer->Commit()) {
    std::fprintf(stderr, "vosk: %s\n", f->writer->Error().c_str());
    result = kErrIo;
  } else if (f->writer && f->writer->Failed()) {
    result = kErrIo;  // reported when the write failed
  }
  if (f->ownsFd && f->fd >= 0) ::close(f->fd);
  *f = OpenFile{};
  return result;
}

int Getstat(const char* path, Stat* out) {
  if (!out) return kErrInvalid;
  Devices& d = Dev();
  std::lock_guard<std::mutex> g(d.lock);
  return Resolve(d, path, true, out);
}

}  // namespace hostfs
