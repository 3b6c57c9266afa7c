// Collision files (".vtc"): header, group, shape and box-tree layouts,
// relocation and the name and group lookups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vtg/VtgChunk.h"

struct VtgCollisionBoxNode {
    uint16_t count;             // children; bit 15 set = leaf
    int16_t box[3];
    Ptr32<uint8_t> children;    // child nodes, or a leaf's data
};
static_assert(sizeof(VtgCollisionBoxNode) == 12);
inline constexpr uint16_t kVtgBoxLeaf = 0x8000;

struct VtgCollisionShape {
    uint8_t data[36];           // read by the collision queries
    uint32_t offset36;
    Ptr32<VtgCollisionBoxNode> tree;
    uint32_t offset44;
};
static_assert(sizeof(VtgCollisionShape) == 48);

struct VtgCollisionGroup {
    Ptr32<const char> name;
    uint16_t shapeCount;
    uint16_t collidable;
    Ptr32<VtgCollisionShape> shapes;
};
static_assert(sizeof(VtgCollisionGroup) == 12);

// Offsets count from the start of the file; all ones also means none.
struct VtgCollision {
    char tag[8];                // "VTG_VTC"
    uint8_t unused8[8];
    uint8_t state;              // non-zero offsets, 0 addresses
    uint8_t attributeStride;
    uint8_t twoSided;
    uint8_t unused19;
    uint16_t groupCount;
    uint16_t nameCount;
    Ptr32<VtgCollisionGroup> groups;
    Ptr32<Ptr32<const char>> names;     // surface attribute names
    // the attribute value table follows at 32
};
static_assert(sizeof(VtgCollision) == 32 && offsetof(VtgCollision, groups) == 24);

int VtgCollision__Check(const VtgCollision *file);
// 0, or 5 when an offset, count or box tree reaches outside the file or nests
// deeper than the limit (then nothing is changed). The tag is not checked.
int VtgCollision__Relocate(VtgCollision *file, uint32_t size);
int VtgCollision__Unrelocate(VtgCollision *file, uint32_t size);
uint32_t VtgCollision__GetNameCount(const VtgCollision *file);
const char *VtgCollision__GetName(const VtgCollision *file, uint32_t i);
int VtgCollision__FindName(const VtgCollision *file, const char *name);
int VtgCollision__FindGroup(const VtgCollision *file, const char *name);
uint32_t VtgCollision__GetGroupCount(const VtgCollision *file);
const char *VtgCollision__GetGroupName(const VtgCollision *file, uint32_t i);
uint32_t VtgCollision__GetCollidable(const VtgCollision *file, uint32_t i);                // 0xFFFF out of range
uint32_t VtgCollision__SetCollidable(const VtgCollision *file, uint32_t i, uint16_t value);  // the old value
int VtgCollision__IsTwoSided(const VtgCollision *file);
int VtgCollision__SetTwoSided(VtgCollision *file, int on);                                  // whether it was
