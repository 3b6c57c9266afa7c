// Blend presets and the frame's default render state.
#include "vtg/VtgGe.h"
#include "vtg/VtgState.h"

uint32_t* VtgRenderState__EmitBlendPreset(uint32_t* w, uint32_t preset) {
    uint32_t mode = 0xDF000032, a = 0xE0000000, b = 0xE1000000;  // ordinary alpha blending
    switch (preset) {
        case 0: return w;
        case 1: mode = 0xDF0000AA, b = 0xE1FFFFFF; break;  // colour buffer unchanged
        case 2: mode = 0xDF0000AA, a = 0xE0FFFFFF; break;  // opaque replace
        case 17: mode = 0xDF0000A2, b = 0xE1FFFFFF; break; // additive
        case 18: mode = 0xDF0002A2, b = 0xE1FFFFFF; break; // subtractive
        case 32: mode = 0xDF000054; break;
        case 33: mode = 0xDF0000A4, b = 0xE1FFFFFF; break; // additive by destination alpha
        case 34: mode = 0xDF0002A4, b = 0xE1FFFFFF; break;
        default: break;
    }
    *w++ = mode;
    *w++ = a;
    *w++ = b;
    return w;
}

uint32_t* VtgRenderState__EmitDefaults(uint32_t* w) {
    w = VtgRenderState__EmitBlendPreset(w, 16);
    static constexpr uint32_t kDefaults[] = {
        0x21000001,  // blend on
        0x22000001,  // alpha test on
        0xDBFF0006,  // pass when alpha > 0
        0x23000001,  // depth test on
        0xDE000007,  // pass when greater or equal
        0x24000000,  // stencil off
        0x1D000000,  // no backface culling
        0x1F000000,  // fog off
        0x27000000,  // colour test off
        0x28000000,  // logic operation off
        0x1E000000,  // texture off
        0xD4000000,  // scissor 0, 0 ..
        0xD5043DDF,  // .. 479, 271
    };
    for (uint32_t word : kDefaults) *w++ = word;
    return w;
}
