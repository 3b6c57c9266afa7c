// Model files (".vtr"): the header layout, relocation, compile, texture
// binding, node matrices and the lookups of the model's chunk tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vtg/VtgChunk.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgMath.h"

inline constexpr uint32_t kVtgModelVersion = 0x100001;
inline constexpr uint32_t kVtgRootType = 82;

struct VtgModelFile {
    char tag[8];            // "VTG_BIN"
    uint32_t version;
    uint32_t state;         // 0 offsets, 1 addresses
    VtgChunk root;
};
static_assert(sizeof(VtgModelFile) == 32);

// The root's record; its offsets count from the record itself.
struct VtgModelHeader {
    float centre[3];
    float radius;
    Ptr32<VtgMatrix> restLocal;         // one per scene node
    Ptr32<VtgMatrix> restWorld;
    Ptr32<Ptr32<const char>> textureNames;
    Ptr32<uint16_t> namedNodeIndices;
    Ptr32<Ptr32<const char>> namedNodeNames;
    uint32_t count;
    uint32_t unused;
    uint16_t textureNameCount;
    uint16_t namedNodeCount;
};
static_assert(sizeof(VtgModelHeader) == 48);

// Root child 7's record.
struct VtgCommandBuffer {
    Ptr32<uint32_t> words;
    uint32_t size;          // in 32-bit words
};
static_assert(sizeof(VtgCommandBuffer) == 8);

// Draw item record (type 80).
struct VtgDrawItem {
    uint32_t vertexType;
    uint32_t vertexCount;
    Ptr32<uint8_t> indices;
    uint32_t hasIndices;
    Ptr32<uint8_t> vertices;
    uint32_t hasVertices;
    uint32_t unused24;
    uint8_t pad[9];
    uint8_t primitive;      // at 37
    uint8_t pad2[2];
};
static_assert(sizeof(VtgDrawItem) == 40 && offsetof(VtgDrawItem, primitive) == 37);

// Layer record fields (type 38).
inline constexpr uint32_t kVtgLayerTextureName = 24;
inline constexpr uint32_t kVtgLayerTextureIndex = 28;
inline constexpr uint32_t kVtgLayerBlendPreset = 36;
inline constexpr uint32_t kVtgLayerAlpha = 16;       // float, also the alpha test's reference
inline constexpr uint32_t kVtgLayerAlphaTest = 45;   // test function + 1, 0 off
inline constexpr uint32_t kVtgLayerWriteMask = 51;   // bits 0-2 colour, 3 and 5 alpha, 4 depth
// Material record (type 37): the third word is the change counter.
inline constexpr uint32_t kVtgMaterialCounter = 8;

// Texture binding matches layer texture names against the owner names of the
// render context's texture table (VtgTextureEntry::owner holds a name address).

// File-level functions. Relocation takes the image size: every offset must
// stay inside it (result 5 otherwise, the file unchanged).
int VtgModelFile__Check(const VtgModelFile *file);
int VtgModelFile__SetRelocation(VtgModelFile *file, uint32_t size, uint32_t state);
int VtgModelFile__Relocate(VtgModelFile *file, uint32_t size);      // always 0
int VtgModelFile__Unrelocate(VtgModelFile *file, uint32_t size);    // always 0
int VtgModelFile__Compile(VtgModelFile *file);
int VtgModelFile__ClearCompiled(VtgModelFile *file);
int VtgModelFile__BindTextures(VtgModelFile *file, const VtgTextureEntry *table, uint32_t count);
int VtgModelFile__GetRestLocalMatrices(const VtgModelFile *file, VtgMatrix *out);
int VtgModelFile__CalcWorldMatrices(const VtgModelFile *file, VtgMatrix *world, const VtgMatrix *local);
int VtgModelFile__GetBoundingSphere(const VtgModelFile *file, VtgVector *centre, float *radius);
VtgModelHeader *VtgModelFile__GetHeader(const VtgModelFile *file);
uint32_t VtgModelFile__GetNodeCount(const VtgModelFile *file);
const char *VtgModelFile__GetNodeName(const VtgModelFile *file, uint32_t node);
int VtgModelFile__FindNodeIndex(const VtgModelFile *file, const char *name);
uint32_t VtgModelFile__GetTextureNameCount(const VtgModelFile *file);
int VtgModelFile__FindTextureName(const VtgModelFile *file, const char *name);
uint32_t VtgModelFile__GetHeaderCount(const VtgModelFile *file);
VtgMatrix *VtgModelFile__GetRestWorldMatrix(const VtgModelFile *file, uint32_t node);

