// Scene node chunks (type 42): draw attributes in child 0, mesh references
// (sorted by name) in list child 1.
#include "vtg/VtgModel.h"

VtgChunk *VtgNode__GetAttributes(const VtgChunk *node) { return VtgChunk__GetChild(node, 0); }

uint32_t VtgNode__GetMeshCount(const VtgChunk *node) { return VtgChunk__GetListCount(node, 1); }

VtgChunk *VtgNode__GetMeshRef(const VtgChunk *node, uint32_t i) { return VtgChunk__GetListItem(node, 1, i); }

int VtgNode__FindMeshRefIndex(const VtgChunk *node, const char *name)
{
    return VtgChunk__FindChild(VtgChunk__GetChild(node, 1), name);
}

VtgChunk *VtgNode__FindMeshRef(const VtgChunk *node, const char *name)
{
    return VtgNode__GetMeshRef(node, uint32_t(VtgNode__FindMeshRefIndex(node, name)));
}

int VtgNode__HasMeshRef(const VtgChunk *node, const char *name) { return VtgNode__FindMeshRefIndex(node, name) >= 0; }
