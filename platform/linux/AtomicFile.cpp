// Whole-or-nothing file writes: a temporary beside the target, fsync, rename;
// devices and FIFOs are written straight through.
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace hostfs {
namespace {

// Bytes the writers may still put before the injected full disk; -1 off.
std::atomic<int64_t>& WriteBudget() {
  // Runs once, on first use. The whole text must be a number that is not negative: "100" gives
  // 100, while "100k" and "-5" both leave the injection off.
  static std::atomic<int64_t> budget = [] {
    const char* text = std::getenv("VOSK_WRITE_FAIL_AFTER");
    if (!text || !*text) return int64_t{-1};
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    return *end == '\0' && v >= 0 ? static_cast<int64_t>(v) : int64_t{-1};
  }();
  return budget;
}

// How many of `size` bytes the injected disk still takes.
size_t Allowed(size_t size) {
  auto& budget = WriteBudget();
  int64_t left = budget.load();
  // A failed exchange reloads `left`, so the share is worked out again from what other threads
  // have left. With 10 bytes remaining and a size of 16 this returns 10 and leaves 0; from then on
  // the disk takes nothing.
  while (left >= 0) {
    const int64_t take = std::min<int64_t>(left, static_cast<int64_t>(size));
    if (budget.compare_exchange_weak(left, left - take)) return static_cast<size_t>(take);
  }
  return size;
}

// Shared by Begin and TemporaryBeside, so that writers in one process get different names; the
// process id in the name keeps other processes apart.
std::atomic<unsigned> g_tempCounter{0};

struct FailureLog {
  std::mutex lock;
  int count = 0;
  std::string last;
};
FailureLog& Failures() {
  static FailureLog log;
  return log;
}

// A path's last part with its symbolic links followed, so that the target is
// replaced and the link kept; false with errno.
bool FollowLinks(const std::string& path, std::string* out) {
  std::string cur = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    // A path that cannot be examined also ends the walk successfully: a file that does not exist
    // yet is a valid target.
    if (::lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = cur;
      return true;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(cur.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    // readlink cuts a long target short without an error, so a full buffer has to count as too
    // long.
    if (static_cast<size_t>(n) >= sizeof buf) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string to(buf, static_cast<size_t>(n));
    const size_t slash = cur.rfind('/');
    // A relative target is read from the link's own folder: "/a/b/link" pointing to "../x" becomes
    // "/a/b/../x". A link named without a folder yields its target unchanged.
    if (to.empty() || (to[0] != '/' && slash != std::string::npos)) to = cur.substr(0, slash + 1) + to;
    cur = to;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

std::string FollowedPath(const std::string& path) {
  std::string out;
  return FollowLinks(path, &out) ? out : path;
}

void SetWriteFailAfter(int64_t bytes) { WriteBudget() = bytes < 0 ? -1 : bytes; }

int WriteFailures() {
  std::lock_guard<std::mutex> g(Failures().lock);
  return Failures().count;
}

void NoteWriteFailure(const std::string& text) {
  std::lock_guard<std::mutex> g(Failures().lock);
  ++Failures().count;
  Failures().last = text;
}

std::string LastWriteError() {
  std::lock_guard<std::mutex> g(Failures().lock);
  return Failures().last;
}

bool MakeFolders(const std::string& dir, std::string* error) {
  if (dir.empty()) return true;
  // Starting at 1 keeps a leading slash from giving an empty part. For "/a/b" the folders tried
  // are "/a" and then "/a/b".
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), kNewFolderMode) != 0 && errno != EEXIST) {
      if (error) *error = "cannot create folder '" + part + "': " + std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  // EEXIST above is also what mkdir reports for a plain file of that name, so only this check
  // proves that the result is a folder.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = "'" + dir + "' is not a folder";
    return false;
  }
  return true;
}

AtomicFile::~AtomicFile() { Abort(); }

// Ends the write and releases everything it holds, returning false so that callers can return its
// result directly. Only the first failure is worded and counted. The temporary must be unlinked
// before the folder descriptor it is relative to is closed.
bool AtomicFile::Fail(const std::string& what, int err) {
  if (!failed_) {
    error_ = what + " '" + shown_ + "': " + std::strerror(err);
    NoteWriteFailure(error_);
  }
  failed_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlinkat(dirFd_, temp_.c_str(), 0);
  temp_.clear();
  if (ownsDir_ && dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
  ownsDir_ = false;
  return false;
}

// Takes ownership of dirFd: Fail, Commit or Abort closes it, so the caller must not, whatever the
// result.
bool AtomicFile::Begin(int dirFd, const std::string& name, const std::string& shown) {
  Abort();
  failed_ = false;
  error_.clear();
  dirFd_ = dirFd;
  ownsDir_ = true;
  name_ = name;
  shown_ = shown;
  // A replaced file keeps its permissions; a new one gets the usual 0644.
  struct stat st;
  mode_t mode = kNewFileMode;
  // Links are not followed here. One found under this name matches none of the cases below, so the
  // final rename replaces the link itself.
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail("cannot write", EISDIR);
    if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return BeginThrough(S_ISFIFO(st.st_mode));
    if (S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode)) {
      // Setting failed_ first keeps the clearer text: the Fail call below then only releases the
      // folder.
      if (!failed_) {
        error_ = "cannot write '" + shown_ + "': not a regular file, character device or FIFO";
        NoteWriteFailure(error_);
        failed_ = true;
      }
      return Fail("cannot write", EINVAL);
    }
  }
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++) + ".part";
    // O_EXCL makes sure that the file is ours; a name already taken moves on to the next counter
    // value, and any other error ends the attempts. The file stays private until fchmod sets the
    // final mode, which the umask does not affect.
    fd_ = ::openat(dirFd, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int err = errno;
    // Without a file of our own the name must be forgotten, or Fail would unlink somebody else's.
    temp_.clear();
    return Fail("cannot write", err);
  }
  if (::fchmod(fd_, mode) != 0) return Fail("cannot write", errno);
  return true;
}

