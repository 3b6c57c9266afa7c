// Motion relocation and the track lookups over arbitrary bytes.
#include "fuzz/GuestInput.h"
#include "vtg/VtgMotion.h"

// Relocates a motion in place, runs the name, key-count and key-time lookups on it, then
// unrelocates it. Lookups run only after relocation returns 0 and leaves state at 0; tracks and
// keys stop at 64 to bound the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(VtgMotion) || size > (1u << 20)) return 0;
    GuestInput input(data, size, 1);
    auto *m = input.As<VtgMotion>();
    if (m && m->state == 1 && VtgMotion__Relocate(m, uint32_t(size)) == 0 && m->state == 0) {
        VtgMotion__FindTrack(m, "hip");
        for (uint32_t t = 0; t < m->trackCount && t < 64; t++) {
            VtgMotion__GetTrackName(m, t);
            for (uint32_t k = 0; k < VtgMotion__GetKeyCount(m, t) && k < 64; k++) VtgMotion__GetKeyTime(m, t, k);
        }
        VtgMotion__Unrelocate(m, uint32_t(size));
    }
    return 0;
}
