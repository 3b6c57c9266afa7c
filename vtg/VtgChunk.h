// Chunk nodes of the 3D library's model files: the node layout, the per-type
// record descriptions, the in-place conversion between offsets and addresses,
// and the small navigation functions of single chunk types.
#pragma once

#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgFileImage.h"

// Results shared by the resource-file functions.
enum : int {
    kVtgOk = 0,
    kVtgWrongKind = 3,      // wrong tag or root type, or a hooked type of 90 or above
    kVtgWrongVersion = 4,   // also: a rejected chunk type
    kVtgBadOffset = 5,      // an offset, count or name reaches outside the image, or the tree is too deep
};

// One 16-byte node. data, children and name hold offsets in a file's offset
// form and guest addresses in its pointer form (0 = none in both).
struct VtgChunk {
    Ptr32<uint8_t> data;
    uint32_t info;              // bit 31 no hook, bits 24-30 type, bits 0-23 child count
    Ptr32<VtgChunk> children;
    Ptr32<const char> name;
};
static_assert(sizeof(VtgChunk) == 16);

inline constexpr uint32_t kVtgChunkNoHook = 0x80000000u;
inline constexpr uint32_t kVtgChunkTypeCount = 90;
inline constexpr uint32_t kVtgMaxChunkDepth = 64;

inline uint32_t VtgChunk__GetType(const VtgChunk *node) { return node->info >> 24 & 0x7F; }
inline uint32_t VtgChunk__GetCount(const VtgChunk *node) { return node->info & 0xFFFFFF; }
inline uint32_t VtgChunk__MakeInfo(uint32_t type, uint32_t count, bool noHook = false)
{
    return (noHook ? kVtgChunkNoHook : 0) | (type & 0x7F) << 24 | (count & 0xFFFFFF);
}

// Child i of a node (pointer form), or null when i is not below the count.
// Inline: every draw and pose walks the model's lists through it.
inline VtgChunk *VtgChunk__GetChild(const VtgChunk *node, uint32_t i)
{
    // Relocation checked the array's alignment; a later write through an
    // overlapping record (compiling) may have changed it.
    if (!node || i >= VtgChunk__GetCount(node) || !node->children || (node->children.addr & 3)) return nullptr;
    return guest::FromGuest<VtgChunk>(node->children.addr + i * uint32_t(sizeof(VtgChunk)));
}
// The node's data record, null when it has none.
inline uint8_t *VtgChunk__GetData(const VtgChunk *node) { return node ? node->data.get() : nullptr; }
// 1 when the node exists and has data.
inline int VtgChunk__HasData(const VtgChunk *node) { return node && node->data.addr != 0; }
// Child i of list child k: the element lookups of every list-holding type.
inline VtgChunk *VtgChunk__GetListItem(const VtgChunk *node, uint32_t k, uint32_t i)
{
    return VtgChunk__GetChild(VtgChunk__GetChild(node, k), i);
}
inline uint32_t VtgChunk__GetListCount(const VtgChunk *node, uint32_t k)
{
    const VtgChunk *list = VtgChunk__GetChild(node, k);
    return list ? VtgChunk__GetCount(list) : 0;
}

// What relocation knows of a type's data record. Offsets count from the
// record's first byte; an offset array is a field holding the offset of an
// array of offsets, with its element count in another field.
struct VtgChunkOffsetArray {
    uint8_t field;
    uint8_t countField;
    uint8_t countWidth;     // 1, 2 or 4 bytes
};
struct VtgChunkType {
    uint8_t fieldCount;
    uint8_t fields[3];
    uint8_t arrayCount;
    VtgChunkOffsetArray arrays[2];
    uint8_t recordSize;     // bytes the library reads of the record; checked against the image
};
const VtgChunkType &VtgChunk__GetTypeInfo(uint32_t type);   // type below 90

// The 13 types that no file may hold.
bool VtgChunk__IsTypeAllowed(uint32_t type);

// Converts a tree (node offsets counted from base) between the two forms.
// Both check the whole tree first and change nothing on failure: 4 for a
// rejected type, 3 for a hooked type of 90 or above, 5 for anything reaching
// outside the image, a misaligned node array or record, an unterminated name
// or a tree deeper than kVtgMaxChunkDepth. A node or record reachable twice is
// converted once.
int VtgChunk__Relocate(VtgChunk *node, guest::GuestAddr base, const VtgImage &image);
int VtgChunk__Unrelocate(VtgChunk *node, guest::GuestAddr base, const VtgImage &image);

// Binary search of a list's children by name (byte order); index or -1.
int VtgChunk__FindChild(const VtgChunk *list, const char *name);

// Navigation of single types (pointer form). Begin/End give the children of a
// list child as a range; an empty list gives begin == end.
VtgChunk *VtgStripVariant__BeginItems(const VtgChunk *variant);    // type 79
VtgChunk *VtgStripVariant__EndItems(const VtgChunk *variant);
uint32_t VtgStrip__GetVariantCount(const VtgChunk *strip);         // type 85
VtgChunk *VtgStrip__GetVariant(const VtgChunk *strip, uint32_t i);
VtgChunk *VtgPrimitive__BeginStrips(const VtgChunk *primitive);   // type 77
VtgChunk *VtgPrimitive__EndStrips(const VtgChunk *primitive);
VtgChunk *VtgPrimitive__GetBoxNode(const VtgChunk *primitive);
uint32_t VtgMeshRef__GetTargetCount(const VtgChunk *meshRef);      // type 89
VtgChunk *VtgMeshRef__BeginTargets(const VtgChunk *meshRef);
VtgChunk *VtgMeshRef__EndTargets(const VtgChunk *meshRef);