// Written as any program writes to a device or FIFO: no temporary, no
// rename, which would put a regular file in the node's place. A FIFO that no
// one reads fails at once instead of waiting for a reader.
bool AtomicFile::BeginThrough(bool fifo) {
  fd_ = ::openat(dirFd_, name_.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
  if (fd_ < 0) return Fail("cannot write", errno);
  // Only the open was to be non-blocking; later writes should wait while the FIFO is full.
  if (fifo) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  through_ = true;
  throughPos_ = 0;
  return true;
}

bool AtomicFile::Begin(const std::string& asked) {
  Abort();
  shown_ = asked;
  std::string path;
  if (!FollowLinks(asked, &path)) return Fail("cannot write", errno);
  const size_t slash = path.rfind('/');
  // "save.bin" gives ".", "/save.bin" gives "/" and "a/save.bin" gives "a".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return Fail("cannot write", EISDIR);
  std::string err;
  // MakeFolders words its own message, so it is recorded here directly; nothing is open yet that
  // Fail would have to release.
  if (!MakeFolders(dir, &err)) {
    failed_ = true;
    error_ = err;
    NoteWriteFailure(error_);
    return false;
  }
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return Fail("cannot write", errno);
  return Begin(dirFd, name, asked);
}

bool AtomicFile::Write(const void* data, size_t size) { return Put(0, false, data, size); }

bool AtomicFile::WriteAt(uint64_t offset, const void* data, size_t size) { return Put(offset, true, data, size); }

// Both write calls end here. A failure sticks: later calls return false without touching the file.
// On a regular file, pwrite does not move the offset that plain writes use, so Write continues
// after the previous Write, not after a WriteAt.
bool AtomicFile::Put(uint64_t offset, bool positioned, const void* data, size_t size) {
  if (failed_ || fd_ < 0) return false;
  // A stream takes its bytes in order only.
  if (through_ && positioned && offset != throughPos_) return Fail("cannot write", ESPIPE);
  positioned = positioned && !through_;
  const size_t allowed = Allowed(size);
  const auto* p = static_cast<const uint8_t*>(data);
  size_t put = 0;
  while (put < allowed) {
    ssize_t r = positioned ? ::pwrite(fd_, p + put, allowed - put, static_cast<off_t>(offset + put))
                           : ::write(fd_, p + put, allowed - put);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Fail("cannot write", errno);
    put += static_cast<size_t>(r);
  }
  throughPos_ += put;
  // The permitted part has been written by now, so the failure comes midway, as on a disk that
  // fills up.
  if (allowed < size) return Fail("cannot write", ENOSPC);
  return true;
}

bool AtomicFile::Commit() {
  if (failed_ || fd_ < 0) {
    // Reached when nothing is open, as on a second Commit after a successful one.
    if (!failed_) Fail("cannot write", EBADF);
    return false;
  }
  if (through_) {
    const int fd = fd_;
    // Cleared before the close, since Fail would otherwise close the same descriptor number again.
    fd_ = -1;
    if (::close(fd) != 0) return Fail("cannot write", errno);
    Abort();
    return true;
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd_) != 0) return Fail("cannot write", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail("cannot write", errno);
  if (::renameat(dirFd_, temp_.c_str(), dirFd_, name_.c_str()) != 0) return Fail("cannot replace", errno);
  // The name is no longer ours to remove; a later Abort would otherwise try to unlink it.
  temp_.clear();
  ::fsync(dirFd_);  // the rename itself; a folder that cannot be synced still has it
  if (ownsDir_) ::close(dirFd_);
  dirFd_ = -1;
  ownsDir_ = false;
  return true;
}

// Leaves failed_ and error_ alone, so the message outlives the clean-up. After a finished Commit
// there is nothing left for it to do.
void AtomicFile::Abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  through_ = false;
  if (!temp_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, temp_.c_str(), 0);
  temp_.clear();
  if (ownsDir_ && dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
  ownsDir_ = false;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
  AtomicFile f;
  // The first step to fail stops the rest, and the destructor drops whatever is still held.
  const bool ok = f.Begin(path) && f.Write(data, size) && f.Commit();
  if (!ok && error) *error = f.Error();
  return ok;
}

}  // namespace hostfs

