// Material chunks (type 37): the layer list is child 0.
#include "vtg/VtgModel.h"

#include <cstring>

// Reads a material's layer list and bumps a 16-bit counter in its record, which the material state
// cache compares to notice edits.
uint32_t VtgMaterial__GetLayerCount(const VtgChunk *material) { return VtgChunk__GetListCount(material, 0); }

VtgChunk *VtgMaterial__GetLayer(const VtgChunk *material, uint32_t i) { return VtgChunk__GetListItem(material, 0, i); }

void VtgMaterial__MarkChanged(VtgChunk *material) {
    uint8_t *d = material ? VtgChunk__GetData(material) : nullptr;
    if (!d) return;
    uint16_t c;
    std::memcpy(&c, d + kVtgMaterialCounter, 2);
    // Unsigned, so 65535 wraps to 0.
    ++c;
    std::memcpy(d + kVtgMaterialCounter, &c, 2);
}
