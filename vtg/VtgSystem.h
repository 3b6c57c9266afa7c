// 3D library start-up and the small services the render queue needs on the host:
// the sort scratchpad, the static work area and 4-byte handles for callbacks.
#pragma once

#include <cstdint>

// One-time start-up on the game thread, before any drawing.
int VtgSystem__Init();
// The size of VtgContext (508) for query 0; -1 for any other query.
int32_t VtgSystem__GetContextSize(uint32_t query);

// The 16 KB sort space that stands for the console's scratchpad. Only the end
// of a frame uses it; nothing may keep data there across frames.
constexpr uint32_t kVtgScratchpadSize = 16 * 1024;
uint8_t* VtgSystem__GetScratchpad();

// The library's static frame-memory work area (0x16A000 bytes of guest RAM),
// reserved on first use; null with a report when guest RAM is full.
constexpr uint32_t kVtgWorkAreaSize = 0x16A000;
void* VtgSystem__GetWorkArea();

// Records in guest memory hold callbacks as 4-byte handles. Registering the
// same function twice gives the same handle; 0 means none (or the table is full,
// which is reported).
using VtgAnyFn = void (*)();
uint32_t VtgSystem__RegisterFunction(VtgAnyFn fn);
VtgAnyFn VtgSystem__GetFunction(uint32_t handle);

template <class Fn>
uint32_t VtgSystem__FunctionHandle(Fn fn) {
    return VtgSystem__RegisterFunction(reinterpret_cast<VtgAnyFn>(fn));
}
template <class Fn>
Fn VtgSystem__FunctionFromHandle(uint32_t handle) {
    return reinterpret_cast<Fn>(VtgSystem__GetFunction(handle));
}
