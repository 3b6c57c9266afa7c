// Picture loading over arbitrary bytes: the GIM, TIM2, BMP and TGA readers,
// what the planner foresees checked against what the load took, then every
// sequence selected and run, and the texture commands emitted.
#include <cstdint>
#include <cstring>

#include "core/CMHeapMng.h"
#include "vtg/VtgPicture.h"

namespace {
// Picture data must be guest memory; in fuzz builds operator new may hand
// large blocks out from the host, so the game heap is asked directly.
void* GuestAlloc(uint32_t size) { return GetHeapMng()->Alloc(size, 16, 0); }
void GuestFree(void* p) { GetHeapMng()->Free(p); }

// The data allocator's requests of one load, which the planner must foresee.
uint32_t g_requests[4], g_requestCount;
void* PlannedAlloc(uint32_t size) {
    if (g_requestCount < 4) g_requests[g_requestCount] = size;
    ++g_requestCount;
    return GuestAlloc(size);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once =
        (Pict__SetAllocators(GuestAlloc, GuestFree), Pict__SetDataAllocator(PlannedAlloc, GuestFree), true);
    (void)once;
    if (size > (1u << 20)) return 0;
    auto* copy = static_cast<uint8_t*>(GuestAlloc(static_cast<uint32_t>(size) + 1));
    if (!copy) return 0;
    std::memcpy(copy, data, size);
    Pict* p = Pict__Create(nullptr);
    g_requestCount = 0;
    if (p && Pict__Load(p, copy, static_cast<uint32_t>(size), 0)) {
        uint32_t plan[2];
        const uint32_t planned = Pict__PlanLoad(copy, static_cast<uint32_t>(size), 0, plan);
        if (planned != g_requestCount) __builtin_trap();
        for (uint32_t i = 0; i < planned; ++i)
            if (plan[i] != g_requests[i]) __builtin_trap();
        static uint32_t words[4096];
        Pict__SetOptions(p, kPictOptFrameBlend, size & 1);
        for (int32_t s = -1; s < static_cast<int32_t>(p->sequenceCount) && s < 4; ++s) {
            Pict__SelectSequence(p, s);
            for (int i = 0; i < 8; ++i) {
                Pict__Update(p, 0.75f * static_cast<float>(i));
                VtgPicture__EmitTexture(words, p);
            }
        }
        Pict* clone = Pict__Clone(p, 1);
        Pict__Release(clone);
    }
    Pict__Release(p);
    GuestFree(copy);
    return 0;
}
