// Fog records in frame memory and the fog commands of a packet.
#include <cstring>

#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

void VtgFog__InitDesc(VtgFogDesc* desc) { std::memset(static_cast<void*>(desc), 0, sizeof *desc); }

VtgFog* VtgFog__Create(VtgContext* ctx, const VtgFogDesc* desc) {
    auto* fog = VtgContext__AllocFrameAs<VtgFog>(ctx, 2);
    fog->color = VtgMath__ColorToRgba8888(&desc->color) & 0x00FFFFFF;
    fog->zero = 0;
    // Where the line through (amount0, distance0) and (amount1, distance1)
    // reaches amount 0 and amount 1.
    const float k = (desc->distance1 - desc->distance0) / (desc->amount1 - desc->amount0);
    fog->nearDist = desc->distance0 + (0.0f - desc->amount0) * k;
    fog->farDist = desc->distance1 + (1.0f - desc->amount1) * k;
    return fog;
}

uint32_t* VtgFog__Emit(uint32_t* w, VtgPacket* packet) {
    const VtgFog* fog = packet->fog.get();
    if (!fog) return VtgGe__EnableFog(w, 0);
    w = VtgGe__SetFog(w, fog->color, fog->nearDist, fog->farDist);
    return VtgGe__EnableFog(w, 1);
}
