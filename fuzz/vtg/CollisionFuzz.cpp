// Collision relocation and the name lookups over arbitrary bytes.
#include "fuzz/GuestInput.h"
#include "vtg/VtgCollision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The state field read below needs a whole header.
    if (size < sizeof(VtgCollision) || size > (1u << 20)) return 0;
    GuestInput input(data, size, 1);
    auto *c = input.As<VtgCollision>();
    // Lookups run only once relocation has returned 0 and cleared a nonzero state.
    if (c && c->state != 0 && VtgCollision__Relocate(c, uint32_t(size)) == 0 && c->state == 0) {
        VtgCollision__FindName(c, "grass");
        VtgCollision__FindGroup(c, "floor");
        VtgCollision__Unrelocate(c, uint32_t(size));
    }
    return 0;
}
