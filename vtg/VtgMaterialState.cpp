// Material states: per packet and frame, the GE state lists of one material
// under the packet's lights, fog and camera, cached in the packet's buckets.
#include <algorithm>
#include <cstring>

#include "vtg/VtgCamera.h"
#include "vtg/VtgCurve.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgRing.h"
#include "vtg/VtgState.h"

namespace {

// Builds and caches the GE lists a material needs within a packet: one base list with lights, fog
// and camera, and one list per layer that has a record. A lookup hashes the material, its data
// word, the camera and the fog into one of 256 buckets, then walks that bucket's ring comparing
// the full key and the light contents. On a miss a state is filled from the packet, its lists are
// written at the context's write pointer, and only then is it linked in. States that depend on a
// node's tint or order key offset bypass the cache.
float F32(const uint8_t* rec, uint32_t at) {
    float f;
    std::memcpy(&f, rec + at, 4);
    return f;
}

// Not of the lights: every actor draws under a light set of its own, most of
// them alike, and alike sets share their states.
uint32_t Hash(const VtgPacket* packet, const VtgChunk* m, uint32_t dataWord) {
    uint32_t h = packet->camera.addr + packet->fog.addr + guest::ToGuest(m) + dataWord;
    // The bucket is the low byte only, and the addresses summed here may differ mainly in higher
    // bits; the two folds bring those down into it.
    h += h >> 16;
    h += h >> 8;
    return h;
}

uint32_t DataWord(const VtgChunk* m) {
    const uint8_t* d = VtgChunk__GetData(m);
    // Part of the cache key: when this word of the material changes, states built from the old
    // value stop matching.
    return d ? VtgRd32(d + kVtgMaterialCounter) : 0;
}

// The layer's colour: child 0 of the layer holds the colour curve and the
// emissive switch. False without a colour.
bool LayerColor(const VtgChunk* layer, VtgColor* col, bool* emissive) {
    const VtgChunk* params = VtgChunk__GetChild(layer, 0);
    const VtgChunk* curve = VtgChunk__GetChild(params, 0);
    // The curve counts if it or its first child has data. On false, neither output is touched and
    // the caller's defaults stand.
    if (!curve || (!VtgChunk__HasData(curve) && !VtgChunk__HasData(VtgChunk__GetChild(curve, 0)))) return false;
    VtgVector v;
    VtgParam__EvalVec4(curve, &v, 0.0f);
    *col = VtgColor{v.x, v.y, v.z, v.w};
    const VtgChunk* sw = VtgChunk__GetChild(params, 1);
    *emissive = sw && VtgParam__EvalScalar(sw, 0.0f) == 1.0f;
    return true;
}

uint32_t* UvWords(uint32_t* w, const VtgChunk* layer) {
    const VtgChunk* uv = VtgLayer__GetUvTransform(layer);
    if (!VtgChunk__HasData(uv)) {
        *w++ = 0x483F8000, *w++ = 0x493F8000, *w++ = 0x4A000000, *w++ = 0x4B000000;
        return w;
    }
    VtgVector scale{1, 1, 0, 0}, offset{0, 0, 0, 0};
    if (const VtgChunk* s = VtgChunk__GetChild(uv, 1)) VtgParam__EvalVec4(s, &scale, 0.0f);
    // Child 0 is the offset and child 1 the scale; a missing one keeps its default. The offset is
    // sent divided by the scale, so offset 0.5 with scale 2 goes out as 0.25.
    if (const VtgChunk* o = VtgChunk__GetChild(uv, 0)) VtgParam__EvalVec4(o, &offset, 0.0f);
    *w++ = VtgGe__CmdF(0x48, scale.x);
    *w++ = VtgGe__CmdF(0x49, scale.y);
    *w++ = VtgGe__CmdF(0x4A, offset.x / scale.x);
    *w++ = VtgGe__CmdF(0x4B, offset.y / scale.y);
    return w;
}

uint32_t* EnvironmentMap(uint32_t* w, const VtgChunk* layer, const VtgPacket* packet) {
    VtgGeState* ge = VtgGe__GetState();
    const VtgChunk* entry = VtgChunk__GetListItem(layer, 3, 0);
    const uint8_t* e = VtgChunk__GetData(entry);
    if (!e) return VtgGe__SetTextureMapMode(w, 0, 0, 0);
    switch (e[65]) {
        case 1: {
            // The camera's view rotation as the texture matrix.
            const VtgCamera* cam = packet->camera.get();
            if (!cam) return w;
            VtgMatrix m = cam->view;
            // Drops the translation so that only the rotation turns the texture coordinates. It is
            // done on a local copy, as the camera is shared.
            m.col[3] = VtgVector{0, 0, 0, 1};
            return VtgGe__LoadMatrix(w, 3, &m);
        }
        case 2: {
            // Lights 2 and 3 lend their position words to the two mapping vectors, read from
            // floats 0 to 2 and 4 to 6. Both lights are switched off, so whatever the base list
            // gave them no longer lights this layer.
            const float* v = reinterpret_cast<const float*>(e);
            for (int i = 0; i < 3; ++i) *w++ = VtgGe__CmdF(uint32_t(0x69 + i), v[i]);
            *w++ = 0x61000000;
            for (int i = 0; i < 3; ++i) *w++ = VtgGe__CmdF(uint32_t(0x6C + i), v[4 + i]);
            *w++ = 0x62000000;
            *w++ = 0x1A000000;
            *w++ = 0x1B000000;
            // The mode word is written directly here, so the shared record is updated by hand; the
            // word also has to carry the current projection mode in bits 8 and 9.
            ge->texMapMode = 2;
            *w++ = 0xC0000002 | (ge->texProjMode & 3) << 8;
            *w++ = 0xC1000302;
            return w;
        }
        default: return w;
    }
}

uint32_t* LayerList(uint32_t* w, const VtgChunk* layer, uint32_t textured, VtgStateBlock* block, VtgPacket* packet,
                    const VtgNodeAttributes* a) {
    const uint8_t* r = VtgChunk__GetData(layer);
    int32_t slot;
    std::memcpy(&slot, r + kVtgLayerTextureIndex, 4);
    if (slot < 0) {
        *w++ = 0x1E000000;
    } else {
        // Takes the position among textured layers, not the layer number: with slots 3, -1 and 0
        // the third layer passes 1.
        w = VtgStateBlock__EmitTexture(w, block, textured);
        *w++ = 0x1E000001;
    }
    w = VtgRenderState__EmitBlendPreset(w, VtgRd32(r + kVtgLayerBlendPreset));

    VtgColor col{0, 0, 0, 1};
    bool emissive = false;
    bool hasColor = LayerColor(layer, &col, &emissive);
    // A tint overrides the layer's own emissive switch. It adds to the layer colour only when
    // emissive and a colour exists; otherwise it replaces it, alpha included.
    if (a && a->tint) {
        emissive = a->emissive == 1.0f;
        if (emissive && hasColor)
            VtgMath__ColorAdd(&col, &col, &a->color);
        else
            col = a->color;
        hasColor = true;
    }
    const uint32_t packed = VtgMath__ColorToRgba8888(&col);
    *w++ = emissive ? VtgGe__Cmd(0x54, packed) : 0x54000000;
    // A colour word holds 24 bits, so alpha travels separately: 0x80FF4020 becomes 0x55FF4020 and
    // 0x58000080.
    if (hasColor) *w++ = VtgGe__Cmd(0x55, packed), *w++ = VtgGe__Cmd(0x58, packed >> 24);
    // Mode 0 is unlit, mode 1 diffuse and mode 2 specular. Without a colour the diffuse or
    // specular word is left out, and the 0x53 word further down selects the vertex colour for
    // those components instead.
    const uint8_t mode = r[50];
    if (mode == 0) {
        *w++ = 0x57000000, *w++ = 0x56000000;
    } else if (mode == 1) {
        *w++ = 0x57000000;
        if (hasColor) *w++ = VtgGe__Cmd(0x56, packed);
    } else if (mode == 2) {
        if (hasColor) *w++ = VtgGe__Cmd(0x57, packed);
        *w++ = 0x56000000;
        *w++ = VtgGe__CmdF(0x5B, (F32(r, 12) - 0.9f) * 50.0f);
    }
    // Lighting is switched on even for mode 0, so full white ambient is what lets the unlit colour
    // through unchanged.
    if (mode == 0) {
        *w++ = 0x5CFFFFFF, *w++ = 0x5D0000FF;
    } else if (r[54]) {
        w = VtgLight__EmitAmbient(w, packet);
    } else {
        *w++ = 0x5C000000, *w++ = 0x5D0000FF;
    }
    *w++ = 0x17000001;
    *w++ = hasColor ? 0x53000000 : mode == 1 ? 0x53000003 : mode == 2 ? 0x53000005 : 0x53000001;

    // Set bits block writes: bits 0 to 2 red, green and blue, bit 3 or 5 alpha, bit 4 depth. A
    // mask of 0x0B gives 0xE800FFFF and 0xE90000FF.
    const uint8_t mask = r[51];
    *w++ = 0xE7000000 | (mask >> 4 & 1);
    const uint32_t pixel = ((mask & 1) ? 0xFFu : 0) | ((mask & 2) ? 0xFF00u : 0) | ((mask & 4) ? 0xFF0000u : 0) |
                           ((mask & 0x28) ? 0xFF000000u : 0);
    *w++ = VtgGe__Cmd(0xE8, pixel);
    *w++ = VtgGe__Cmd(0xE9, pixel >> 24);
    // The function is stored plus one, and 0 leaves the test as it was. A value of 7 with
    // reference 0.5 gives 0xDBFF7F06. The depth and stencil tests below follow the same rule.
    if (const uint8_t f = r[45]) {
        *w++ = 0xDB000000 | (f - 1u) | (uint32_t(int32_t(F32(r, 16) * 255.0f)) & 255) << 8 | 0xFF0000;
        *w++ = 0x22000001;
    }
    if (const uint8_t f = r[47]) *w++ = 0xDE000000 | (f - 1u), *w++ = 0x23000001;
    if (const uint8_t f = r[53]) {
        *w++ = 0xDC000000 | (f - 1u) | (uint32_t(int32_t(F32(r, 40) * 255.0f)) & 255) << 8 | 0xFF0000;
        *w++ = 0x24000001;
    }
    switch (r[48]) {
        case 0: *w++ = 0x1D000000; break;
        case 1: *w++ = 0x1D000001, *w++ = 0x9B000000; break;
        case 2: *w++ = 0x1D000001, *w++ = 0x9B000001; break;
        default: break;
    }
    // The fog switch is written only if the packet has fog, and each layer may still opt out.
    if (packet->fog) *w++ = 0x1F000000 | (r[49] != 0);
    w = UvWords(w, layer);
    w = EnvironmentMap(w, layer, packet);
    return VtgGe__Ret(w);
}

}  // namespace

