// Mesh reference chunks (type 89): morph targets in list child 0.
#include "vtg/VtgChunk.h"

uint32_t VtgMeshRef__GetTargetCount(const VtgChunk *meshRef) { return VtgChunk__GetListCount(meshRef, 0); }

VtgChunk *VtgMeshRef__BeginTargets(const VtgChunk *meshRef) { return VtgChunk__GetListItem(meshRef, 0, 0); }

VtgChunk *VtgMeshRef__EndTargets(const VtgChunk *meshRef)
{
    VtgChunk *first = VtgMeshRef__BeginTargets(meshRef);
    return first ? first + VtgMeshRef__GetTargetCount(meshRef) : nullptr;
}
