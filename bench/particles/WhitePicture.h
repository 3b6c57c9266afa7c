// The particle benchmarks' picture: 16 x 16 white texels, uploaded and
// registered under a name, so textured particles draw.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "graphics/CMTexRegistry.h"
#include "platform/GuestMemory.h"
#include "tools/writers/TexelCommands.h"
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
  writers::SetTexelCommands(tex, guest::ToGuest(texels), 4, 4);
  CMTextureMng* reg = CMTextureMng::Get();
  const uint32_t slot = reg->AllocSlot();
  reg->GetEntry(slot)->owner = guest::ToGuest(text);
  reg->GetEntry(slot)->texture = Ptr32<VtgTexture>(tex);
  return text;
}

}  // namespace benchparticles