void VtgMaterialState__Build(VtgMaterialState* state, VtgPacket* packet, const VtgNodeAttributes* a) {
    VtgContext* ctx = packet->context.get();
    // Rounds up to a word boundary. The pointer is stored back only after the last list, so
    // nothing called in between may write through it, or both would use the same words.
    auto* w = guest::FromGuest<uint32_t>((ctx->writePointer + 3) & ~3u);
    state->baseList = VtgGe__Addr(w);
    w = VtgLight__Emit(w, packet);
    w = VtgFog__Emit(w, packet);
    w = VtgCamera__EmitState(w, packet);
    w = VtgGe__Ret(w);
    uint32_t* layers = state->layers.get();
    uint32_t textured = 0;
    for (uint32_t u = 0; u < state->layerCount; ++u) {
        const VtgChunk* layer = VtgMaterial__GetLayer(state->material.get(), u);
        if (!VtgChunk__HasData(layer)) {
            layers[u] = state->baseList;  // a layer without a record: the base state only
            continue;
        }
        layers[u] = VtgGe__Addr(w);
        int32_t slot;
        std::memcpy(&slot, VtgChunk__GetData(layer) + kVtgLayerTextureIndex, 4);
        w = LayerList(w, layer, textured, state->block.get(), packet, a);
        // Counted after the layer's list is written, since that list needs the number of textured
        // layers before it.
        if (slot >= 0) ++textured;
    }
    VtgContext__SetWritePointer(ctx, VtgGe__Addr(w) | guest::kUncachedBit);
}

