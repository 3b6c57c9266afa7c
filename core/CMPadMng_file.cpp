// The key files: the host key file the recorder writes and the player reads,
// and the replay file on the disc.
#include "core/CMPadMng_local.h"

#include "core/CMFileMng.h"
#include "core/CMFileReader.h"
#include "platform/Files.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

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

// The host key file's bytes, bounded; false when it cannot be opened.
bool ReadHostKeyFile(const char* path, std::vector<uint8_t>* out) {
  const int fd = hostfs::Open(path, hostfs::kOpenRead, 0);
  if (fd < 0) return false;
  const uint32_t size = BoundedSize(hostfs::Lseek(fd, 0, hostfs::kSeekEnd), path);
  hostfs::Lseek(fd, 0, hostfs::kSeekSet);
  out->assign(size, 0);
  uint32_t got = 0;
  while (got < size) {
    const int r = hostfs::Read(fd, out->data() + got, size - got);
    if (r <= 0) break;
    got += static_cast<uint32_t>(r);
  }
  hostfs::Close(fd);
  out->resize(got);
  return true;
}

}  // namespace

bool CheckHostPadKeyFile(const char* path, std::string* why) {
  std::vector<uint8_t> data;
  if (!ReadHostKeyFile(path, &data)) {
    *why = "it cannot be read";
    return false;
  }
  return CheckPadKeyFile(data.data(), data.size(), why);
}

CMPadPlayer* NewPadPlayerFromHost(const char* path) {
  std::vector<uint8_t> data;
  if (!ReadHostKeyFile(path, &data)) return nullptr;
  // What the tools refuse is not played either.
  std::string why;
  if (!CheckPadKeyFile(data.data(), data.size(), &why)) {
    std::fprintf(stderr, "pad: %s is not a key file: %s\n", path, why.c_str());
    return nullptr;
  }
  return new (std::nothrow) CMPadPlayer(data.data(), data.size());
}

CMPadPlayer* NewPadPlayerFromDisc(const char* path) {
  if (!GetFileMng()) return nullptr;
  CMFileReader reader;
  if (!reader.Open(path) || !reader.ReadAll()) return nullptr;
  const auto* data = static_cast<const uint8_t*>(reader.WaitData());
  if (!data) return nullptr;
  const uint32_t size = BoundedSize(reader.GetSize(), path);
  std::string why;
  if (!CheckPadKeyFile(data, size, &why)) {
    std::fprintf(stderr, "pad: %s is not a key file: %s\n", path, why.c_str());
    return nullptr;
  }
  return new (std::nothrow) CMPadPlayer(data, size);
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
