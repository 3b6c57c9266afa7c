// Debug drawing: lines and wire shapes filed as inline segments of a packet's
// default state block, drawn opaque without lighting or texture.
#include "vtg/VtgCamera.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

// Opens the segment, writes the debug frame, lets draw add the shape, closes it.
template <class Draw>
void DebugSegment(VtgPacket* packet, Draw draw) {
    VtgSortList* list = VtgPacket__GetDefaultState(packet)->segments.get();
    uint32_t* w = guest::FromGuest<uint32_t>(VtgSortList__BeginSegmentInline(list, 0, 0));
    if (!w) return;
    w = VtgDebug__BeginState(w, packet);
    *w++ = 0x17000000;
    *w++ = 0x1E000000;
    *w++ = 0x1D000000;
    w = draw(w);
    VtgSortList__EndSegmentInline(list, VtgGe__Addr(w));
}

}  // namespace

uint32_t* VtgDebug__BeginState(uint32_t* w, VtgPacket* packet) {
    w = VtgCamera__EmitState(w, packet);
    w = VtgFog__Emit(w, packet);
    w = VtgRenderState__EmitBlendPreset(w, 2);
    *w++ = 0x22000000;
    return w;
}

void VtgDebug__DrawLine3D(VtgPacket* packet, const VtgVector* a, const VtgVector* b, const VtgColor* c) {
    const VtgVector pts[2] = {*a, *b};
    DebugSegment(packet, [&](uint32_t* w) { return VtgPrim__DrawLineStrip3D(w, 0, nullptr, 2, c, pts, nullptr); });
}

void VtgDebug__DrawWireSphere(VtgPacket* packet, const VtgMatrix* world, const VtgVector* centre, float radius) {
    DebugSegment(packet, [&](uint32_t* w) { return VtgPrim__DrawWireSphere(w, packet, world, centre, radius); });
}

void VtgDebug__DrawWireBox(VtgPacket* packet, const VtgVector* centre, const VtgVector* half, const VtgColor* c) {
    DebugSegment(packet, [&](uint32_t* w) { return VtgPrim__DrawWireBox(w, centre, half, c); });
}

void VtgDebug__DrawWireCube(VtgPacket* packet, const VtgMatrix* world, const VtgColor* c) {
    DebugSegment(packet, [&](uint32_t* w) { return VtgPrim__DrawWireCube(w, world, c); });
}
