// Feeds arbitrary word streams, with arbitrary memory behind them, to the
// display-list interpreter: every list must end without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/GuestMemory.h"
#include "platform/ge/GeInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* area = static_cast<uint8_t*>(guest::ReserveRam(1 << 20, 16, "ge fuzz"));
  static ge::Engine engine;
  // The first half is the list, the rest data the list may point at; the
  // bytes are also mirrored into VRAM where frame buffers and textures live.
  size_t n = size < (1u << 20) ? size : (1u << 20);
  std::memset(area, 0, 1 << 20);
  std::memcpy(area, data, n);
  std::memcpy(guest::VramBase() + 0x1F0000, data, n < 0x10000 ? n : 0x10000);
  engine.Reset();
  engine.SetLog([](const std::string&) {});
  engine.SetBudget(20000);
  engine.SetWorkBudget(100000, 1u << 18);
  engine.Run(guest::ToGuest(area));
  return 0;
}
