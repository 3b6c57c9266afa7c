// Texture objects: set-up and the commands that select a texture in a state list.
#include "vtg/VtgTexCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vtg/VtgGe.h"
#include "vtg/VtgPicture.h"
#include "vtg/VtgTim2.h"

namespace {

// A GIM picture advances its animation each time it is emitted.
uint32_t* EmitPicture(uint32_t* w, uint32_t picture) {
    // The handle is a guest address here, turned back into a host pointer before use.
    Pict* p = guest::FromGuest<Pict>(picture);
    // The step is a fixed 1/60 second per emit, so a picture emitted twice in one frame advances
    // by 1/30.
    Pict__Update(p, 1.0f / 60.0f);
    return VtgPicture__EmitTexture(w, p);
}

VtgPictureEmitFn gPictureEmitter = EmitPicture;

}  // namespace

// Passing null puts the built-in emitter back instead of switching pictures off.
void VtgTexture__SetPictureEmitter(VtgPictureEmitFn fn) { gPictureEmitter = fn ? fn : EmitPicture; }

// An all-zero record is state 0 with no block. Nothing is released, so a texture that holds a
// picture goes through VtgTexture__Release first.
void VtgTexture__Init(VtgTexture* texture) { std::memset(static_cast<void*>(texture), 0, sizeof *texture); }

void VtgTexture__Unbind(VtgTexture* texture) { VtgVramRef__Unbind(&texture->ref); }

// Writes at w and returns the position after the last word; the caller provides the room. State 0
// adds no image commands, but the function, wrap, colour and filter words still follow.
uint32_t* VtgTexture__Emit(uint32_t* w, const VtgTexture* t) {
    if (t->state == 3) {
        if (gPictureEmitter) w = gPictureEmitter(w, t->picture);
    } else if (t->state == 1) {
        // The cap keeps the copy inside the 25-word commands array.
        const uint32_t n = std::min<uint32_t>(t->commandCount, 25);
        std::memcpy(w, t->commands, n * 4);
        w += n;
    }
    w = VtgGe__SetTextureFunction(w, t->function, t->useAlpha, t->doubleColor);
    w = VtgGe__SetTextureWrap(w, t->wrapU, t->wrapV);
    w = VtgGe__SetTextureEnvColor(w, t->envColor);
    w = VtgGe__SetTextureFilter(w, t->minify, t->magnify);
    if (t->levelCount >= 2) {
        // The bias is sent in sixteenths of a level as a signed byte: 1.5 gives 24, and -0.5 gives
        // -8, stored as 248. NaN is replaced and the range clamped before the cast, because
        // converting such floats to an integer is undefined.
        float bias = t->levelBias * 16.0f;
        bias = std::isnan(bias) ? 0.0f : std::clamp(bias, -128.0f, 127.0f);
        const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(bias)) & 255;
        *w++ = VtgGe__Cmd(0xC8, t->levelMode | b << 16);
        *w++ = VtgGe__CmdF(0xD0, t->levelSlope);
    }
    return w;
}

void VtgTexture__Release(VtgTexture* texture) {
    // Only state 3 owns its picture. In state 1 the field points into the caller's TIM2 file,
    // which is left alone.
    if (texture->state == 3) Pict__Release(guest::FromGuest<Pict>(texture->picture));
    texture->picture = 0;
    texture->state = 0;
    VtgTexture__Unbind(texture);
}

uint32_t VtgTexture__InitFromGim(VtgTexture* t, const void* data, uint32_t size, int32_t index) {
    // Release reads state, so the texture must have been initialised before.
    VtgTexture__Release(t);
    Pict* p = Pict__Create(nullptr);
    if (!p) return 1;
    if (!Pict__Load(p, data, size, index)) {
        // The texture does not hold the picture yet, so it has to be released here; the texture
        // stays in state 0.
        Pict__Release(p);
        return 1;
    }
    const PictImage* img = Pict__GetImage(p);
    const PictImage* pal = Pict__GetPalette(p);
    uint32_t format = img ? img->format : 0;
    // Formats from 4 up are indexed, so the palette's format decides about alpha.
    if (format >= 4) format = pal ? pal->format : 0;
    t->useAlpha = format == 0 ? 0 : 1;
    t->state = 3;
    t->picture = guest::ToGuest(p);
    t->function = 0;
    t->magnify = 1;
    t->minify = img && img->levels > 1 ? 5 : 1;
    t->levelMode = 0;
    t->levelCount = img ? static_cast<uint8_t>(img->levels) : 0;
    t->levelBias = t->levelSlope = 0.0f;
    t->width = img ? img->width : 0;
    t->height = img ? img->height : 0;
    // The picture is already attached, so even after a return of 3 VtgTexture__Release is what
    // gives it back.
    if (t->width > 512 || t->height > 512) return 3;
    t->fixed = 1;
    return 0;
}

uint32_t VtgTexture__GetLevelWidth(const VtgTexture* t, uint32_t level) {
    // Width 64 at level 7 shifts down to 0 and is reported as 1; levels from 16 up also give 1.
    const uint32_t w = level < 16 ? t->width >> level : 0;
    return w ? w : 1;
}

uint32_t VtgTexture__GetLevelHeight(const VtgTexture* t, uint32_t level) {
    const uint32_t h = level < 16 ? t->height >> level : 0;
    return h ? h : 1;
}

uint8_t* VtgTexture__GetLinearPixels(const VtgTexture* t, uint32_t level) {
    if (t->state == 3) {
        const Pict* p = guest::FromGuest<Pict>(t->picture);
        const PictImage* img = Pict__GetImage(p);
        return img && img->order == 0 ? Pict__GetImagePixels(p, static_cast<int32_t>(level), 0) : nullptr;
    }
    if (t->state == 1) {
        auto* p = guest::FromGuest<VtgTim2Picture>(t->picture);
        return p && !(p->flags & kTim2Swizzled) ? VtgTim2__GetImageData(p, level) : nullptr;
    }
    return nullptr;
}
