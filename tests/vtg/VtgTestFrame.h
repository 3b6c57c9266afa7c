// Test fixture for the render queue: one context over the library's work area,
// and a frame list flattened by the graphics engine into the words it runs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GuestMemory.h"
#include "platform/ge/GeInterpreter.h"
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

// A frame begun on a fresh context, with one packet at sort key 0.
struct PacketFrame {
    VtgContext* ctx = NewTestContext();
    VtgPacket* packet;
    PacketFrame() {
        VtgContext__BeginFrame(ctx);
        packet = VtgPacket__Create(ctx, 0.0f);
    }
};

struct FlatList {
    std::vector<uint32_t> words;  // everything but BASE, JUMP, CALL and RET
    uint32_t jumps = 0, calls = 0;
    bool endedWithRet = false;
};

// Runs the list through the graphics engine from power-on state and keeps
// the executed words in order, flow control counted apart.
inline FlatList FlattenList(guest::GuestAddr start) {
    FlatList out;
    std::vector<ge::TraceEntry> trace;
    ge::Engine engine;
    engine.Reset();
    engine.SetTrace(&trace);
    out.endedWithRet = engine.Run(start & 0x3FFFFFFF).end == ge::RunEnd::kReturn;
    for (const ge::TraceEntry& t : trace) {
        switch (t.word >> 24) {
            case 0x10: case 0x0B: break;
            case 0x08: ++out.jumps; break;
            case 0x0A: ++out.calls; break;
            default: out.words.push_back(t.word);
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
