// The commands a texture runs to sample 8888 texels that sit in guest
// memory, for pictures the tools and fixtures make without a picture file.
#pragma once

#include <cstdint>
#include <cstring>

#include "vtg/VtgTexCache.h"

namespace writers {

// Points the texture at 2^lw x 2^lh texels at the guest address (format,
// address, buffer width, size, cache flush) and marks it uploaded.
inline void SetTexelCommands(VtgTexture* tex, uint32_t at, uint32_t lw, uint32_t lh) {
  const uint32_t commands[] = {0xC3000003u, 0xA0000000u | (at & 0xFFFFFF),
                               0xA8000000u | ((at >> 8) & 0x0F0000) | (1u << lw), 0xB8000000u | lw | (lh << 8),
                               0xCB000000u};
  std::memcpy(tex->commands, commands, sizeof commands);
  tex->commandCount = 5;
  tex->state = 1;
}

}  // namespace writers
