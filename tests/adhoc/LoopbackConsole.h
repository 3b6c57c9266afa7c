// A console's stack on the loopback backend for the loopback tests: the ports
// from base, the address 02:00:00:tag:tag+1:n, the clock the test's count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Adhoc.h"

namespace adhoctest {

inline std::unique_ptr<hostadhoc::Stack> OpenLoopbackConsole(uint16_t base, uint8_t tag, int n, const uint64_t* now,
                                                             std::string* error) {
  hostadhoc::LoopbackConfig config;
  config.basePort = base;
  config.address = {0x02, 0x00, 0x00, tag, static_cast<uint8_t>(tag + 1), static_cast<uint8_t>(n)};
  config.clockUs = [now] { return *now; };
  return hostadhoc::OpenLoopback(config, error);
}

}  // namespace adhoctest
