// The render queue: sort lists of GE command segments, draw packets and their
// cached state blocks. Everything lives in frame memory for one frame; at the
// end of the frame the lists are sorted and their segments chained with jumps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgContext.h"

struct VtgLightSet;
struct VtgFog;
struct VtgCamera;

// Every node starts with its key and next pointer. A non-zero third word makes
// a direct segment node (start, end); otherwise the fourth word is the node's
// kind (below) and up to four argument words follow.
struct VtgSortNode {
    uint32_t key;
    Ptr32<VtgSortNode> next;
    guest::GuestAddr start;  // 0 for a callback node
    uint32_t kindOrEnd;      // direct segment: end address
    uint32_t args[4];        // callback nodes of 32 bytes only
};
static_assert(sizeof(VtgSortNode) == 32);

enum VtgNodeKind : uint32_t {
    kVtgNodeTerminator = 1,
    kVtgNodeSubList,       // args: sub-list
    kVtgNodeSegment,       // args: slot, start, end
    kVtgNodeStateSegment,  // args: slot, state list, start, end
    kVtgNodeStateChange,   // args: slot, state list
    kVtgNodeStateReset,    // args: slot
    kVtgNodeCallback,      // args: function handle, a, b
    kVtgNodeMessage,       // args: text
    kVtgNodeStatePass,     // args: packet
};

// The user callback of kVtgNodeCallback; a positive result ends the walk.
using VtgSortCallbackFn = int32_t (*)(uint32_t a, uint32_t b);

// 48 bytes. sort mode 0 keeps insertion order, 1 and 2 sort; direction 1 is
// ascending, 2 descending.
struct VtgSortList {
    uint32_t sentinelKey;
    Ptr32<VtgSortNode> first;
    uint32_t sentinelZero;
    Ptr32<VtgSortNode> tail;   // the list itself when empty
    Ptr32<VtgContext> context;
    uint32_t sortMode;
    uint32_t direction;
    uint32_t extra;
    Ptr32<VtgSortNode> open;   // the segment node the next End completes
    uint32_t nodeCount;
    uint32_t segmentBytes;
    uint32_t reserved;
};
static_assert(sizeof(VtgSortList) == 48);

struct VtgStateBlock;

// A description of render state; caller's memory.
struct VtgStateDesc {
    float orderKey;
    const uint32_t* slotIds;   // indices into the context's texture table
    uint32_t count;
    uint32_t sortMode;
    uint32_t direction;
    uint32_t extra;
};

// 64 bytes of frame memory.
struct VtgStateBlock {
    uint32_t hash;
    Ptr32<VtgStateBlock> next, prev;   // bucket ring
    Ptr32<VtgSortList> segments;
    uint32_t slotWork;                 // one 16-byte unit per slot id, reserved
    Ptr32<uint32_t> used;              // per slot id: its texture was emitted
    Ptr32<VtgPacket> packet;
    Ptr32<VtgStateBlock> residentNext;
    float orderKey;
    Ptr32<uint32_t> slotIds;
    uint32_t count;
    uint32_t sortMode;
    uint32_t direction;
    uint32_t extra;
    uint32_t pad[2];
};
static_assert(sizeof(VtgStateBlock) == 64);

// One per state block of a packet (third word 0 for a cache reset).
struct VtgBlockNode {
    uint32_t key;
    Ptr32<VtgBlockNode> next;
    Ptr32<VtgStateBlock> block;
    uint32_t pad;
};
static_assert(sizeof(VtgBlockNode) == 16);

struct VtgUserPair {
    uint32_t word[2];
};

