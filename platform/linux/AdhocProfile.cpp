// Instance profiles: a memory stick folder, a persistent address and a lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/Adhoc.h"

namespace hostadhoc {

namespace {

// Prepares an instance's folders, takes an exclusive lock on them and derives its network address
// from a stored id. OpenProfile makes the folders first, because the lock file lives in them, and
// touches the id file only once the lock is held, so two runs cannot both create it. The result is
// filled in only on success. The open descriptor is the lock, so it must stay open until
// CloseProfile.
bool MakeFolders(const std::string& path, std::string* error) {
  for (size_t i = 1; i <= path.size(); ++i) {
    // Stops at each slash and at the end: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the
    // root slash.
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot make " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// The id stays with the profile, so the address survives restarts.
bool ReadOrMakeId(const std::string& file, uint32_t* id, std::string* error) {
  std::ifstream in(file);
  std::string text;
  // Anything but six lowercase hex digits counts as no id, and a new one replaces it.
  if (in >> text && text.size() == 6 && text.find_first_not_of("0123456789abcdef") == std::string::npos) {
    *id = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
  }
  std::random_device rd;
  *id = rd() & 0xFFFFFFu;
  // Writing aside and renaming means the real name never holds a half-written id.
  const std::string tmp = file + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  // Buffered data may reach the disk only at fclose, so its result is checked before the rename.
  if (!f || std::fprintf(f, "%06x\n", *id) < 0 || std::fclose(f) != 0 || std::rename(tmp.c_str(), file.c_str()) != 0) {
    *error = "cannot write " + file;
    return false;
  }
  return true;
}

}  // namespace

bool OpenProfile(int instance, const std::string& msDir, Profile* out, std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  if (instance < 1 || instance > kSlots) return why = "instance must be 1..8", false;
  std::string dir;
  if (!msDir.empty()) {
    dir = msDir;
  } else {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset; without HOME the path starts at the current folder.
    const std::string data = xdg && *xdg ? xdg : std::string(home && *home ? home : ".") + "/.local/share";
    dir = data + "/vosk/instance-" + std::to_string(instance);
  }
  // A given folder is itself the memory stick and also holds the lock and id. Otherwise the stick
  // is a subfolder, and making it makes its parent too.
  const std::string ms = msDir.empty() ? dir + "/ms0" : msDir;
  if (!MakeFolders(ms, &why)) return false;
  const std::string lockFile = dir + "/instance.lock";
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return why = "cannot open " + lockFile + ": " + std::strerror(errno), false;
  // flock goes with the process: a crashed run leaves no stale lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    why = "instance " + std::to_string(instance) + " is already running (" + lockFile +
          " is locked): two programs must never share a save";
    return false;
  }
  uint32_t id = 0;
  if (!ReadOrMakeId(dir + "/adhoc-id", &id, &why)) {
    ::close(fd);
    return false;
  }
  // The low bits carry the instance, so two profiles never share an address.
  id = (id & ~7u) | static_cast<uint32_t>(instance - 1);
  out->msRoot = ms;
  // Stored id 1a2b3f with instance 3 becomes 1a2b3a, so the address ends in 1a:2b:3a.
  out->address = {
      0x02, 0x00, 0x00, static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
  out->lockFd = fd;
  return true;
}

// Closing the descriptor releases the lock, and the -1 makes a second call harmless.
void CloseProfile(Profile* profile) {
  if (profile->lockFd >= 0) ::close(profile->lockFd);
  profile->lockFd = -1;
}

}  // namespace hostadhoc
