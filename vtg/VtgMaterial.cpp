// Material chunks (type 37): the layer list is child 0.
#include "vtg/VtgModel.h"

uint32_t VtgMaterial__GetLayerCount(const VtgChunk *material) { return VtgChunk__GetListCount(material, 0); }

VtgChunk *VtgMaterial__GetLayer(const VtgChunk *material, uint32_t i) { return VtgChunk__GetListItem(material, 0, i); }