int VtgNameList__Find(const Ptr32<const char> *list, uint32_t count, const char *name);

// The root's lists: 0 materials (sorted), 2 meshes (sorted), 3 scene nodes,
// 4 the model's bounding box, 7 the compiled command buffer.
const char *VtgModel__GetMaterialName(const VtgChunk *root, uint32_t i);
int VtgModel__FindMaterialIndex(const VtgChunk *root, const char *name);
VtgChunk *VtgModel__FindMaterial(const VtgChunk *root, const char *name);   // null when absent
int VtgModel__HasMaterial(const VtgChunk *root, const char *name);
VtgChunk *VtgModel__GetMesh(const VtgChunk *root, uint32_t i);
int VtgModel__FindMeshIndex(const VtgChunk *root, const char *name);
VtgChunk *VtgModel__FindMesh(const VtgChunk *root, const char *name);
int VtgModel__HasMesh(const VtgChunk *root, const char *name);
uint32_t VtgModel__GetNodeCount(const VtgChunk *root);
VtgChunk *VtgModel__GetNode(const VtgChunk *root, uint32_t i);
VtgChunk *VtgModel__GetCommandBuffer(const VtgChunk *root);
// Writes the command lists of one primitive's strips from address (rounded up
// to 4) and returns the write position after them; null, with nothing more
// written, when they would pass end.
uint32_t *VtgModel__CompileStrips(VtgChunk *primitive, uint32_t *address, const uint32_t *end);

// Every layer of the model's materials whose blend preset is from becomes
// to; each material changed counts its change counter up. The layers that
// changed.
uint32_t VtgModel__SwapBlendPreset(const VtgChunk *root, uint32_t from, uint32_t to);

uint32_t VtgMaterial__GetLayerCount(const VtgChunk *material);
VtgChunk *VtgMaterial__GetLayer(const VtgChunk *material, uint32_t i);
// Counts the material's 16-bit change counter up, so the renderer rebuilds
// the state it keeps for it after its layers were written. Null does nothing.
void VtgMaterial__MarkChanged(VtgChunk *material);

VtgChunk *VtgLayer__GetUvTransform(const VtgChunk *layer);
int VtgLayer__HasUvTransform(const VtgChunk *layer);
void *VtgLayer__GetUvOffsetData(const VtgChunk *layer);
void *VtgLayer__GetUvParam1Data(const VtgChunk *layer);
void *VtgLayer__GetUvParam2Data(const VtgChunk *layer);
// 0 when redirected; 1, changing nothing, without a UV transform or that child's data.
int VtgLayer__SetUvOffsetData(VtgChunk *layer, void *data);
int VtgLayer__SetUvParam1Data(VtgChunk *layer, void *data);
int VtgLayer__SetUvParam2Data(VtgChunk *layer, void *data);

VtgChunk *VtgUvTransform__GetOffset(const VtgChunk *uv);
int VtgUvTransform__HasOffset(const VtgChunk *uv);
VtgChunk *VtgUvTransform__GetChild1(const VtgChunk *uv);
int VtgUvTransform__HasChild1(const VtgChunk *uv);
VtgChunk *VtgUvTransform__GetChild2(const VtgChunk *uv);
int VtgUvTransform__HasChild2(const VtgChunk *uv);

VtgChunk *VtgMesh__GetSkinnedPart(const VtgChunk *mesh);
int VtgMesh__HasSkinnedPart(const VtgChunk *mesh);
VtgChunk *VtgMesh__GetRigidPart(const VtgChunk *mesh);
int VtgMesh__HasRigidPart(const VtgChunk *mesh);

VtgChunk *VtgNode__GetAttributes(const VtgChunk *node);
uint32_t VtgNode__GetMeshCount(const VtgChunk *node);
VtgChunk *VtgNode__GetMeshRef(const VtgChunk *node, uint32_t i);
int VtgNode__FindMeshRefIndex(const VtgChunk *node, const char *name);
VtgChunk *VtgNode__FindMeshRef(const VtgChunk *node, const char *name);
int VtgNode__HasMeshRef(const VtgChunk *node, const char *name);
