// Collision relocation and the name lookups over arbitrary bytes.
#include <cstring>

#include "core/CMHeapMng.h"
#include "vtg/VtgCollision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20)) return 0;
    // Guest memory from the game heap: relocation converts to guest addresses.
    auto *p = static_cast<uint8_t *>(GetHeapMng()->Alloc(uint32_t(size + 1), 16, 1));
    if (!p) return 0;
    std::memcpy(p, data, size);
    auto *c = reinterpret_cast<VtgCollision *>(p);
    if (size >= sizeof(VtgCollision) && c->state != 0 && VtgCollision__Relocate(c, uint32_t(size)) == 0 && c->state == 0) {
        VtgCollision__FindName(c, "grass");
        VtgCollision__FindGroup(c, "floor");
        VtgCollision__Unrelocate(c, uint32_t(size));
    }
    GetHeapMng()->Free(p);
    return 0;
}
