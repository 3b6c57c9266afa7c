// Mesh chunks (type 45): skinned geometry in child 0, rigid geometry in child 1.
#include "vtg/VtgModel.h"

VtgChunk *VtgMesh__GetSkinnedPart(const VtgChunk *mesh) { return VtgChunk__GetChild(mesh, 0); }
int VtgMesh__HasSkinnedPart(const VtgChunk *mesh) { return VtgChunk__HasData(VtgMesh__GetSkinnedPart(mesh)); }
VtgChunk *VtgMesh__GetRigidPart(const VtgChunk *mesh) { return VtgChunk__GetChild(mesh, 1); }
int VtgMesh__HasRigidPart(const VtgChunk *mesh) { return VtgChunk__HasData(VtgMesh__GetRigidPart(mesh)); }
