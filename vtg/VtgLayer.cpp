// Layer chunks (type 38): the UV transform in child 1, and the redirection of
// its parameter data to the game's own values (scrolling textures).
#include "vtg/VtgModel.h"

namespace {

// Gives parameter chunk k only when the transform itself has data; otherwise null goes on to the
// chunk functions that the callers use.
VtgChunk *UvChild(const VtgChunk *layer, uint32_t k)
{
    return VtgLayer__HasUvTransform(layer) ? VtgChunk__GetChild(VtgLayer__GetUvTransform(layer), k) : nullptr;
}

// Returns 0 when redirected and 1 when the layer has no such parameter data to replace. The
// pointer is stored, not the values, so the game's memory must outlive its use by the layer, and
// later changes there need no second call.
int SetUvData(VtgChunk *layer, uint32_t k, void *data)
{
    VtgChunk *child = UvChild(layer, k);
    if (!VtgChunk__HasData(child)) return 1;
    child->data = static_cast<uint8_t *>(data);
    return 0;
}

}  // namespace

VtgChunk *VtgLayer__GetUvTransform(const VtgChunk *layer) { return VtgChunk__GetChild(layer, 1); }

int VtgLayer__HasUvTransform(const VtgChunk *layer) { return VtgChunk__HasData(VtgLayer__GetUvTransform(layer)); }

void *VtgLayer__GetUvOffsetData(const VtgChunk *layer) { return VtgChunk__GetData(UvChild(layer, 0)); }
void *VtgLayer__GetUvParam1Data(const VtgChunk *layer) { return VtgChunk__GetData(UvChild(layer, 1)); }
void *VtgLayer__GetUvParam2Data(const VtgChunk *layer) { return VtgChunk__GetData(UvChild(layer, 2)); }

int VtgLayer__SetUvOffsetData(VtgChunk *layer, void *data) { return SetUvData(layer, 0, data); }
int VtgLayer__SetUvParam1Data(VtgChunk *layer, void *data) { return SetUvData(layer, 1, data); }
int VtgLayer__SetUvParam2Data(VtgChunk *layer, void *data) { return SetUvData(layer, 2, data); }
