// The key files: the host key file the recorder writes and the player reads,
// and the replay file on the disc.
#include "core/CMPadMng_local.h"

#include "core/CMFileMng.h"
#include "core/CMFileReader.h"
#include "platform/Files.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

// Three full streams make 393,228 bytes; a file larger than this can only
// hold skipped runs, so reading stops here.
constexpr uint32_t kMaxKeyFileBytes = 1u << 20;

uint32_t g_writeFailures = 0;

uint32_t BoundedSize(int64_t size, const char* path) {
  if (size <= 0) return 0;
  if (size > kMaxKeyFileBytes) {
    std::fprintf(stderr, "pad: key file %s has %lld bytes; reading the first %u\n", path,
                 static_cast<long long>(size), kMaxKeyFileBytes);
    return kMaxKeyFileBytes;
  }
  return static_cast<uint32_t>(size);
}

}  // namespace

CMPadPlayer* NewPadPlayerFromHost(const char* path) {
  const int fd = hostfs::Open(path, hostfs::kOpenRead, 0);
  if (fd < 0) return nullptr;
  const uint32_t size = BoundedSize(hostfs::Lseek(fd, 0, hostfs::kSeekEnd), path);
  hostfs::Lseek(fd, 0, hostfs::kSeekSet);
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size ? size : 1]);
  uint32_t got = 0;
  while (data && got < size) {
    const int r = hostfs::Read(fd, data.get() + got, size - got);
    if (r <= 0) break;
    got += static_cast<uint32_t>(r);
  }
  hostfs::Close(fd);
  if (!data) return nullptr;
  // A short read replays what arrived; the player bounds every section.
  return new (std::nothrow) CMPadPlayer(data.get(), got);
}

CMPadPlayer* NewPadPlayerFromDisc(const char* path) {
  if (!GetFileMng()) return nullptr;
  CMFileReader reader;
  if (!reader.Open(path) || !reader.ReadAll()) return nullptr;
  const auto* data = static_cast<const uint8_t*>(reader.WaitData());
  if (!data) return nullptr;
  return new (std::nothrow) CMPadPlayer(data, BoundedSize(reader.GetSize(), path));
}

bool WritePadKeyFile(const char* path, const std::vector<uint8_t>& bytes) {
  // Truncate as well as create: a shorter recording over an older one must
  // not keep the old tail.
  const int fd = hostfs::Open(path, hostfs::kOpenWrite | hostfs::kOpenCreate | hostfs::kOpenTruncate, 0777);
  bool ok = fd >= 0 && hostfs::Write(fd, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
                           static_cast<int>(bytes.size());
  // The file only takes its name when the close succeeds.
  if (fd >= 0) ok = hostfs::Close(fd) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "pad: cannot write the key file %s\n", path);
    ++g_writeFailures;
  }
  return ok;
}

uint32_t GetPadKeyFileWriteFailures() { return g_writeFailures; }

CMPadRecorderFile::~CMPadRecorderFile() { WritePadKeyFile(GetPadKeyFilePath(), KeyFileBytes()); }