namespace hostfs {

// Only chooses a name and makes the folders; the caller creates and fills the file, then hands it
// to PublishTemporary. Being in the target's folder lets that call finish with a rename.
bool TemporaryBeside(const std::string& asked, std::string* temp, std::string* error) {
  const std::string target = FollowedPath(asked);
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) {
    if (error) *error = "cannot write '" + target + "': " + std::strerror(EISDIR);
    return false;
  }
  // The trailing slash is dropped, except when the folder is "/" itself.
  if (!dir.empty() && !MakeFolders(dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir, error)) {
    NoteWriteFailure(error ? *error : target);
    return false;
  }
  *temp = dir + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++) + ".part";
  return true;
}

bool PublishTemporary(const std::string& temp, const std::string& asked, std::string* error) {
  const std::string target = FollowedPath(asked);
  struct stat st;
  // A folder is left to the rename below, which fails and reports it.
  if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A device or FIFO takes the bytes; its node stays.
    AtomicFile out;
    const int in = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool ok = in >= 0 && out.Begin(asked);
    std::vector<uint8_t> buf(65536);
    ssize_t n = 0;
    while (ok && (n = ::read(in, buf.data(), buf.size())) > 0) ok = out.Write(buf.data(), static_cast<size_t>(n));
    // Saved before close and unlink can change errno.
    const int readErr = n < 0 ? errno : 0;
    if (in >= 0) ::close(in);
    ::unlink(temp.c_str());
    // A read error prevents the Commit, even if every write succeeded.
    if (ok && !readErr && out.Commit()) return true;
    std::string text = out.Failed() ? out.Error() : "cannot read '" + temp + "': " + std::strerror(readErr ? readErr : errno);
    if (!out.Failed()) NoteWriteFailure(text);
    if (error) *error = text;
    return false;
  }
  const int fd = ::open(temp.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  // The first error is the one kept; the descriptor is still closed after it, but the rename
  // happens only if every step succeeded.
  int err = fd < 0 ? errno : 0;
  if (fd >= 0 && ::fchmod(fd, kNewFileMode) != 0) err = errno;
  if (fd >= 0 && ::fsync(fd) != 0 && !err) err = errno;
  if (fd >= 0 && ::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (!err) return true;
  ::unlink(temp.c_str());
  const std::string text = "cannot write '" + target + "': " + std::strerror(err);
  NoteWriteFailure(text);
  if (error) *error = text;
  return false;
}

}  // namespace hostfs
