// The checks a disc passes before it is mounted: what a path that is no
// regular file is, a folder disc's archive and a disc image's head.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/FilesInternal.h"

namespace hostfs {

// Each check tells its reason on stderr and returns false to refuse the disc. A folder disc goes
// through CheckFolderArchive, which opens the archive and tries a read; a disc image goes through
// CheckImageHead, which compares its volume descriptor with the file's length. KindOf supplies the
// wording when the archive turns out to be no regular file.
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  return "neither";
}

bool CheckFolderArchive(const std::string& folder) {
  const std::string archive = folder + kDiscDataDir + kArchiveFile;
  struct stat st;
  // Other stat failures fall through to OpenRegular, whose errno picks the message below.
  if (::stat(archive.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return true;
  int fd = OpenRegular(archive, &st);
  if (fd < 0) {
    if (errno == EINVAL || errno == EISDIR)
      std::fprintf(stderr, "vosk: archive '%s' is not a regular file (it is %s)\n", archive.c_str(), KindOf(st.st_mode));
    else
      std::fprintf(stderr, "vosk: cannot open the archive '%s': %s\n", archive.c_str(), std::strerror(errno));
    return false;
  }
  uint8_t header[16];
  bool ok = ::pread(fd, header, sizeof header, 0) >= 0;
  // Printed before the close, which could overwrite errno.
  if (!ok) std::fprintf(stderr, "vosk: cannot read the archive '%s': %s\n", archive.c_str(), std::strerror(errno));
  ::close(fd);
  return ok;
}

bool CheckImageHead(int fd, const std::string& path, uint64_t size) {
  uint8_t pvd[kSector];
  ssize_t n = ::pread(fd, pvd, sizeof pvd, 16 * kSector);
  if (n < 0) {
    std::fprintf(stderr, "vosk: cannot read the disc image '%s': %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  // pread stops at the end of the file, so an image under 34816 bytes (16 * 2048 + 2048) lands
  // here.
  if (n < static_cast<ssize_t>(sizeof pvd)) {
    std::fprintf(stderr, "vosk: '%s' is not an ISO 9660 disc image (%llu bytes, too short for a volume descriptor)\n",
                 path.c_str(), static_cast<unsigned long long>(size));
    return false;
  }
  if (std::memcmp(pvd + 1, "CD001", 5) != 0) {
    std::fprintf(stderr, "vosk: '%s' is not an ISO 9660 disc image (no volume descriptor at sector 16)\n", path.c_str());
    return false;
  }
  // The volume's size in sectors, little-endian half of a both-endian field.
  const uint64_t volume = uint64_t{kSector} * (pvd[80] | pvd[81] << 8 | pvd[82] << 16 | uint32_t{pvd[83]} << 24);
  // A file longer than its volume passes. With 1000 sectors given, the volume is 2048000 bytes, so
  // a file of 2047999 is refused.
  if (volume > size) {
    std::fprintf(stderr, "vosk: disc image '%s' is cut short: %llu bytes of the %llu its volume descriptor gives\n",
                 path.c_str(), static_cast<unsigned long long>(size), static_cast<unsigned long long>(volume));
    return false;
  }
  return true;
}

}  // namespace hostfs