// 4160 bytes of frame memory.
struct VtgPacket {
    uint32_t blockSentinelKey;
    Ptr32<VtgBlockNode> firstBlock;
    uint32_t blockSentinelZero;
    Ptr32<VtgBlockNode> blockTail;
    uint32_t blockCount;
    Ptr32<VtgStateBlock> blockBuckets[256];
    uint32_t materialBuckets[256];   // heads of the material-state rings of model drawing
    Ptr32<VtgContext> context;
    Ptr32<VtgSortList> segments;     // segment list of the current state block
    Ptr32<VtgSortList> ownList;
    Ptr32<VtgSortList> childList;
    Ptr32<VtgStateBlock> defaultBlock;
    Ptr32<VtgStateBlock> currentBlock;
    Ptr32<VtgLightSet> lights;
    Ptr32<VtgFog> fog;
    Ptr32<VtgCamera> camera;
    VtgUserPair user[256];
};
static_assert(sizeof(VtgPacket) <= 4160 && offsetof(VtgPacket, context) == 2068);
constexpr uint32_t kVtgPacketUnits = 260;

// Sort lists. Keys are sort keys (VtgContext__SortKey for floats). Begin
// returns the segment's start; its End must follow before the next Begin.
VtgSortList* VtgSortList__Create(VtgContext* ctx, uint32_t sortMode, uint32_t direction, uint32_t extra);
void VtgSortList__Init(VtgSortList* list, VtgContext* ctx, uint32_t sortMode, uint32_t direction, uint32_t extra);
void VtgSortList__Clear(VtgSortList* list);
guest::GuestAddr VtgSortList__BeginSegment(VtgSortList* list, uint32_t key, uint32_t slot);
void VtgSortList__EndSegment(VtgSortList* list, guest::GuestAddr end);
guest::GuestAddr VtgSortList__BeginSegmentInline(VtgSortList* list, uint32_t key, uint32_t slot);
void VtgSortList__EndSegmentInline(VtgSortList* list, guest::GuestAddr end);
guest::GuestAddr VtgSortList__BeginStateSegment(VtgSortList* list, uint32_t key, uint32_t slot,
                                                guest::GuestAddr stateList);
void VtgSortList__EndStateSegment(VtgSortList* list, guest::GuestAddr end);
guest::GuestAddr VtgSortList__BeginStateSegmentAligned(VtgSortList* list, uint32_t key, uint32_t slot,
                                                       guest::GuestAddr stateList);
void VtgSortList__EndStateSegmentAligned(VtgSortList* list, guest::GuestAddr end);
guest::GuestAddr VtgSortList__BeginDirectSegment(VtgSortList* list, uint32_t key);
void VtgSortList__EndDirectSegment(VtgSortList* list, guest::GuestAddr end);
guest::GuestAddr VtgSortList__BeginDirectSegmentAligned(VtgSortList* list, uint32_t key);
void VtgSortList__EndDirectSegmentAligned(VtgSortList* list, guest::GuestAddr end);
void VtgSortList__AddSubList(VtgSortList* list, uint32_t key, VtgSortList* sub);
void VtgSortList__AddStateChange(VtgSortList* list, uint32_t key, uint32_t slot, guest::GuestAddr stateList);
void VtgSortList__AddStateSegment(VtgSortList* list, uint32_t key, uint32_t slot, guest::GuestAddr stateList,
                                  guest::GuestAddr start, guest::GuestAddr end);
void VtgSortList__AddSegment(VtgSortList* list, uint32_t key, uint32_t slot, guest::GuestAddr start,
                             guest::GuestAddr end);
void VtgSortList__AddStateReset(VtgSortList* list, uint32_t key, uint32_t slot);
void VtgSortList__AddCallback(VtgSortList* list, uint32_t key, VtgSortCallbackFn fn, uint32_t a, uint32_t b);
// The callback node that runs VtgPacket__StatePass for the packet.
void VtgSortList__AddStatePass(VtgSortList* list, uint32_t key, VtgPacket* packet);
// Returns the new node count.
uint32_t VtgSortList__AddMessage(VtgSortList* list, uint32_t key, const char* text);
void VtgSortList__AppendList(VtgSortList* list, VtgSortList* other);
void VtgSortList__Emit(VtgContext* ctx, VtgSortList* list);
// The sorts take the first node of a chain ending in 0 and return the new first.
// Both are stable; mode 1 and 2 both use SortNodes.
VtgSortNode* VtgSortList__SortNodes(VtgSortNode* first, uint32_t direction, uint32_t extra, uint32_t count);
VtgSortNode* VtgSortList__ShakerSort(VtgSortNode* first, uint32_t direction, uint32_t count);
VtgSortNode* VtgSortList__RadixSort(VtgSortNode* first, uint32_t direction);
// Writes BASE + JUMP to `target` into the context's patch slot.
void VtgSortList__PatchJump(VtgContext* ctx, guest::GuestAddr target);

