// The particle benchmarks' picture: 16 x 16 white texels, uploaded and
// registered under a name, so textured particles draw.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "graphics/CMTexRegistry.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgTexCache.h"

namespace benchparticles {

// The name's copy in guest memory, as the registry's entry owns it.
inline char* AddWhitePicture(const char* name) {
  char* text = static_cast<char*>(guest::ReserveRam(uint32_t(std::strlen(name) + 1), 4, "bench name"));
  std::strcpy(text, name);
  auto* tex = static_cast<VtgTexture*>(guest::ReserveRam(sizeof(VtgTexture), 16, "bench texture"));
  new (tex) VtgTexture{};
  tex->width = tex->height = 16;
  auto* texels = static_cast<uint8_t*>(guest::ReserveRam(16 * 16 * 4, 16, "bench texels"));
  std::memset(texels, 0xFF, 16 * 16 * 4);
  const uint32_t at = guest::ToGuest(texels);
  const uint32_t commands[] = {0xC3000003u, 0xA0000000u | (at & 0xFFFFFF), 0xA8000000u | ((at >> 8) & 0x0F0000) | 16u,
                               0xB8000404u, 0xCB000000u};
  std::memcpy(tex->commands, commands, sizeof commands);
  tex->commandCount = 5;
  tex->state = 1;
  CMTextureMng* reg = CMTextureMng::Get();
  const uint32_t slot = reg->AllocSlot();
  reg->GetEntry(slot)->owner = guest::ToGuest(text);
  reg->GetEntry(slot)->texture = Ptr32<VtgTexture>(tex);
  return text;
}

}  // namespace benchparticles
