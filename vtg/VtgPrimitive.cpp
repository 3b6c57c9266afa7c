// Primitive chunks (type 77): strips in list child 1, the bounding box in child 2.
#include "vtg/VtgChunk.h"

VtgChunk *VtgPrimitive__BeginStrips(const VtgChunk *primitive) { return VtgChunk__GetListItem(primitive, 1, 0); }

VtgChunk *VtgPrimitive__EndStrips(const VtgChunk *primitive)
{
    VtgChunk *first = VtgPrimitive__BeginStrips(primitive);
    return first ? first + VtgChunk__GetListCount(primitive, 1) : nullptr;
}

VtgChunk *VtgPrimitive__GetBoxNode(const VtgChunk *primitive) { return VtgChunk__GetChild(primitive, 2); }
