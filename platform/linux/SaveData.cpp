// The host save-data service: folders under ms0:/PSP/SAVEDATA written so that
// a kill, a full disk or a failed write at any step leaves either the old save
// or the new one loadable, never a mix.
#include "platform/SaveData.h"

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
#include <mutex>

#include "platform/Files.h"
#include "platform/Threads.h"

namespace savedata {
namespace {

constexpr size_t kMaxDataSize = 16u << 20;
constexpr size_t kMaxHostFileSize = 64u << 10;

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
                                   : Fault::kNone;
  if (fault == Fault::kNone) return;
  f.step = static_cast<int>(n);
  f.fault = fault;
}

void BeginSteps() {
  ReadFailpointEnv();
  g_steps = 0;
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
    case Fault::kNone:
      return 0;
  }
  return 0;
}

// --- counted file-system calls ---------------------------------------------

int COpenAt(int dir, const char* name, int flags, mode_t mode = 0644) {
  if (int e = StepFault()) return errno = e, -1;
  int fd;
  do fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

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
bool CLinkAt(int dir, const char* from, const char* to) {
  if (int e = StepFault()) return errno = e, false;
  return ::linkat(dir, from, dir, to, 0) == 0;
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
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

bool Exists(int dir, const char* name) {
  struct stat st;
  return ::fstatat(dir, name, &st, 0) == 0;
}

bool ReadWhole(int dir, const char* name, size_t limit, std::vector<uint8_t>* out, bool counted) {
  const int fd = counted ? COpenAt(dir, name, O_RDONLY) : ::openat(dir, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  Fd guard(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const size_t size = static_cast<size_t>(st.st_size) < limit ? static_cast<size_t>(st.st_size) : limit;
  out->assign(size, 0);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out->data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out->resize(done);
  return true;
}

// A whole file in the open folder: temporary, fsync, rename, folder fsync.
bool WriteFileIn(int dir, const char* name, const uint8_t* data, size_t size) {
  const std::string temp = std::string(name) + ".tmp";
  ::unlinkat(dir, temp.c_str(), 0);
  const int fd = COpenAt(dir, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  bool ok = CWriteAll(fd, data, size) && CFsync(fd);
  const int saved = errno;
  ::close(fd);
  ok = ok && CRenameAt(dir, temp.c_str(), dir, name) && CFsync(dir);
  if (!ok) {
    const int err = errno ? errno : saved;
    ::unlinkat(dir, temp.c_str(), 0);
    errno = err;
  }
  return ok;
}

// The bytes as "<name>.tmp", flushed; not yet in place.
bool WriteTemp(int dir, const char* name, const uint8_t* data, size_t size) {
  const std::string temp = std::string(name) + ".tmp";
  ::unlinkat(dir, temp.c_str(), 0);
  const int fd = COpenAt(dir, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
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

bool PublishTemp(int dir, const char* name) {
  return CRenameAt(dir, (std::string(name) + ".tmp").c_str(), dir, name) && CFsync(dir);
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
  ::unlinkat(parent, name, AT_REMOVEDIR);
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

// The save root, made when `make` (counted steps), or -1.
int OpenSaveRoot(bool make) {
  const std::string root = hostfs::MsRoot();
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  for (const char* part : {"PSP", "SAVEDATA"}) {
    Fd parent(fd);
    if (make && !Exists(parent.fd, part)) {
      if (!CMkdirAt(parent.fd, part) || !CFsync(parent.fd)) return -1;
    }
    fd = ::openat(parent.fd, part, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
  }
  return fd;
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

bool ReadHost(int dir, HostFile* out) {
  std::vector<uint8_t> bytes;
  return ReadWhole(dir, kHostName, kMaxHostFileSize, &bytes, false) && ParseHostFile(bytes.data(), bytes.size(), out);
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

std::mutex g_logLock;

void Log(const std::string& line) {
  std::lock_guard<std::mutex> g(g_logLock);
  ServiceLog().push_back(line);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// --- the operations --------------------------------------------------------

Generation GenerationOf(const Request& r) {
  Generation g;
  g.present = true;
  g.crc = Crc32(r.data.data(), r.data.size());
  g.size = static_cast<uint32_t>(r.data.size());
  g.texts = r.texts;
  return g;
}

int32_t SaveInto(int root, const std::string& folder, const Request& r) {
  const int dirFd = COpenAt(root, folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd < 0) return SaveError(errno);
  Fd dir(dirFd);
  RecoverFolder(dir.fd);
  HostFile host;
  const bool hadHost = ReadHost(dir.fd, &host);
  if (!hadHost) {
    host = {};
    Now(&host.createdSec, &host.createdUsec);
  }
  HostFile next = host;
  next.parentalLevel = r.parentalLevel;
  const bool hasData = Exists(dir.fd, kDataName);
  if (hasData && !hadHost) {
    std::vector<uint8_t> old;
    if (ReadWhole(dir.fd, kDataName, kMaxDataSize, &old, false)) {
      host.current.present = true;
      host.current.crc = Crc32(old.data(), old.size());
      host.current.size = static_cast<uint32_t>(old.size());
    }
  }
  if (hasData) next.previous = host.current;
  next.current = GenerationOf(r);
  auto fail = [&](int err) {
    RecoverFolder(dir.fd);
    return SaveError(err);
  };
  // Every byte is written before anything in place changes, so a full disk
  // or a failed write leaves the folder as it was.
  const std::string text = FormatHostFile(next);
  if (!WriteTemp(dir.fd, kDataName, r.data.data(), r.data.size())) return fail(errno);
  for (int i = 0; i < 4; ++i)
    if (!r.files[i].empty() && !WriteTemp(dir.fd, kFileNames[i], r.files[i].data(), r.files[i].size()))
      return fail(errno);
  if (!WriteTemp(dir.fd, kHostName, reinterpret_cast<const uint8_t*>(text.data()), text.size())) return fail(errno);
  // (1) the current data becomes the previous generation by a link: no
  // copy, and DATA.BIN itself is not touched.
  if (hasData) {
    const std::string temp = std::string(kPrevName) + ".tmp";
    if (!CLinkAt(dir.fd, kDataName, temp.c_str()) || !CRenameAt(dir.fd, temp.c_str(), dir.fd, kPrevName) ||
        !CFsync(dir.fd))
      return fail(errno);
  }
  for (int i = 0; i < 4; ++i)
    if (!r.files[i].empty() && !PublishTemp(dir.fd, kFileNames[i])) return fail(errno);
  // (3) the host file names the new data current and the old one previous;
  // until (4) the old data loads as the previous generation.
  if (!PublishTemp(dir.fd, kHostName)) return fail(errno);
  // (4) the new data in place.
  if (!PublishTemp(dir.fd, kDataName)) return fail(errno);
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
  const int dirFd = COpenAt(root, building.c_str(), O_RDONLY | O_DIRECTORY);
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
  if (!CRenameAt(root, building.c_str(), root, folder.c_str()) || !CFsync(root)) return fail(errno);
  return kResultOk;
}

// The memory stick is in while the ms0: folder exists.
bool StickIn() {
  struct stat st;
  return ::stat(hostfs::MsRoot().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t DoSave(const Request& r, const std::string& saveName) {
  if (!StickIn()) return static_cast<int32_t>(kErrSaveNoStick);
  const int rootFd = OpenSaveRoot(true);
  if (rootFd < 0) return SaveError(errno);
  Fd root(rootFd);
  RecoverRoot(root.fd);
  const std::string folder = r.gameName + saveName;
  return Exists(root.fd, folder.c_str()) ? SaveInto(root.fd, folder, r) : SaveNew(root.fd, folder, r);
}

bool Accept(const std::vector<uint8_t>& bytes, const Generation& g, bool haveHost, const Request& r) {
  if (haveHost) {
    if (!g.present || g.size != bytes.size() || g.crc != Crc32(bytes.data(), bytes.size())) return false;
  }
  if (bytes.size() != r.dataSize) return false;
  return !r.verify || r.verify(bytes.data(), bytes.size());
}

int32_t DoLoad(const Request& r, const std::string& saveName, Outcome* out) {
  if (!StickIn()) return static_cast<int32_t>(kErrLoadNoStick);
  const int rootFd = OpenSaveRoot(false);
  if (rootFd < 0) return static_cast<int32_t>(kErrLoadNoData);
  Fd root(rootFd);
  RecoverRoot(root.fd);
  const std::string folder = r.gameName + saveName;
  const int dirFd = COpenAt(root.fd, folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd < 0) return static_cast<int32_t>(errno == ENOENT || errno == ENOTDIR ? kErrLoadNoData : kErrLoadAccess);
  Fd dir(dirFd);
  const bool hasData = Exists(dir.fd, kDataName), hasPrev = Exists(dir.fd, kPrevName);
  if (!hasData && !hasPrev) return static_cast<int32_t>(kErrLoadNoData);
  HostFile host;
  const bool haveHost = ReadHost(dir.fd, &host);
  std::vector<uint8_t> bytes;
  const Generation* used = nullptr;
  if (hasData && ReadWhole(dir.fd, kDataName, kMaxDataSize, &bytes, true) && Accept(bytes, host.current, haveHost, r)) {
    used = &host.current;
  } else if (hasPrev && ReadWhole(dir.fd, kPrevName, kMaxDataSize, &bytes, true) &&
             Accept(bytes, host.previous, haveHost, r)) {
    used = &host.previous;
    out->previous = true;
    Log("loaded previous save of " + folder);
  }
  if (!used) return static_cast<int32_t>(kErrLoadBroken);
  out->data = std::move(bytes);
  out->texts = used->texts;
  for (int i = 0; i < 4; ++i) {
    out->files[i].clear();
    ReadWhole(dir.fd, kFileNames[i], kFileBufferSizes[i], &out->files[i], false);
  }
  return kResultOk;
}

int32_t DoDelete(const Request& r, const std::string& saveName) {
  if (!StickIn()) return static_cast<int32_t>(kErrDeleteNoStick);
  const int rootFd = OpenSaveRoot(false);
  if (rootFd < 0) return static_cast<int32_t>(kErrDeleteNoData);
  Fd root(rootFd);
  RecoverRoot(root.fd);
  const std::string folder = r.gameName + saveName;
  if (!Exists(root.fd, folder.c_str())) return static_cast<int32_t>(kErrDeleteNoData);
  const std::string trash = ".trash-" + folder;
  RemoveTree(root.fd, trash.c_str());
  if (!CRenameAt(root.fd, folder.c_str(), root.fd, trash.c_str()) || !CFsync(root.fd))
    return static_cast<int32_t>(kErrDeleteAccess);
  const int dirFd = COpenAt(root.fd, trash.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    Fd dir(dirFd);
    for (const std::string& n : ListNames(dir.fd))
      if (!CUnlinkAt(dir.fd, n.c_str(), 0)) return kResultOk;  // the folder is gone already
  }
  if (CUnlinkAt(root.fd, trash.c_str(), AT_REMOVEDIR)) CFsync(root.fd);
  return kResultOk;
}

bool IsLoad(int32_t mode) { return mode == kAutoLoad || mode == kLoad || mode == kListLoad; }
bool IsSave(int32_t mode) { return mode == kAutoSave || mode == kSave || mode == kListSave; }

int32_t ParamError(int32_t mode) {
  return static_cast<int32_t>(IsLoad(mode) ? kErrLoadParam : IsSave(mode) ? kErrSaveParam : kErrDeleteParam);
}

bool ValidGameName(const std::string& name) {
  if (name.empty() || name.size() > 13) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::vector<SlotSummary> ListSaves(const Request& r) {
  std::vector<SlotSummary> saves;
  // Without a save folder yet a list save still offers every name.
  Fd root(OpenSaveRoot(false));
  std::vector<std::string> names = r.saveNames;
  if (r.mode == kDelete && names.empty() && root.fd >= 0) {
    for (const std::string& n : ListNames(root.fd))
      if (n.size() > r.gameName.size() && n.rfind(r.gameName, 0) == 0 && IsSafeName(n.substr(r.gameName.size())))
        names.push_back(n.substr(r.gameName.size()));
    std::sort(names.begin(), names.end());
  }
  for (const std::string& n : names) {
    if (!IsSafeName(n)) continue;
    const std::string folder = r.gameName + n;
    const int fd = root.fd < 0 ? -1 : ::openat(root.fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    SlotSummary s;
    s.saveName = n;
    if (fd >= 0) {
      Fd dir(fd);
      HostFile host;
      if (ReadHost(dir.fd, &host)) s.texts = host.current.texts;
      struct stat st;
      if (::fstat(dir.fd, &st) == 0) s.modifiedSec = st.st_mtime;
    } else if (IsLoad(r.mode) || r.mode == kDelete) {
      continue;  // only existing saves can be loaded or deleted
    }
    saves.push_back(s);
  }
  return saves;
}

bool FolderExists(const Request& r, const std::string& saveName) {
  const int rootFd = OpenSaveRoot(false);
  if (rootFd < 0) return false;
  Fd root(rootFd);
  return Exists(root.fd, (r.gameName + saveName).c_str());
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
  BeginSteps();
  const Request& r = job.request;
  int32_t result;
  if (IsLoad(r.mode))
    result = DoLoad(r, job.saveName, &job.outcome);
  else if (IsSave(r.mode))
    result = DoSave(r, job.saveName);
  else
    result = DoDelete(r, job.saveName);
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
  g_cancel = &job->cancel;
  Work(*job);
  g_cancel = nullptr;
  job->done = true;
  return 0;
}

bool ValidRequest(const Request& r) {
  if (!ValidGameName(r.gameName)) return false;
  const bool list = r.mode == kListLoad || r.mode == kListSave || r.mode == kDelete;
  if (!list && !IsSafeName(r.saveName)) return false;
  if (r.mode != kAutoLoad && r.mode != kAutoSave && r.mode != kLoad && r.mode != kSave && !list) return false;
  if (IsSave(r.mode) && (r.data.empty() || r.data.size() > kMaxDataSize)) return false;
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
      job_->saves = ListSaves(r);
    else
      job_->exists = FolderExists(r, r.saveName);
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
      j.exists = r.mode != kListSave || FolderExists(r, j.saveName);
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
  // long returned: a join here could wait for its last instructions.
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

void Recover() {
  const int fd = OpenSaveRoot(false);
  if (fd < 0) return;
  RecoverRoot(fd);
  ::close(fd);
}

std::vector<std::string>& ServiceLog() {
  static std::vector<std::string> log;
  return log;
}

void SetFailpoint(int step, Fault fault) {
  Failpoint& f = Fp();
  std::lock_guard<std::mutex> g(f.lock);
  f.fromTest = step > 0;
  f.step = step;
  f.fault = fault;
}

int LastStepCount() { return g_lastSteps.load(); }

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
  std::string rest = msPath.substr(4);
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  if (rest.find("..") != std::string::npos) return false;
  const std::string path = hostfs::MsRoot() + "/" + rest;
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  *out = FolderStatus{};
  out->mode = sx.stx_mode;
  out->size = sx.stx_size;
  HostFile host;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool haveHost = false;
  if (fd >= 0) {
    haveHost = ReadHost(fd, &host);
    ::close(fd);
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
