// 3D library start-up, the sort scratchpad, the work area and callback handles.
#include "vtg/VtgSystem.h"

#include "platform/GuestMemory.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgMath.h"

namespace {

alignas(16) uint8_t gScratchpad[kVtgScratchpadSize];

// Handles are index + 1. The library registers a handful of callbacks; 64 is
// ample and costs 512 bytes.
constexpr uint32_t kMaxFunctions = 64;
VtgAnyFn gFunctions[kMaxFunctions];
uint32_t gFunctionCount = 0;

}  // namespace

int VtgSystem__Init() {
    VtgMath__InitVfpuConstants();
    return 0;
}

int32_t VtgSystem__GetContextSize(uint32_t query) {
    return query == 0 ? static_cast<int32_t>(sizeof(VtgContext)) : -1;
}

uint8_t* VtgSystem__GetScratchpad() { return gScratchpad; }

void* VtgSystem__GetWorkArea() {
    static void* area = guest::ReserveRam(kVtgWorkAreaSize, 128, "3D library work area");
    return area;
}

uint32_t VtgSystem__RegisterFunction(VtgAnyFn fn) {
    if (!fn) return 0;
    for (uint32_t i = 0; i < gFunctionCount; ++i)
        if (gFunctions[i] == fn) return i + 1;
    if (gFunctionCount == kMaxFunctions) {
        VtgDebug__Printf("VtgSystem: callback table full\n");
        return 0;
    }
    gFunctions[gFunctionCount++] = fn;
    return gFunctionCount;
}

VtgAnyFn VtgSystem__GetFunction(uint32_t handle) {
    return handle >= 1 && handle <= gFunctionCount ? gFunctions[handle - 1] : nullptr;
}
