// Texture objects: set-up and the commands that select a texture in a state list.
#include "vtg/VtgTexCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vtg/VtgGe.h"

namespace {
VtgPictureEmitFn gPictureEmitter = nullptr;
}

void VtgTexture__SetPictureEmitter(VtgPictureEmitFn fn) { gPictureEmitter = fn; }

void VtgTexture__Init(VtgTexture* texture) { std::memset(static_cast<void*>(texture), 0, sizeof *texture); }

void VtgTexture__Unbind(VtgTexture* texture) { VtgVramRef__Unbind(&texture->ref); }

uint32_t* VtgTexture__Emit(uint32_t* w, const VtgTexture* t) {
    if (t->state == 3) {
        if (gPictureEmitter) w = gPictureEmitter(w, t->picture);
    } else if (t->state == 1) {
        const uint32_t n = std::min<uint32_t>(t->commandCount, 25);
        std::memcpy(w, t->commands, n * 4);
        w += n;
    }
    w = VtgGe__SetTextureFunction(w, t->function, t->useAlpha, t->doubleColor);
    w = VtgGe__SetTextureWrap(w, t->wrapU, t->wrapV);
    w = VtgGe__SetTextureEnvColor(w, t->envColor);
    w = VtgGe__SetTextureFilter(w, t->minify, t->magnify);
    if (t->levelCount >= 2) {
        float bias = t->levelBias * 16.0f;
        bias = std::isnan(bias) ? 0.0f : std::clamp(bias, -128.0f, 127.0f);
        const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(bias)) & 255;
        *w++ = VtgGe__Cmd(0xC8, t->levelMode | b << 16);
        *w++ = VtgGe__CmdF(0xD0, t->levelSlope);
    }
    return w;
}