VtgMaterialState* VtgMaterialState__Get(VtgPacket* packet, const VtgChunk* m, const VtgNodeAttributes* a) {
    VtgContext* ctx = packet->context.get();
    // These states depend on one node's attributes, which the key doesn't hold, so they are
    // neither looked up nor linked in.
    const bool privateState = a && (a->tint != 0 || a->orderKeyOffset != 0.0f);
    const uint32_t dataWord = DataWord(m);
    const uint32_t h = Hash(packet, m, dataWord);
    uint32_t& bucket = packet->materialBuckets[h & 255];
    if (!privateState && bucket) {
        VtgMaterialState* head = guest::FromGuest<VtgMaterialState>(bucket);
        VtgMaterialState* s = head;
        do {
            // The cheap hash test comes first and the light comparison, which may read whole
            // arrays, last.
            if (s->hash == h && s->material.addr == guest::ToGuest(m) && s->dataWord == dataWord &&
                s->fog == packet->fog && s->camera == packet->camera &&
                VtgLight__SameSet(s->lights.get(), packet->lights.get())) {
                // A hit becomes the new head. With A, B, C and a hit on C, the ring is searched as
                // C, B, A next time.
                if (s != head) {
                    s->prev->next = s->next;
                    s->next->prev = s->prev;
                    VtgRing__InsertAfter(head, s);
                    bucket = guest::ToGuest(s);
                }
                return s;
            }
            s = s->next.get();
        } while (s != head);
    }

    auto* s = VtgContext__AllocFrameAs<VtgMaterialState>(ctx, 4);
    // Callers must handle null, which is returned when the frame allocation gives nothing.
    if (!s) return nullptr;
    *s = VtgMaterialState{};
    s->hash = h;
    s->block = VtgPacket__BuildStateDesc(packet, m, a);
    s->segments = s->block->segments;
    const uint8_t* d = VtgChunk__GetData(m);
    s->sorted = d && d[10] > 0;
    s->layerCount = std::min(VtgMaterial__GetLayerCount(m), kVtgMaxLayers);
    // Rounds the layer words up to groups of four and adds one: 5 layers ask for 3.
    s->layers = VtgContext__AllocFrameAs<uint32_t>(ctx, (s->layerCount + 3) / 4 + 1);
    // Only the pointer is kept. Changing a set in place after this would still match here, while
    // the lists hold the old lights.
    s->lights = packet->lights;
    s->camera = packet->camera;
    s->fog = packet->fog;
    s->material = m;
    s->dataWord = dataWord;
    VtgMaterialState__Build(s, packet, a);
    // A ring of one: the search loop ends on coming back to the head, so the links may never be
    // null.
    s->next = s->prev = s;
    if (privateState) return s;
    if (bucket) VtgRing__InsertAfter(guest::FromGuest<VtgMaterialState>(bucket), s);
    bucket = guest::ToGuest(s);
    return s;
}
