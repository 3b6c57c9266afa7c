// The save-data service's disk work: folders under ms0:/PSP/SAVEDATA written
// so that a kill, a full disk or a failed write at any step, and any run of
// them, leaves every file of a folder old or new and a whole save loadable.
// Only regular files are read or replaced, each opened without blocking, and
// every path resolves beneath the ms0: folder as host0: paths do.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

#include "platform/Files.h"
#include "platform/SaveData.h"
#include "platform/linux/FilesInternal.h"
#include "platform/linux/SaveDataInternal.h"

namespace savedata {
namespace internal {
namespace {

constexpr size_t kMaxHostFileSize = 64u << 10;
using Bytes = std::vector<uint8_t>;

// --- fault injection -------------------------------------------------------

struct Failpoint {
  std::mutex lock;
  int step = 0;
  Fault fault = Fault::kNone;
  bool fromTest = false;
};
Failpoint& Fp() {
  static Failpoint f;
  return f;
}
std::atomic<int> g_steps{0};
std::atomic<int> g_lastSteps{0};
std::atomic<bool>* g_cancel = nullptr;  // the running worker's flag

void ReadFailpointEnv() {
  Failpoint& f = Fp();
  std::lock_guard<std::mutex> g(f.lock);
  if (f.fromTest) {
    f.fromTest = false;  // a test's failpoint serves the next operation only
    return;
  }
  f.step = 0;
  f.fault = Fault::kNone;
  const char* text = std::getenv("VOSK_SAVE_FAILPOINT");
  if (!text || !*text) return;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (n <= 0 || *end != ':') return;
  const std::string kind = end + 1;
  Fault fault = kind == "kill"     ? Fault::kKill
                : kind == "enospc" ? Fault::kNoSpace
                : kind == "eio"    ? Fault::kIo
                : kind == "slow"   ? Fault::kSlow
                : kind == "hang"   ? Fault::kHang
                                   : Fault::kNone;
  if (fault == Fault::kNone) return;
  f.step = static_cast<int>(n);
  f.fault = fault;
}

// One file-system step: the injected errno, or 0 to go on.
int StepFault() {
  const int n = ++g_steps;
  g_lastSteps = n;
  if (g_cancel && g_cancel->load()) return ECANCELED;
  Fault fault;
  {
    Failpoint& f = Fp();
    std::lock_guard<std::mutex> g(f.lock);
    if (f.step != n) return 0;
    fault = f.fault;
  }
  switch (fault) {
    case Fault::kKill:
      std::raise(SIGKILL);
      return EIO;
    case Fault::kNoSpace:
      return ENOSPC;
    case Fault::kIo:
      return EIO;
    case Fault::kSlow:
      usleep(200000);
      return 0;
    case Fault::kHang:
      // Until the failpoint moves on or the operation is cancelled; from the
      // environment nothing moves it, so the worker waits to be killed.
      for (;;) {
        usleep(1000);
        if (g_cancel && g_cancel->load()) return ECANCELED;
        Failpoint& f = Fp();
        std::lock_guard<std::mutex> g(f.lock);
        if (f.step != n || f.fault != Fault::kHang) return 0;
      }
    case Fault::kNone:
      return 0;
  }
  return 0;
}

// --- counted file-system calls ---------------------------------------------

bool CWriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  do {
    if (int e = StepFault()) return errno = e, false;
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  } while (done < size);
  return true;
}

bool CFsync(int fd) {
  if (int e = StepFault()) return errno = e, false;
  return ::fsync(fd) == 0;
}
// A link to what the name leads to: the data, never a link itself.
bool CLinkAt(int dir, const char* from, const char* to) {
  if (int e = StepFault()) return errno = e, false;
  return ::linkat(dir, from, dir, to, AT_SYMLINK_FOLLOW) == 0;
}
bool CRenameAt(int fromDir, const char* from, int toDir, const char* to) {
  if (int e = StepFault()) return errno = e, false;
  return ::renameat(fromDir, from, toDir, to) == 0;
}
bool CUnlinkAt(int dir, const char* name, int flags) {
  if (int e = StepFault()) return errno = e, false;
  return ::unlinkat(dir, name, flags) == 0 || errno == ENOENT;
}
bool CMkdirAt(int dir, const char* name) {
  if (int e = StepFault()) return errno = e, false;
  return ::mkdirat(dir, name, 0755) == 0 || errno == EEXIST;
}

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::mutex g_logLock;

void Log(const std::string& line) {
  std::lock_guard<std::mutex> g(g_logLock);
  ServiceLog().push_back(line);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// --- paths beneath the ms0: folder -----------------------------------------

// A folder below ms0: ("PSP", "SAVEDATA", "QTUA527323") and its descriptor.
struct Folder {
  int ms = -1;
  std::vector<std::string> parts;
  Fd dir;
};

std::vector<std::string> PartsOf(const Folder& f, const char* name) {
  std::vector<std::string> p = f.parts;
  if (name) p.push_back(name);
  return p;
}

std::string Shown(const std::vector<std::string>& parts) {
  std::string s = "ms0:";
  for (const std::string& p : parts) s += "/" + p;
  return s;
}

// One line naming what the service will not use, and the error to go on with.
int Refuse(const std::vector<std::string>& parts, int err) {
  const char* why = err == EXDEV ? "a link leads out of ms0:" : err == EINVAL ? "not a regular file" : std::strerror(err);
  Log("cannot use " + Shown(parts) + ": " + why);
  return EACCES;
}

// Opens the ms0: folder; -1 with errno.
int OpenMs() { return ::open(hostfs::MsRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int OpenFolderAt(int ms, const std::vector<std::string>& parts, bool counted) {
  if (counted)
    if (int e = StepFault()) return errno = e, -1;
  return hostfs::OpenBeneathParts(ms, parts, O_RDONLY | O_DIRECTORY);
}

enum class Entry { kMissing, kRegular, kRefused };

// What stands at `name` in the folder, found without opening anything that
// could block: nothing, a regular file (or a link inside ms0: to one), or
// anything else, refused with one line naming it.
Entry Look(const Folder& f, const char* name) {
  struct stat st;
  if (::fstatat(f.dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Entry::kMissing : (Refuse(PartsOf(f, name), errno), Entry::kRefused);
  if (S_ISLNK(st.st_mode)) {
    Fd target(hostfs::OpenBeneathParts(f.ms, PartsOf(f, name), O_PATH));
    if (target.fd < 0 && errno == ENOENT) return Entry::kMissing;  // replaced like a missing file
    if (target.fd < 0 || ::fstat(target.fd, &st) != 0) return Refuse(PartsOf(f, name), errno), Entry::kRefused;
  }
  if (!S_ISREG(st.st_mode)) return Refuse(PartsOf(f, name), EINVAL), Entry::kRefused;
  return Entry::kRegular;
}

const char* const kKnownNames[] = {kDataName, kPrevName, kHostName, "ICON0.PNG", "ICON1.PMF", "PIC1.PNG", "SND0.AT3"};

// Every file the service reads or replaces in the folder may be used.
bool FilesUsable(const Folder& f) {
  bool ok = true;
  for (const char* n : kKnownNames) ok = Look(f, n) != Entry::kRefused && ok;
  return ok;
}

bool Present(const Folder& f, const char* name) {
  struct stat st;
  return ::fstatat(f.dir.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A regular file of the folder, opened without blocking; false with errno
// (EINVAL for anything that is not a regular file).
bool ReadIn(const Folder& f, const char* name, size_t limit, Bytes* out, bool counted) {
  if (counted)
    if (int e = StepFault()) return errno = e, false;
  Fd fd(hostfs::OpenBeneathParts(f.ms, PartsOf(f, name), O_RDONLY | O_NONBLOCK));
  if (fd.fd < 0) return false;
  struct stat st;
  if (::fstat(fd.fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return errno = EINVAL, false;
  const size_t size = static_cast<size_t>(st.st_size) < limit ? static_cast<size_t>(st.st_size) : limit;
  out->assign(size, 0);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd.fd, out->data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out->resize(done);
  return true;
}

// The bytes as "<name>.tmp", flushed; not yet in place.
bool WriteTemp(int dir, const char* name, const uint8_t* data, size_t size) {
  const std::string temp = std::string(name) + ".tmp";
  ::unlinkat(dir, temp.c_str(), 0);
  if (int e = StepFault()) return errno = e, false;
  const int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = CWriteAll(fd, data, size) && CFsync(fd);
  const int err = errno;
  ::close(fd);
  if (!ok) {
    ::unlinkat(dir, temp.c_str(), 0);
    errno = err;
  }
  return ok;
}

bool Publish(int dir, const char* name) { return CRenameAt(dir, (std::string(name) + ".tmp").c_str(), dir, name); }

// A whole file in the open folder: temporary, fsync, rename, folder fsync.
bool WriteFileIn(int dir, const char* name, const uint8_t* data, size_t size) {
  if (!WriteTemp(dir, name, data, size)) return false;
  if (Publish(dir, name) && CFsync(dir)) return true;
  const int err = errno;
  ::unlinkat(dir, (std::string(name) + ".tmp").c_str(), 0);
  errno = err;
  return false;
}

void RemoveTree(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    if (DIR* d = ::fdopendir(fd)) {
      std::vector<std::string> names;
      while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
      for (const std::string& n : names)
        if (::unlinkat(fd, n.c_str(), 0) != 0 && errno == EISDIR) RemoveTree(fd, n.c_str());
      ::closedir(d);
    } else {
      ::close(fd);
    }
  }
  // A link in a folder's place goes as a file.
  if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno == ENOTDIR) ::unlinkat(parent, name, 0);
}

std::vector<std::string> ListNames(int dir) {
  std::vector<std::string> names;
  const int fd = ::dup(dir);
  if (fd < 0) return names;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return names;
  }
  ::rewinddir(d);
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
  ::closedir(d);
  return names;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Leftover temporaries of one save folder.
void RecoverFolder(int dir) {
  for (const std::string& n : ListNames(dir))
    if (EndsWith(n, ".tmp")) ::unlinkat(dir, n.c_str(), 0);
}

const std::vector<std::string> kRootParts = {"PSP", "SAVEDATA"};

// PSP/SAVEDATA beneath the ms0: folder, made when `make` (counted steps);
// -1 with errno.
int OpenSaveRoot(int ms, bool make) {
  std::vector<std::string> parts;
  for (const std::string& part : kRootParts) {
    parts.push_back(part);
    if (make) {
      Fd parent(OpenFolderAt(ms, std::vector<std::string>(parts.begin(), parts.end() - 1), false));
      struct stat st;
      if (parent.fd < 0) return -1;
      if (::fstatat(parent.fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
          (!CMkdirAt(parent.fd, part.c_str()) || !CFsync(parent.fd)))
        return -1;
    }
  }
  return OpenFolderAt(ms, parts, false);
}

void RecoverRoot(int root) {
  for (const std::string& n : ListNames(root)) {
    if (EndsWith(n, ".new") || n.rfind(".trash-", 0) == 0) {
      RemoveTree(root, n.c_str());
      continue;
    }
    const int fd = ::openat(root, n.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    RecoverFolder(fd);
    ::close(fd);
  }
}

bool ReadHost(const Folder& f, HostFile* out) {
  Bytes bytes;
  return ReadIn(f, kHostName, kMaxHostFileSize, &bytes, false) && ParseHostFile(bytes.data(), bytes.size(), out);
}

void Now(int64_t* sec, int32_t* usec) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  *sec = ts.tv_sec;
  *usec = static_cast<int32_t>(ts.tv_nsec / 1000);
}

int32_t SaveError(int err) {
  return static_cast<int32_t>(err == ENOSPC || err == EDQUOT ? kErrSaveNoSpace : kErrSaveAccess);
}

// --- which copy loads ------------------------------------------------------

Generation Own(const Bytes& b) {
  Generation g;
  g.present = true;
  g.crc = Crc32(b.data(), b.size());
  g.size = static_cast<uint32_t>(b.size());
  return g;
}

bool Holds(const Bytes& b, const Generation& g) {
  return g.present && g.size == b.size() && g.crc == Crc32(b.data(), b.size());
}

struct Copy {
  const char* file = nullptr;  // null: no copy loads
  Generation gen;
  bool previous = false;  // not the generation the last save named current
  bool unconfirmed = false;
  Bytes bytes;
};

// The copy that loads: DATA.BIN, else DATA.BIN.prev. A copy is whole when the
// host file names its CRC and size as either generation (a save cut short
// after DATA.BIN's rename leaves the old data named current and held by
// DATA.BIN.prev), or, without a host file, by the caller's check alone.
Copy FindCopy(const Folder& f, bool haveHost, const HostFile& host, bool counted,
              const std::function<bool(const Bytes&)>& accept) {
  Copy c;
  Bytes read[2];
  bool got[2] = {false, false};
  const char* names[2] = {kDataName, kPrevName};
  for (int i = 0; i < 2; ++i) {
    if (!Present(f, names[i])) continue;
    got[i] = ReadIn(f, names[i], kMaxDataSize, &read[i], counted);
    if (!got[i]) continue;
    Generation g;
    bool current = false;
    if (!haveHost) {
      g = Own(read[i]);
    } else if (Holds(read[i], host.current)) {
      g = host.current;
      current = true;
    } else if (Holds(read[i], host.previous)) {
      g = host.previous;
    } else {
      continue;
    }
    if (!accept(read[i])) continue;
    c.file = names[i];
    c.gen = g;
    c.previous = i == 1 || (haveHost && !current);
    c.bytes = std::move(read[i]);
    return c;
  }
  // Two alike copies that the host file does not name: a host file written
  // ahead of its data by saves cut short twice. They are the last whole save.
  if (haveHost && got[0] && got[1] && read[0] == read[1] && accept(read[0])) {
    c.file = kDataName;
    c.gen = Own(read[0]);
    c.previous = true;
    c.unconfirmed = true;
    c.bytes = std::move(read[0]);
  }
  return c;
}

// --- the operations --------------------------------------------------------

Generation GenerationOf(const Request& r) {
  Generation g = Own(r.data);
  g.texts = r.texts;
  return g;
}

// The last step of a save failed after the save took effect.
int32_t TookEffect(const std::string& folder, int err) {
  Log("saved " + folder + ", but flushing its folder failed: " + std::strerror(err));
  return kResultOk;
}

// Into an existing folder. The copy that loads now becomes the previous
// generation, named by its own CRC; the host file is replaced last, so it
// never names data that is not in place.
int32_t SaveInto(int ms, const std::string& folder, const Request& r) {
  Folder f;
  f.ms = ms;
  f.parts = kRootParts;
  f.parts.push_back(folder);
  f.dir.fd = OpenFolderAt(ms, f.parts, true);
  if (f.dir.fd < 0) return SaveError(errno == EXDEV ? Refuse(f.parts, errno) : errno);
  RecoverFolder(f.dir.fd);
  if (!FilesUsable(f)) return static_cast<int32_t>(kErrSaveAccess);
  HostFile host;
  const bool hadHost = ReadHost(f, &host);
  if (!hadHost) {
    host = {};
    Now(&host.createdSec, &host.createdUsec);
  }
  const Copy old = FindCopy(f, hadHost, host, false, [](const Bytes&) { return true; });
  HostFile next = host;
  next.parentalLevel = r.parentalLevel;
  next.current = GenerationOf(r);
  next.previous = old.file ? old.gen : Generation{};
  auto fail = [&](int err) {
    RecoverFolder(f.dir.fd);
    return SaveError(err);
  };
  const int dir = f.dir.fd;
  // Every byte is written before anything in place changes, so a full disk
  // or a failed write leaves the folder as it was.
  const std::string text = FormatHostFile(next);
  if (!WriteTemp(dir, kDataName, r.data.data(), r.data.size())) return fail(errno);
  for (int i = 0; i < 4; ++i)
    if (!r.files[i].empty() && !WriteTemp(dir, kFileNames[i], r.files[i].data(), r.files[i].size()))
      return fail(errno);
  if (!WriteTemp(dir, kHostName, reinterpret_cast<const uint8_t*>(text.data()), text.size())) return fail(errno);
  // The old data becomes DATA.BIN.prev by a link, flushed before DATA.BIN
  // is replaced; a copy already there stays.
  if (old.file == kDataName) {
    const std::string temp = std::string(kPrevName) + ".tmp";
    ::unlinkat(dir, temp.c_str(), 0);
    if (!CLinkAt(dir, kDataName, temp.c_str()) || !CRenameAt(dir, temp.c_str(), dir, kPrevName) || !CFsync(dir))
      return fail(errno);
  }
  for (int i = 0; i < 4; ++i)
    if (!r.files[i].empty() && !Publish(dir, kFileNames[i])) return fail(errno);
  // Until the host file's rename the old data loads, from DATA.BIN.prev.
  if (!Publish(dir, kDataName) || !Publish(dir, kHostName)) return fail(errno);
  if (!CFsync(dir)) return TookEffect(folder, errno);
  return kResultOk;
}

int32_t SaveNew(int root, const std::string& folder, const Request& r) {
  const std::string building = folder + ".new";
  RemoveTree(root, building.c_str());
  if (!CMkdirAt(root, building.c_str())) return SaveError(errno);
  auto fail = [&](int err) {
    RemoveTree(root, building.c_str());
    return SaveError(err);
  };
  if (int e = StepFault()) return fail(e);
  const int dirFd = ::openat(root, building.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return fail(errno);
  Fd dir(dirFd);
  HostFile host;
  Now(&host.createdSec, &host.createdUsec);
  host.parentalLevel = r.parentalLevel;
  host.current = GenerationOf(r);
  if (!WriteFileIn(dir.fd, kDataName, r.data.data(), r.data.size())) return fail(errno);
  for (int i = 0; i < 4; ++i)
    if (!r.files[i].empty() && !WriteFileIn(dir.fd, kFileNames[i], r.files[i].data(), r.files[i].size()))
      return fail(errno);
  const std::string text = FormatHostFile(host);
  if (!WriteFileIn(dir.fd, kHostName, reinterpret_cast<const uint8_t*>(text.data()), text.size()) || !CFsync(dir.fd))
    return fail(errno);
  if (!CRenameAt(root, building.c_str(), root, folder.c_str())) return fail(errno);
  if (!CFsync(root)) return TookEffect(folder, errno);
  return kResultOk;
}

// The memory stick is in while the ms0: folder exists; the default folder
// waits for the first save to make it.
enum class Stick { kIn, kOut, kNotMadeYet };
Stick StickState() {
  struct stat st;
  if (::stat(hostfs::MsRoot().c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? Stick::kIn : Stick::kOut;
  return errno == ENOENT && hostfs::MsRootIsDefault() ? Stick::kNotMadeYet : Stick::kOut;
}

bool EntryExists(int dir, const std::string& name) {
  struct stat st;
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

void BeginSteps() {
  ReadFailpointEnv();
  g_steps = 0;
}

void SetCancelFlag(std::atomic<bool>* flag) { g_cancel = flag; }

bool IsLoad(int32_t mode) { return mode == kAutoLoad || mode == kLoad || mode == kListLoad; }
bool IsSave(int32_t mode) { return mode == kAutoSave || mode == kSave || mode == kListSave; }

int32_t DoSave(const Request& r, const std::string& saveName) {
  const Stick stick = StickState();
  if (stick == Stick::kOut) return static_cast<int32_t>(kErrSaveNoStick);
  if (stick == Stick::kNotMadeYet && !hostfs::MakeDefaultMsRoot()) return static_cast<int32_t>(kErrSaveAccess);
  Fd ms(OpenMs());
  if (ms.fd < 0) return SaveError(errno);
  Fd root(OpenSaveRoot(ms.fd, true));
  if (root.fd < 0) return SaveError(errno == EXDEV ? Refuse(kRootParts, errno) : errno);
  RecoverRoot(root.fd);
  const std::string folder = r.gameName + saveName;
  return EntryExists(root.fd, folder) ? SaveInto(ms.fd, folder, r) : SaveNew(root.fd, folder, r);
}

int32_t DoLoad(const Request& r, const std::string& saveName, Outcome* out) {
  const Stick stick = StickState();
  if (stick != Stick::kIn)
    return static_cast<int32_t>(stick == Stick::kOut ? kErrLoadNoStick : kErrLoadNoData);
  Folder f;
  f.ms = OpenMs();
  Fd ms(f.ms);
  if (ms.fd < 0) return static_cast<int32_t>(kErrLoadAccess);
  {
    Fd root(OpenSaveRoot(ms.fd, false));
    if (root.fd < 0)
      return static_cast<int32_t>(errno == EXDEV ? (Refuse(kRootParts, errno), kErrLoadAccess) : kErrLoadNoData);
    RecoverRoot(root.fd);
  }
  const std::string folder = r.gameName + saveName;
  f.parts = kRootParts;
  f.parts.push_back(folder);
  f.dir.fd = OpenFolderAt(ms.fd, f.parts, true);
  if (f.dir.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return static_cast<int32_t>(kErrLoadNoData);
    if (errno == EXDEV) Refuse(f.parts, errno);
    return static_cast<int32_t>(kErrLoadAccess);
  }
  if (!FilesUsable(f)) return static_cast<int32_t>(kErrLoadAccess);
  if (!Present(f, kDataName) && !Present(f, kPrevName)) return static_cast<int32_t>(kErrLoadNoData);
  HostFile host;
  const bool haveHost = ReadHost(f, &host);
  Copy c = FindCopy(f, haveHost, host, true, [&r](const Bytes& b) {
    return b.size() == r.dataSize && (!r.verify || r.verify(b.data(), b.size()));
  });
  if (!c.file) return static_cast<int32_t>(kErrLoadBroken);
  if (c.unconfirmed)
    Log("loaded previous save of " + folder + ": its host file names neither copy of the data");
  else if (c.previous)
    Log("loaded previous save of " + folder);
  out->previous = c.previous;
  out->data = std::move(c.bytes);
  out->texts = c.gen.texts;
  for (int i = 0; i < 4; ++i) {
    out->files[i].clear();
    // A link to nothing is a missing icon.
    if (Present(f, kFileNames[i]) && !ReadIn(f, kFileNames[i], kFileBufferSizes[i], &out->files[i], false) &&
        errno != ENOENT) {
      Refuse(PartsOf(f, kFileNames[i]), errno);
      return static_cast<int32_t>(kErrLoadAccess);
    }
  }
  return kResultOk;
}

int32_t DoDelete(const Request& r, const std::string& saveName) {
  const Stick stick = StickState();
  if (stick != Stick::kIn)
    return static_cast<int32_t>(stick == Stick::kOut ? kErrDeleteNoStick : kErrDeleteNoData);
  Fd ms(OpenMs());
  if (ms.fd < 0) return static_cast<int32_t>(kErrDeleteAccess);
  Fd root(OpenSaveRoot(ms.fd, false));
  if (root.fd < 0) return static_cast<int32_t>(errno == EXDEV ? kErrDeleteAccess : kErrDeleteNoData);
  RecoverRoot(root.fd);
  const std::string folder = r.gameName + saveName;
  if (!EntryExists(root.fd, folder)) return static_cast<int32_t>(kErrDeleteNoData);
  const std::string trash = ".trash-" + folder;
  RemoveTree(root.fd, trash.c_str());
  if (!CRenameAt(root.fd, folder.c_str(), root.fd, trash.c_str()) || !CFsync(root.fd))
    return static_cast<int32_t>(kErrDeleteAccess);
  if (StepFault() != 0) return kResultOk;  // the folder is gone already
  const int dirFd = ::openat(root.fd, trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd >= 0) {
    Fd dir(dirFd);
    for (const std::string& n : ListNames(dir.fd))
      if (!CUnlinkAt(dir.fd, n.c_str(), 0)) return kResultOk;
  }
  if (CUnlinkAt(root.fd, trash.c_str(), dirFd >= 0 ? AT_REMOVEDIR : 0)) CFsync(root.fd);
  return kResultOk;
}

std::vector<SlotSummary> ListSaves(const Request& r) {
  std::vector<SlotSummary> saves;
  // Without a save folder yet a list save still offers every name.
  Fd ms(OpenMs());
  Fd root(ms.fd < 0 ? -1 : OpenSaveRoot(ms.fd, false));
  std::vector<std::string> names = r.saveNames;
  if (r.mode == kDelete && names.empty() && root.fd >= 0) {
    for (const std::string& n : ListNames(root.fd))
      if (n.size() > r.gameName.size() && n.rfind(r.gameName, 0) == 0 && IsSafeName(n.substr(r.gameName.size())))
        names.push_back(n.substr(r.gameName.size()));
    std::sort(names.begin(), names.end());
  }
  for (const std::string& n : names) {
    if (!IsSafeName(n)) continue;
    Folder f;
    f.ms = ms.fd;
    f.parts = kRootParts;
    f.parts.push_back(r.gameName + n);
    if (root.fd >= 0) f.dir.fd = OpenFolderAt(ms.fd, f.parts, false);
    SlotSummary s;
    s.saveName = n;
    if (f.dir.fd >= 0) {
      HostFile host;
      if (ReadHost(f, &host)) s.texts = host.current.texts;
      struct stat st;
      if (::fstat(f.dir.fd, &st) == 0) s.modifiedSec = st.st_mtime;
    } else if (IsLoad(r.mode) || r.mode == kDelete) {
      continue;  // only existing saves can be loaded or deleted
    }
    saves.push_back(s);
  }
  return saves;
}

bool FolderExists(const Request& r, const std::string& saveName) {
  Fd ms(OpenMs());
  if (ms.fd < 0) return false;
  Fd root(OpenSaveRoot(ms.fd, false));
  return root.fd >= 0 && EntryExists(root.fd, r.gameName + saveName);
}

}  // namespace internal

void Recover() {
  internal::Fd ms(internal::OpenMs());
  if (ms.fd < 0) return;
  internal::Fd root(internal::OpenSaveRoot(ms.fd, false));
  if (root.fd >= 0) internal::RecoverRoot(root.fd);
}

void SetFailpoint(int step, Fault fault) {
  internal::Failpoint& f = internal::Fp();
  std::lock_guard<std::mutex> g(f.lock);
  f.fromTest = step > 0;
  f.step = step;
  f.fault = fault;
}

int LastStepCount() { return internal::g_lastSteps.load(); }

// --- folder status ---------------------------------------------------------

namespace {

DateTime ToDateTime(int64_t sec, uint32_t usec) {
  DateTime d;
  const time_t t = static_cast<time_t>(sec);
  tm parts{};
  localtime_r(&t, &parts);
  d.year = static_cast<uint16_t>(parts.tm_year + 1900);
  d.month = static_cast<uint16_t>(parts.tm_mon + 1);
  d.day = static_cast<uint16_t>(parts.tm_mday);
  d.hour = static_cast<uint16_t>(parts.tm_hour);
  d.minute = static_cast<uint16_t>(parts.tm_min);
  d.second = static_cast<uint16_t>(parts.tm_sec);
  d.microsecond = usec;
  return d;
}

}  // namespace

bool GetFolderStatus(const std::string& msPath, FolderStatus* out) {
  if (msPath.rfind("ms0:", 0) != 0) return false;
  internal::Folder f;
  std::string part;
  for (size_t i = 4; i <= msPath.size(); ++i) {
    if (i < msPath.size() && msPath[i] != '/') {
      part += msPath[i];
      continue;
    }
    if (part == "." || part == "..") return false;
    if (!part.empty()) f.parts.push_back(part);
    part.clear();
  }
  internal::Fd ms(internal::OpenMs());
  if (ms.fd < 0) return false;
  internal::Fd target(hostfs::OpenBeneathParts(ms.fd, f.parts, O_PATH));
  struct statx sx {};
  if (target.fd < 0 || ::statx(target.fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  *out = FolderStatus{};
  out->mode = sx.stx_mode;
  out->size = sx.stx_size;
  HostFile host;
  bool haveHost = false;
  if (S_ISDIR(sx.stx_mode)) {
    f.ms = ms.fd;
    f.dir.fd = hostfs::OpenBeneathParts(ms.fd, f.parts, O_RDONLY | O_DIRECTORY);
    haveHost = f.dir.fd >= 0 && internal::ReadHost(f, &host);
  }
  if (haveHost)
    out->created = ToDateTime(host.createdSec, static_cast<uint32_t>(host.createdUsec));
  else
    out->created = ToDateTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec / 1000);
  out->accessed = ToDateTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec / 1000);
  out->modified = ToDateTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec / 1000);
  return true;
}

}  // namespace savedata
