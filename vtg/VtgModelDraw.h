// Model drawing: visible scene nodes of a model file drawn into a packet with
// cached material states, box culling, sorting and the clipping path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgMath.h"

struct VtgPacket;
struct VtgModelFile;
struct VtgStateBlock;
struct VtgSortList;
struct VtgLightSet;
struct VtgCamera;
struct VtgFog;

// A node's draw attributes; game code may point a node at its own record.
struct VtgNodeAttributes {
    VtgColor color;
    float emissive;         // 1.0: add the colour as emissive light
    uint8_t unused[12];
    float orderKeyOffset;   // added to the material's order key
    uint8_t tint;           // non-zero: the colour above overrides the material's
    uint8_t visible;        // 0: the node is skipped
    uint8_t pad[10];
};
static_assert(sizeof(VtgNodeAttributes) == 48 && offsetof(VtgNodeAttributes, tint) == 36);

// Caller's memory: bit 0 of the mask evaluates the morph curves at times[0].
struct VtgMorphControl {
    uint32_t mask;
    float times[5];
};

// 64 bytes of frame memory, cached per packet in 256 buckets.
struct VtgMaterialState {
    uint32_t hash;
    Ptr32<VtgMaterialState> next, prev;
    Ptr32<VtgStateBlock> block;
    Ptr32<VtgSortList> segments;
    uint32_t sorted;
    uint32_t layerCount;
    Ptr32<uint32_t> layers;        // per-layer state list addresses
    guest::GuestAddr baseList;
    Ptr32<VtgLightSet> lights;
    Ptr32<VtgCamera> camera;
    Ptr32<VtgFog> fog;
    Ptr32<const VtgChunk> material;
    uint32_t dataWord;
    uint32_t pad[2];
};
static_assert(sizeof(VtgMaterialState) == 64);

inline constexpr uint32_t kVtgDrawNothing = 13;
inline constexpr uint32_t kVtgMaxMorphWeights = 8;
inline constexpr uint32_t kVtgMaxLayers = 16;

// 0 when at least one mesh part was drawn, 13 when nothing was. Node matrices
// are 64 bytes per node (null: the rest pose, after a whole-model box test).
uint32_t VtgModel__Draw(VtgPacket* packet, const VtgModelFile* model, const VtgMatrix* nodes, const VtgMatrix* base,
                        const VtgMorphControl* control);
VtgMaterialState* VtgMaterialState__Get(VtgPacket* packet, const VtgChunk* material, const VtgNodeAttributes* a);
void VtgMaterialState__Build(VtgMaterialState* state, VtgPacket* packet, const VtgNodeAttributes* a);
