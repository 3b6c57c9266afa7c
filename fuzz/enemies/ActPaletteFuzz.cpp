// Colour tables of any length through the palette writer: nothing read past
// the data, nothing written for a short table or a texture not registered.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "enemies/CTLargeEnemy.h"
#include "enemies/EnemyState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  uint32_t out[256];
  if (enemies::ActPaletteEntries(copy, uint32_t(size), out))
    for (uint32_t v : out)
      if ((v >> 24) != 0xFF) std::abort();
  std::free(copy);
  return 0;
}
