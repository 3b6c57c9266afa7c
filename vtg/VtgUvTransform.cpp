// UV transform chunks (type 41): texture-coordinate offset and two parameters.
#include "vtg/VtgModel.h"

// Reads the chunk's three parts as children 0 to 2. Each test passes its own getter's result to
// VtgChunk__HasData, so a changed child index in a getter carries over to its test.
VtgChunk *VtgUvTransform__GetOffset(const VtgChunk *uv) { return VtgChunk__GetChild(uv, 0); }
int VtgUvTransform__HasOffset(const VtgChunk *uv) { return VtgChunk__HasData(VtgUvTransform__GetOffset(uv)); }
VtgChunk *VtgUvTransform__GetChild1(const VtgChunk *uv) { return VtgChunk__GetChild(uv, 1); }
int VtgUvTransform__HasChild1(const VtgChunk *uv) { return VtgChunk__HasData(VtgUvTransform__GetChild1(uv)); }
VtgChunk *VtgUvTransform__GetChild2(const VtgChunk *uv) { return VtgChunk__GetChild(uv, 2); }
int VtgUvTransform__HasChild2(const VtgChunk *uv) { return VtgChunk__HasData(VtgUvTransform__GetChild2(uv)); }
