// Render state builders: light sets and fog records in frame memory, and the
// emitters that turn them, blend presets and the frame defaults into GE words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgMath.h"

struct VtgContext;
struct VtgPacket;

struct VtgDirLight {
    VtgVector direction;  // w ignored
    VtgColor color;
};

// The colour's RGB length also sets the light's reach.
struct VtgPointLight {
    VtgVector position;
    VtgColor color;
};

struct alignas(16) VtgSpotLight {
    VtgVector position;
    VtgVector direction;
    VtgColor color;
    float inner, outer;  // half angles of the cone, radians
};

// Game-owned, 40 bytes; the light arrays live in guest memory.
struct VtgLightDesc {
    VtgColor ambient;
    uint32_t dirCount;
    Ptr32<const VtgDirLight> dirs;
    uint32_t pointCount;
    Ptr32<const VtgPointLight> points;
    uint32_t spotCount;
    Ptr32<const VtgSpotLight> spots;
};
static_assert(sizeof(VtgLightDesc) == 48 && offsetof(VtgLightDesc, spots) == 36);

// A spot light as built into a set.
struct VtgSpotLightCopy {
    VtgVector position;
    VtgVector direction;   // normalised
    VtgColor color;
    float cosOuter;
    float invConeWidth;    // 1 / (cos(inner) - cos(outer))
    float cosOuterSq;
    float invSinOuter;
};
static_assert(sizeof(VtgSpotLightCopy) == 64);

// Frame memory, 3 units.
struct VtgLightSet {
    VtgColor ambient;
    uint32_t dirCount;
    Ptr32<VtgDirLight> dirs;
    uint32_t pointCount;
    Ptr32<VtgPointLight> points;
    uint32_t spotCount;
    Ptr32<VtgSpotLightCopy> spots;
    Ptr32<VtgContext> context;
};
static_assert(sizeof(VtgLightSet) <= 48);

// Game-filled, 32 bytes: two points (amount, distance) of the fog's line.
struct VtgFogDesc {
    VtgColor color;
    float distance0, amount0;
    float distance1, amount1;
};
static_assert(sizeof(VtgFogDesc) == 32);

// Frame memory, 32 bytes.
struct VtgFog {
    float nearDist;   // distance at fog amount 0
    float farDist;    // distance at fog amount 1
    uint32_t unused0[2];
    uint32_t color;   // red in bits 0-7, bits 24-31 zero
    uint32_t zero;
    uint32_t unused1[2];
};
static_assert(sizeof(VtgFog) == 32);

void VtgLight__InitDesc(VtgLightDesc* desc);
VtgLightSet* VtgLight__CreateSet(VtgContext* ctx, const VtgLightDesc* desc);
void VtgLight__ClearSet(VtgLightSet* set);
void VtgLight__SetAmbient(VtgLightSet* set, const VtgColor* ambient);
void VtgLight__SetDirectional(VtgLightSet* set, uint32_t count, const VtgDirLight* lights);
void VtgLight__SetPoint(VtgLightSet* set, uint32_t count, const VtgPointLight* lights);
void VtgLight__SetSpot(VtgLightSet* set, uint32_t count, const VtgSpotLight* lights);
// The four hardware lights from the packet's light set (all off without one).
// True when both sets emit the same words: the same set, or the same ambient
// colour and the same lights, bit for bit, in the same order.
bool VtgLight__SameSet(const VtgLightSet* a, const VtgLightSet* b);
uint32_t* VtgLight__Emit(uint32_t* w, VtgPacket* packet);
uint32_t* VtgLight__EmitAmbient(uint32_t* w, VtgPacket* packet);

void VtgFog__InitDesc(VtgFogDesc* desc);
VtgFog* VtgFog__Create(VtgContext* ctx, const VtgFogDesc* desc);
uint32_t* VtgFog__Emit(uint32_t* w, VtgPacket* packet);

// Presets 0 (nothing), 1, 2, 17, 18, 32, 33, 34; every other number is
// ordinary alpha blending.
uint32_t* VtgRenderState__EmitBlendPreset(uint32_t* w, uint32_t preset);
// The frame's 16 default words.
uint32_t* VtgRenderState__EmitDefaults(uint32_t* w);
