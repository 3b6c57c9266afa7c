// A texture's or colour table's reference into a texture-memory cache.
#include "vtg/VtgTexCache.h"

#include <cstring>

void VtgVramRef__Init(VtgVramRef* ref) { std::memset(static_cast<void*>(ref), 0, sizeof *ref); }

void VtgVramRef__Unbind(VtgVramRef* ref) {
    VtgVramBlock* b = ref->block.get();
    if (!b) return;
    b->flags = (b->flags & ~kVramBlockBound) | kVramBlockFree;
    b->owner = Ptr32<VtgVramRef>();
    ref->block = Ptr32<VtgVramBlock>();
}
