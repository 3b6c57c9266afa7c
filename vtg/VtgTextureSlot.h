// Pointing the layers that draw a named texture at another texture slot.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/GuestMemory.h"
#include "vtg/VtgEachLayer.h"

// Every layer of the model whose texture is called name draws texture slot
// slot from now on; each material is marked changed.
inline void VtgModel__SetTextureSlotByName(const VtgModelFile *model, const char *name, uint32_t slot)
{
    if (!name) return;
    VtgModel__WriteEachLayer(model, [=](uint8_t *l) {
        uint32_t address;
        std::memcpy(&address, l + kVtgLayerTextureName, 4);
        const char *texture = guest::FromGuest<const char>(address);
        if (texture && std::strcmp(texture, name) == 0) std::memcpy(l + kVtgLayerTextureIndex, &slot, 4);
    });
}