// Packets.
void VtgPacket__Init(VtgPacket* packet, VtgContext* ctx);
void VtgPacket__SetState(VtgPacket* packet, VtgStateBlock* block);
VtgStateBlock* VtgPacket__GetDefaultState(VtgPacket* packet);
void VtgPacket__SetLights(VtgPacket* packet, VtgLightSet* lights);
void VtgPacket__SetFog(VtgPacket* packet, VtgFog* fog);
void VtgPacket__SetCamera(VtgPacket* packet, VtgCamera* camera);
VtgFog* VtgPacket__GetFog(VtgPacket* packet);
VtgCamera* VtgPacket__GetCamera(VtgPacket* packet);
guest::GuestAddr VtgPacket__BeginSortedSegment(VtgPacket* packet, float depth);
guest::GuestAddr VtgPacket__BeginSortedSegmentKey(VtgPacket* packet, uint32_t key);
void VtgPacket__EndSortedSegment(VtgPacket* packet, guest::GuestAddr end);
guest::GuestAddr VtgPacket__BeginSortedSegmentInline(VtgPacket* packet, float depth);
guest::GuestAddr VtgPacket__BeginSortedSegmentInlineKey(VtgPacket* packet, uint32_t key);
void VtgPacket__EndSortedSegmentInline(VtgPacket* packet, guest::GuestAddr end);
guest::GuestAddr VtgPacket__BeginPreSegmentAligned(VtgPacket* packet);
void VtgPacket__EndPreSegmentAligned(VtgPacket* packet, guest::GuestAddr end);
guest::GuestAddr VtgPacket__BeginPreSegment(VtgPacket* packet);
void VtgPacket__EndPreSegment(VtgPacket* packet, guest::GuestAddr end);
guest::GuestAddr VtgPacket__BeginPostSegment(VtgPacket* packet);
void VtgPacket__EndPostSegment(VtgPacket* packet, guest::GuestAddr end);
guest::GuestAddr VtgPacket__BeginPostSegmentInline(VtgPacket* packet);
void VtgPacket__EndPostSegmentInline(VtgPacket* packet, guest::GuestAddr end);
VtgStateBlock* VtgPacket__GetStateBlock(VtgPacket* packet, const VtgStateDesc* desc);
// From a material chunk; the draw override (node attributes, or null) adds its
// order-key offset at byte 32.
VtgStateBlock* VtgPacket__BuildStateDesc(VtgPacket* packet, const VtgChunk* material, const void* override);
VtgPacket* VtgPacket__CreateChild(VtgPacket* packet, float key);
void VtgPacket__AddCacheReset(VtgPacket* packet, float key);
void VtgPacket__SetUserWord(VtgPacket* packet, uint32_t index, uint32_t word, uint32_t value);
uint32_t VtgPacket__GetUserWord(VtgPacket* packet, uint32_t index, uint32_t word);
// Runs when the packet's own list reaches key 1: groups, residency, emission.
int32_t VtgPacket__StatePass(VtgContext* ctx, VtgPacket* packet);

// State blocks.
void VtgStateBlock__Init(VtgStateBlock* block, VtgPacket* packet, const VtgStateDesc* desc, uint32_t hash);
// 0, or 15 when its textures cannot be made resident.
uint32_t VtgStateBlock__MakeResident(VtgContext* ctx, VtgStateBlock* block);
void VtgStateBlock__EmitGroup(VtgContext* ctx, VtgStateBlock* leader);
// Texture and CLUT commands of the block's slot i; marks the slot used.
uint32_t* VtgStateBlock__EmitTexture(uint32_t* w, VtgStateBlock* block, uint32_t slot);
