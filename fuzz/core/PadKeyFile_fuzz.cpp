// Key files from the host or the disc: any bytes give a verdict and a bounded
// player that replays without reading past the file.
#include "core/CMPadMng.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  if (!CheckPadKeyFile(data, size, &why) && why.empty()) __builtin_trap();
  auto player = std::make_unique<CMPadPlayer>(data, size);
  for (int f = 0; f < 64; ++f) player->Update();
  return 0;
}
