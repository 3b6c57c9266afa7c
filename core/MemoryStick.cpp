/*
 * Queries the memory-stick driver by device control requests and reads stick files through the
 * host file layer, opening and closing the file within one call.
 */
#include "core/MemoryStick.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Files.h"

namespace {

bool Ask(uint32_t request, uint32_t want) {
  uint32_t word = 0;
  return hostfs::Devctl("mscmhc0:", request, &word, sizeof word) >= 0 && word == want;
}

}  // namespace

bool MemoryStickInserted() { return Ask(hostfs::kDevctlMsInserted, 1); }
bool MemoryStickReady() { return Ask(hostfs::kDevctlMsState, hostfs::kMsStateReady); }

int32_t ReadMemoryStickFile(const char* path, uint8_t* out, uint32_t capacity) {
  constexpr char kDevice[] = "ms0:";
  if (!path || std::strncmp(path, kDevice, 4) != 0) return -1;
  // Drops one slash after the device: "ms0:/A/B" is opened as "ms0:A/B".
  std::string name = std::string(kDevice) + (path[4] == '/' ? path + 5 : path + 4);
  int fd = hostfs::Open(name.c_str(), hostfs::kOpenRead, 0);
  if (fd < 0) return -1;
  uint32_t total = 0;
  while (total < capacity) {
    int n = hostfs::Read(fd, out + total, capacity - total);
    // Short reads are joined; a zero or negative result ends the loop and keeps the bytes so far.
    if (n <= 0) break;
    total += static_cast<uint32_t>(n);
  }
  hostfs::Close(fd);
  return static_cast<int32_t>(total);
}
