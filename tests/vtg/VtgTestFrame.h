// Test fixture for the render queue: one context over the library's work area,
// and a walker that follows a frame list's BASE/JUMP/CALL/RET the way the GE
// does and returns every other word in execution order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GuestMemory.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgSystem.h"

inline VtgContext* TestContext() {
    static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "test render context"));
    return ctx;
}

// Starts a fresh context with two ring slices.
inline VtgContext* NewTestContext() {
    VtgContext* ctx = TestContext();
    VtgGe__ResetState();
    VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
    return ctx;
}

struct FlatList {
    std::vector<uint32_t> words;  // everything but BASE, JUMP, CALL and RET
    uint32_t jumps = 0, calls = 0;
    bool endedWithRet = false;
};

inline FlatList FlattenList(guest::GuestAddr start) {
    FlatList out;
    guest::GuestAddr pc = start & 0x3FFFFFFF;
    uint32_t base = 0;
    std::vector<guest::GuestAddr> stack;
    for (int steps = 0; steps < 1000000; ++steps) {
        const uint32_t* p = guest::FromGuest<uint32_t>(pc);
        if (!p) break;
        const uint32_t w = *p;
        const uint32_t target = (base & 0x0F0000) << 8 | (w & 0xFFFFFF);
        pc += 4;
        switch (w >> 24) {
            case 0x10: base = w & 0xFFFFFF; break;
            case 0x08: pc = target; ++out.jumps; break;
            case 0x0A: stack.push_back(pc); pc = target; ++out.calls; break;
            case 0x0B:
                if (stack.empty()) {
                    out.endedWithRet = true;
                    return out;
                }
                pc = stack.back();
                stack.pop_back();
                break;
            default: out.words.push_back(w);
        }
    }
    return out;
}

// Writes `words` as one segment body and returns the end (where the 8 free bytes go).
inline guest::GuestAddr WriteWords(guest::GuestAddr start, std::initializer_list<uint32_t> words) {
    uint32_t* w = guest::FromGuest<uint32_t>(start, static_cast<uint32_t>(words.size()) + 2);
    for (uint32_t v : words) *w++ = v;
    return VtgGe__Addr(w);
}

// Guest memory for test records (textures, tables, lights), 64 KB, reused.
template <class T>
T* TestGuest(uint32_t offset = 0) {
    static auto* area = static_cast<uint8_t*>(guest::ReserveRam(64 * 1024, 16, "vtg test records"));
    return reinterpret_cast<T*>(area + offset);
}
