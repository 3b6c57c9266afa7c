// A base port for the loopback ad-hoc layer that no other test process on
// the machine holds at the same time: ctest runs many of them at once, and a
// stray datagram from a neighbour's overlapping ports counts as bad input.
// Each block of 128 ports (two games' slots) has a lock file, held until the
// process exits.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/Adhoc.h"

namespace testutil {

inline uint16_t ReservePortBlock() {
  constexpr int kFirst = 20000, kSize = 128, kBlocks = 350;
  std::random_device rd;
  const int start = static_cast<int>(rd() % kBlocks);
  for (int j = 0; j < kBlocks; ++j) {
    const int i = (start + j) % kBlocks;
    const int base = kFirst + i * kSize;
    // A game run without --adhoc-port uses the default ports.
    if (base < hostadhoc::kDefaultBasePort + kSize && hostadhoc::kDefaultBasePort < base + kSize) continue;
    const std::string path = "/tmp/vosk-test-ports-" + std::to_string(base) + ".lock";
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return static_cast<uint16_t>(base);  // fd stays open: the lock lasts
    ::close(fd);
  }
  return static_cast<uint16_t>(kFirst + start * kSize);
}

}  // namespace testutil
