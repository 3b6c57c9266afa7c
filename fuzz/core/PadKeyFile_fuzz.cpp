// Key files from the host or the disc: any bytes give a bounded player that
// replays without reading past the file.
#include "core/CMPadMng.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto player = std::make_unique<CMPadPlayer>(data, size);
  for (int f = 0; f < 64; ++f) player->Update();
  return 0;
}
