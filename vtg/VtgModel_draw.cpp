// Model drawing: per node and mesh part, the matrix lists of each group and the
// BASE + CALL chains of material states and compiled strip lists, filed into
// the packet's state blocks; crossing strips can take the clipping path.
#include <cstdio>
#include <cstring>

#include "vtg/VtgCamera.h"
#include "vtg/VtgClip.h"
#include "vtg/VtgCurve.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// State shared by the helpers during one VtgModel__Draw call. nodeWorld and nodeClip hold for one
// scene node, meshRef and the morph arrays for one mesh reference, matrixList for one group, and
// boneWorld and boneClip for one single-bone group. Each must be set before the groups that read
// it are drawn.
struct DrawContext {
    VtgMatrix nodeWorld;
    VtgMatrix nodeClip;
    VtgMatrix boneWorld;
    VtgMatrix boneClip;
    guest::GuestAddr matrixList = 0;
    const VtgMatrix* base = nullptr;
    const VtgMatrix* nodes = nullptr;
    uint32_t nodeCount = 0;
    VtgPacket* packet = nullptr;
    const VtgCamera* camera = nullptr;
    const VtgChunk* root = nullptr;
    const uint8_t* meshRef = nullptr;
    // Result of the last enclosing box test: 0 is outside, 1 needs no further tests, 2 means the
    // parts below must be tested themselves. It stays 2 when the caller passes its own node
    // matrices.
    uint32_t cull = 2;
    const VtgNodeAttributes* attributes = nullptr;
    const VtgMorphControl* control = nullptr;
    uint32_t morphTarget[kVtgMaxMorphWeights];
    float morphWeight[kVtgMaxMorphWeights];
    uint32_t morphCount = 0;
    bool drawFlag = false;
};

// Target t writes morph weight register t + 1 and a group loads one bone
// register per bone: beyond these the words would land in other registers.
constexpr uint32_t kMaxMorphTarget = 6;
constexpr uint32_t kMaxGroupBones = 8;

// Said once per run: a model that breaks a limit does so every frame.
void LogDropped(bool& said, const char* what, uint32_t value, uint32_t limit) {
    // The flag belongs to the call site, so each limit is reported once on its own and one message
    // does not silence the other.
    if (!said) std::fprintf(stderr, "VtgModel: %s %u dropped (limit %u)\n", what, value, limit);
    said = true;
}

// The node's data record is used in place as a matrix. Null means there is no box, which TestBox
// and Depth both accept.
const VtgMatrix* Box(const VtgChunk* node) {
    return reinterpret_cast<const VtgMatrix*>(VtgChunk__GetData(node));
}

// Without a box the answer is 2, so the geometry is neither dropped nor taken as wholly inside.
uint32_t TestBox(const DrawContext& dc, const VtgMatrix* world, const VtgMatrix* box) {
    if (!box) return 2;
    VtgMatrix m;
    VtgMath__MtxMul(&m, world, box);
    return VtgCamera__TestBox(dc.camera, &m);
}

// Measures the depth of the box's centre, its fourth column, under world. With no box the point is
// the origin, so Depth(dc, dc.base, nullptr) gives the depth of the base matrix's translation.
float Depth(const DrawContext& dc, const VtgMatrix* world, const VtgMatrix* box) {
    VtgVector p = box ? box->col[3] : VtgVector{0, 0, 0, 1};
    p.w = 1.0f;
    VtgVector q;
    VtgMath__MtxApplyVec4(&q, world, &p);
    return VtgCamera__GetDepth(dc.camera, &q);
}

// The write cursor at the context's write pointer rounded up to 4.
uint32_t* Cursor(VtgContext* ctx) { return guest::FromGuest<uint32_t>((ctx->writePointer + 3) & ~3u); }

// Appends two words and returns the new position, so Call(Call(w, a), b) writes the call of a
// before the call of b.
uint32_t* Call(uint32_t* w, guest::GuestAddr a) {
    *w++ = VtgGe__BaseWord(a);
    *w++ = VtgGe__Cmd(0x0A, a);
    return w;
}

// All eight registers 0x2C to 0x33 are zeroed first, so a weight set for an earlier group cannot
// leak into this one. Target 2 then writes 0x2F, and target 6 writes 0x33, the last one cleared
// here.
uint32_t* MorphWords(uint32_t* w, const DrawContext& dc) {
    for (uint32_t i = 0; i < 8; ++i) *w++ = (0x2Cu + i) << 24;
    for (uint32_t i = 0; i < dc.morphCount; ++i) *w++ = VtgGe__CmdF(0x2D + dc.morphTarget[i], dc.morphWeight[i]);
    return w;
}

// Writes a matrix list at the write pointer: fill(w) adds the matrices.
template <class Fill>
void MatrixList(DrawContext& dc, Fill fill) {
    VtgContext* ctx = dc.packet->context.get();
    uint32_t* w = Cursor(ctx);
    // The start address is taken before fill moves w; the strips of the group call the list
    // through it.
    dc.matrixList = VtgGe__Addr(w);
    // The closing return hands control back to the segment that called the list, so one list can
    // serve many segments.
    w = VtgGe__Ret(fill(w));
    VtgContext__SetWritePointer(ctx, VtgGe__Addr(w) | guest::kUncachedBit);
}

// Finds which strip variant layer u draws with, from a signed byte map whose address is at offset
// 8 of the primitive's record. Asking for u + 1 bytes covers the entry read: layer 2 needs 3
// bytes. A negative result means the layer is not drawn.
int8_t LayerVariant(const VtgChunk* primitive, uint32_t u) {
    const uint8_t* d = VtgChunk__GetData(primitive);
    const auto* map = d ? guest::FromGuest<int8_t>(VtgRd32(d + 8), u + 1) : nullptr;
    return map ? map[u] : -1;
}

// Gives the compiled list of one variant. The entries are filled by the compile step and zeroed by
// VtgModelFile__ClearCompiled; 0 is also the answer for a variant out of range, and CompiledPairs
// skips the layer then.
guest::GuestAddr StripTable(const VtgChunk* strip, int32_t variant) {
    const uint8_t* d = VtgChunk__GetData(strip);
    if (!d || variant < 0 || uint32_t(variant) >= VtgStrip__GetVariantCount(strip)) return 0;
    const auto* table = guest::FromGuest<uint32_t>(VtgRd32(d), uint32_t(variant) + 1);
    return table ? table[variant] : 0;
}

// The per-layer pairs of one strip from its compiled lists.
uint32_t* CompiledPairs(uint32_t* w, const VtgMaterialState* m, const VtgChunk* primitive, const VtgChunk* strip) {
    const uint32_t* layers = m->layers.get();
    for (uint32_t u = 0; u < m->layerCount; ++u) {
        const int8_t v = LayerVariant(primitive, u);
        const guest::GuestAddr table = StripTable(strip, v);
        // A layer without a strip list adds nothing, not even its state list.
        if (v < 0 || !table) continue;
        // The layer's state list must run before the strip list, as the strip is drawn with
        // whatever state is then set.
        w = Call(Call(w, layers[u]), table);
    }
    return w;
}

// The same strip drawn item by item through the clipper.
uint32_t* ClippedPairs(uint32_t* w, const VtgMaterialState* m, const VtgChunk* primitive, const VtgChunk* strip,
                       const VtgMatrix* clip) {
    // Unlike CompiledPairs, this reads the strip's variant chunks, not its compiled table, and
    // writes the draw items straight into the open segment after a single call of the layer's
    // state list.
    const uint32_t* layers = m->layers.get();
    for (uint32_t u = 0; u < m->layerCount; ++u) {
        const int8_t v = LayerVariant(primitive, u);
        const VtgChunk* variant = v < 0 ? nullptr : VtgStrip__GetVariant(strip, uint32_t(v));
        if (!variant) continue;
        w = Call(w, layers[u]);
        for (uint32_t i = 0; i < VtgChunk__GetListCount(variant, 0); ++i) {
            const VtgChunk* item = VtgChunk__GetListItem(variant, 0, i);
            if (!item || VtgChunk__GetType(item) != 80 || !VtgChunk__HasData(item)) continue;
            const auto* d = reinterpret_cast<const VtgDrawItem*>(item->data.get());
            // Only the low 24 bits of the vertex type and the low 16 of the count are passed, so a
            // count word of 0x10004 draws 4 vertices. An address counts only when its flag word is
            // non-zero.
            w = VtgDraw__Prim(w, clip, d->primitive, d->vertexType & 0xFFFFFF, d->vertexCount & 0xFFFF,
                              d->hasIndices ? d->indices.addr : 0, d->hasVertices ? d->vertices.addr : 0);
        }
    }
    return w;
}

// What a group's strips are tested, clipped and sorted under.
struct Frame {
    const VtgMatrix* world;   // strip tests and depths
    // Null for multi-bone groups. DrawGroup gives those a cull of 1, so their strips never reach
    // ClippedPairs.
    const VtgMatrix* clip;    // the clipping path
    bool sortByBase;          // skinned groups sort by the base matrix's translation
};

// Emits one primitive's strips under material state m (steps of the segment
// forms: unsorted in one segment, sorted one segment per strip).
bool EmitPrimitive(DrawContext& dc, const VtgChunk* primitive, const VtgMaterialState* m, uint32_t cull,
                   const Frame& f) {
    // cull is 2 when the strips still need testing; with any other value every strip goes to its
    // compiled lists untested.
    const VtgMatrix* primBox = Box(VtgPrimitive__GetBoxNode(primitive));
    VtgSortList* list = m->segments.get();
    const VtgChunk* stripList = VtgChunk__GetChild(primitive, 1);
    const uint32_t strips = stripList ? VtgChunk__GetCount(stripList) : 0;
    bool drew = false;
    uint32_t* w = nullptr;
    for (uint32_t s = 0; s < strips; ++s) {
        const VtgChunk* strip = VtgChunk__GetChild(stripList, s);
        if (!strip) continue;
        const VtgMatrix* box = Box(VtgChunk__GetChild(strip, 1));
        uint32_t r = 1;
        if (cull == 2) {
            // A strip that shares the primitive's box record, or has none just as the primitive
            // has none, takes 2 without another test.
            r = box == primBox ? 2 : TestBox(dc, f.world, box);
            if (r == 0) continue;
        }
        // A sorted strip gets a segment of its own, keyed by its own depth. The matrix list is
        // called again in each, because sorting can separate a segment from its neighbours.
        if (m->sorted) {
            const float depth = f.sortByBase ? Depth(dc, dc.base, nullptr) : Depth(dc, f.world, box);
            w = guest::FromGuest<uint32_t>(
                VtgSortList__BeginStateSegment(list, VtgContext__SortKey(depth), 0, m->baseList));
            w = Call(w, dc.matrixList);
        } else if (!w) {
            // The matrix list once, before the first strip drawn.
            w = guest::FromGuest<uint32_t>(VtgSortList__BeginStateSegment(list, 0, 0, m->baseList));
            w = Call(w, dc.matrixList);
        }
        // Result 1 uses the compiled lists; 2 crosses the view's bounds and is clipped item by
        // item.
        w = r == 1 ? CompiledPairs(w, m, primitive, strip) : ClippedPairs(w, m, primitive, strip, f.clip);
        if (m->sorted) VtgSortList__EndStateSegment(list, VtgGe__Addr(w));
        drew = true;
    }
    // w is still null when every strip was culled; no segment was opened then, so there is none to
    // close.
    if (!m->sorted && w) VtgSortList__EndStateSegment(list, VtgGe__Addr(w));
    return drew;
}

// The index is a signed 16-bit value at offset 12 of the primitive's record: 0xFFFF reads as -1
// and means no material, and the callers skip such a primitive.
const VtgChunk* Material(const DrawContext& dc, const VtgChunk* primitive) {
    const uint8_t* d = VtgChunk__GetData(primitive);
    if (!d) return nullptr;
    int16_t index;
    std::memcpy(&index, d + 12, 2);
    return index < 0 ? nullptr : VtgChunk__GetListItem(dc.root, 0, uint32_t(index));
}

// Groups with morphing or skinning data under a morph control: strips in
// batches of 16, tested and sorted by the group's reference bits.
bool DrawGroupSoftware(DrawContext& dc, const VtgChunk* group, uint8_t flags, const VtgMatrix* partBox) {
    bool drew = false;
    // Bits 2 and 3 of the flags choose the reference. Flags of 0x0D give 13 >> 2 & 3 = 3, the
    // bone's matrix; 0 is the node's matrix, and 1 sorts by the base matrix.
    const uint32_t sel = flags >> 2 & 3;
    for (uint32_t p = 0; p < VtgChunk__GetListCount(group, 0); ++p) {
        const VtgChunk* primitive = VtgChunk__GetListItem(group, 0, p);
        const VtgChunk* material = Material(dc, primitive);
        if (!primitive || !material) continue;
        const VtgMaterialState* m = VtgMaterialState__Get(dc.packet, material, dc.attributes);
        if (!m) continue;
        VtgSortList* list = m->segments.get();
        if (!m->sorted) {
            // For unsorted materials the state segment holds only the matrix list call; the strips
            // follow in direct segments, one per batch.
            uint32_t* w = guest::FromGuest<uint32_t>(VtgSortList__BeginStateSegment(list, 0, 0, m->baseList));
            VtgSortList__EndStateSegment(list, VtgGe__Addr(Call(w, dc.matrixList)));
        }
        const uint32_t strips = VtgChunk__GetListCount(primitive, 1);
        // With 40 strips the batches start at 0, 16 and 32, the last holding 8. Null and culled
        // strips leave no gap in batch, and a batch left empty writes nothing.
        for (uint32_t first = 0; first < strips; first += 16) {
            const VtgChunk* batch[16];
            uint32_t n = 0;
            for (uint32_t s = first; s < strips && s < first + 16; ++s) {
                const VtgChunk* strip = VtgChunk__GetListItem(primitive, 1, s);
                if (!strip) continue;
                const VtgMatrix* box = Box(VtgChunk__GetChild(strip, 1));
                // With the morph curves evaluated no strip is tested, as the box records take no
                // account of the weights. Otherwise only a result of 0 matters: 1 and 2 both draw
                // from the compiled lists, for this path does not clip.
                if (dc.cull == 2 && !(dc.control->mask & 1)) {
                    uint32_t r = 1;
                    // The part's own box was already tested by DrawRigidPart, so a strip sharing
                    // it is not tested again.
                    if (sel == 0 && box != partBox) r = TestBox(dc, &dc.nodeWorld, box);
                    if (sel == 3) r = TestBox(dc, &dc.boneWorld, box);
                    if (r == 0) continue;
                }
                batch[n++] = strip;
                // A sorted strip is written right below; its place in batch then only counts
                // towards drew.
                if (!m->sorted) continue;
                // Reference 8 names no point of its own: such strips sort by their centre.
                const float depth = sel == 1   ? Depth(dc, dc.base, nullptr)
                                    : sel == 3 ? Depth(dc, &dc.boneWorld, box)
                                               : Depth(dc, &dc.nodeWorld, box);
                uint32_t* w = guest::FromGuest<uint32_t>(
                    VtgSortList__BeginStateSegment(list, VtgContext__SortKey(depth), 0, m->baseList));
                w = CompiledPairs(Call(w, dc.matrixList), m, primitive, strip);
                VtgSortList__EndStateSegment(list, VtgGe__Addr(w));
            }
            drew |= n > 0;
            if (m->sorted || n == 0) continue;
            uint32_t* w = guest::FromGuest<uint32_t>(VtgSortList__BeginDirectSegment(list, 0));
            for (uint32_t i = 0; i < n; ++i) w = CompiledPairs(w, m, primitive, batch[i]);
            VtgSortList__EndDirectSegment(list, VtgGe__Addr(w));
        }
    }
    return drew;
}

// Chooses the matrices for a group's strips: the node's, the one bone's, or the base matrix alone
// when several bones are blended.
enum class GroupKind { kRigid, kSingleBone, kMultiBone };

bool DrawGroup(DrawContext& dc, const VtgChunk* group, uint8_t flags, GroupKind kind, const VtgMatrix* partBox,
               uint32_t partResult) {
    // The frame points into dc, so the caller must have filled boneWorld and boneClip before a
    // single-bone group comes here.
    const Frame f = kind == GroupKind::kRigid        ? Frame{&dc.nodeWorld, &dc.nodeClip, false}
                    : kind == GroupKind::kSingleBone ? Frame{&dc.boneWorld, &dc.boneClip, false}
                                                     : Frame{dc.base, nullptr, true};
    if ((flags & 3) && dc.control) return DrawGroupSoftware(dc, group, flags, partBox);
    bool drew = false;
    const VtgChunk* primitives = VtgChunk__GetChild(group, 0);
    const uint32_t count = primitives ? VtgChunk__GetCount(primitives) : 0;
    for (uint32_t p = 0; p < count; ++p) {
        const VtgChunk* primitive = VtgChunk__GetChild(primitives, p);
        const VtgChunk* material = Material(dc, primitive);
        if (!primitive || !material) continue;
        uint32_t cull = 1;
        if (kind == GroupKind::kRigid && dc.cull == 2) {
            const VtgMatrix* box = Box(VtgPrimitive__GetBoxNode(primitive));
            // A primitive sharing the part's box takes over the part's result and saves a test.
            const uint32_t r = box == partBox ? partResult : TestBox(dc, &dc.nodeWorld, box);
            if (r == 0) continue;
            // Without the context's draw flag a primitive that was not rejected is drawn whole,
            // with no strip tests and no clipping.
            cull = dc.drawFlag ? r : 1;
        } else if (kind == GroupKind::kSingleBone) {
            // Bone groups have no test per primitive, so the part's cull state goes straight to
            // the strips, which are tested under the bone's matrix.
            cull = dc.drawFlag ? dc.cull : 1;
        }
        const VtgMaterialState* m = VtgMaterialState__Get(dc.packet, material, dc.attributes);
        if (m) drew |= EmitPrimitive(dc, primitive, m, cull, f);
    }
    return drew;
}

bool DrawRigidPart(DrawContext& dc, const VtgChunk* part) {
    const VtgMatrix* partBox = Box(VtgChunk__GetChild(part, 0));
    // Stays 1 when the whole model was already found inside, which spares every box test below.
    uint32_t result = 1;
    if (dc.cull == 2) {
        result = TestBox(dc, &dc.nodeWorld, partBox);
        if (result == 0) return false;
    }
    bool drew = false;
    const VtgChunk* groups = VtgChunk__GetChild(part, 1);
    const uint32_t count = groups ? VtgChunk__GetCount(groups) : 0;
    for (uint32_t g = 0; g < count; ++g) {
        const VtgChunk* group = VtgChunk__GetChild(groups, g);
        const uint8_t* gd = VtgChunk__GetData(group);
        const uint8_t flags = gd ? gd[0] : 0;
        // Each group gets its own list, since bit 1 of its flags decides whether the morph weights
        // are loaded after the node's matrix.
        MatrixList(dc, [&](uint32_t* w) {
            w = VtgGe__LoadMatrix(w, 2, &dc.nodeWorld);
            return (flags & 2) ? MorphWords(w, dc) : w;
        });
        drew |= DrawGroup(dc, group, flags, GroupKind::kRigid, partBox, result);
    }
    return drew;
}

// Node numbers come from the file's bone tables, so one past the node count gives the identity
// instead of a read beyond the array.
const VtgMatrix* NodeMatrix(const DrawContext& dc, uint32_t node) {
    return node < dc.nodeCount ? &dc.nodes[node] : VtgMath__GetIdentityMatrix();
}

bool DrawSkinnedPart(DrawContext& dc, const VtgChunk* part) {
    const uint8_t* pd = VtgChunk__GetData(part);
    const auto* boneToNode = guest::FromGuest<uint16_t>(VtgRd32(dc.meshRef));
    const VtgChunk* groupList = VtgChunk__GetChild(part, 0);
    const uint32_t groups = groupList ? VtgChunk__GetCount(groupList) : 0;
    if (dc.cull == 2) {
        // The bone boxes sit in list child 1, one per bone of the part.
        const uint32_t bones = VtgChunk__GetListCount(part, 1);
        const VtgChunk* first = VtgChunk__GetListItem(part, 1, 0);
        // 256 is the size of the array below. A part with more bones is not tested as a whole and
        // goes on to be drawn.
        if (boneToNode && first && bones <= 256) {
            VtgMatrix boxes[256];
            for (uint32_t b = 0; b < bones; ++b) {
                const VtgMatrix* box = Box(first + b);
                boxes[b] = box ? *box : *VtgMath__GetIdentityMatrix();
            }
            // Only a result of 0 drops the part; dc.cull itself stays as it was for the groups
            // below.
            if (VtgCamera__TestBoneBoxes(dc.camera, boneToNode, bones, boxes, dc.base, dc.nodes, dc.nodeCount) == 0)
                return false;
        }
    }
    bool drew = false;
    for (uint32_t g = 0; g < groups; ++g) {
        const VtgChunk* group = VtgChunk__GetChild(groupList, g);
        const uint8_t* gd = VtgChunk__GetData(group);
        if (!gd) continue;
        // At least one entry is asked for even when the bone count is 0, because a single-bone
        // group reads entry 0 whatever its count.
        const auto* boneIndex = guest::FromGuest<uint16_t>(VtgRd32(gd), gd[4] ? gd[4] : 1);
        const uint8_t flags = gd[5];
        // Maps a group's bone slot to a scene node in two steps: slot to the part's bone, then
        // bone to node. If slot 1 holds bone 9 and boneToNode[9] is 14, the node is 14. A null
        // table leaves its number unchanged.
        auto boneNode = [&](uint32_t j) -> uint32_t {
            const uint32_t bone = boneIndex ? boneIndex[j] : j;
            return boneToNode ? boneToNode[bone] : bone;
        };
        if (flags & 8) {
            // A single bone needs no bone registers: its node's matrix is folded into the world
            // matrix, and no inverse bind matrix is applied.
            VtgMath__MtxMul(&dc.boneWorld, dc.base, NodeMatrix(dc, boneNode(0)));
            VtgMath__MtxMul(&dc.boneClip, &dc.camera->projView, &dc.boneWorld);
            MatrixList(dc, [&](uint32_t* w) {
                w = VtgGe__LoadMatrix(w, 2, &dc.boneWorld);
                return (flags & 2) ? MorphWords(w, dc) : w;
            });
            drew |= DrawGroup(dc, group, flags, GroupKind::kSingleBone, nullptr, 2);
            continue;
        }
        if (gd[4] > kMaxGroupBones) {
            static bool said;
            LogDropped(said, "bone group of", gd[4], kMaxGroupBones);
            continue;
        }
        // Indexed by the part's bone number, not by the group's slot or the scene node.
        const auto* inverseBind = guest::FromGuest<VtgMatrix>(pd ? VtgRd32(pd) : 0);
        MatrixList(dc, [&](uint32_t* w) {
            // The bone matrices leave out the base matrix, which is loaded once after them as the
            // world matrix. Each slot starts 12 further on, so slot 3 begins at 36 and slot 7, the
            // last allowed, at 84.
            for (uint32_t j = 0; j < gd[4]; ++j) {
                const uint32_t bone = boneIndex ? boneIndex[j] : j;
                VtgMatrix m;
                VtgMath__MtxMul(&m, NodeMatrix(dc, boneNode(j)),
                                inverseBind ? &inverseBind[bone] : VtgMath__GetIdentityMatrix());
                *w++ = VtgGe__Cmd(0x2A, 12 * j);
                w = VtgGe__LoadBoneData(w, &m);
            }
            w = VtgGe__LoadMatrix(w, 2, dc.base);
            return (flags & 2) ? MorphWords(w, dc) : w;
        });
        drew |= DrawGroup(dc, group, flags, GroupKind::kMultiBone, nullptr, 1);
    }
    return drew;
}

void MorphWeights(DrawContext& dc, const VtgChunk* meshRef) {
    // Cleared for each mesh reference, so that weights of the previous one are not reused.
    dc.morphCount = 0;
    const uint32_t targets = VtgMeshRef__GetTargetCount(meshRef);
    for (uint32_t t = 0; t < targets && dc.morphCount < kVtgMaxMorphWeights; ++t) {
        const VtgChunk* target = VtgChunk__GetListItem(meshRef, 0, t);
        const uint8_t* d = VtgChunk__GetData(target);
        float weight = 0.0f;
        if (d) std::memcpy(&weight, d, 4);
        // The weight stored in the target's record holds unless the control asks for the curves
        // and this target has curve data; the value at times[0] then replaces it.
        if (dc.control && (dc.control->mask & 1) && VtgChunk__HasData(VtgChunk__GetChild(target, 0)))
            weight = VtgParam__EvalScalar(target, dc.control->times[0]);
        // MorphWords zeroes every register anyway, so zero weights need no entry. The arrays are
        // packed, and morphTarget keeps the target's real number.
        if (weight == 0.0f) continue;
        if (t > kMaxMorphTarget) {
            static bool said;
            LogDropped(said, "morph target", t, kMaxMorphTarget);
            continue;
        }
        dc.morphTarget[dc.morphCount] = t, dc.morphWeight[dc.morphCount++] = weight;
    }
}

}  // namespace

uint32_t VtgModel__Draw(VtgPacket* packet, const VtgModelFile* model, const VtgMatrix* nodes, const VtgMatrix* base,
                        const VtgMorphControl* control) {
    DrawContext dc;
    dc.packet = packet;
    dc.camera = VtgPacket__GetCamera(packet);
    dc.root = &model->root;
    dc.base = base;
    dc.control = control;
    dc.drawFlag = packet->context->drawFlag != 0;
    dc.nodeCount = VtgModel__GetNodeCount(dc.root);
    // This must come before the box test below, which uses the camera.
    if (!dc.camera) return kVtgDrawNothing;
    if (!nodes) {
        dc.cull = TestBox(dc, base, Box(VtgChunk__GetChild(dc.root, 4)));
        if (dc.cull == 0) return kVtgDrawNothing;
        // Asking for node 0 checks the whole table, so nodes[i] can be read for every node of the
        // model.
        nodes = VtgModelFile__GetRestWorldMatrix(model, 0);
        if (!nodes) return kVtgDrawNothing;
    }
    dc.nodes = nodes;
    bool drew = false;
    const VtgChunk* nodeList = VtgChunk__GetChild(dc.root, 3);
    for (uint32_t i = 0; i < dc.nodeCount; ++i) {
        const VtgChunk* node = VtgChunk__GetChild(nodeList, i);
        if (!node) continue;
        // Most nodes of a figure are bones without meshes: those end here,
        // and the matrices are made only for a mesh drawn.
        const VtgChunk* refs = VtgChunk__GetChild(node, 1);
        const uint32_t refCount = refs ? VtgChunk__GetCount(refs) : 0;
        if (refCount == 0) continue;
        dc.attributes = reinterpret_cast<const VtgNodeAttributes*>(VtgChunk__GetData(VtgChunk__GetChild(node, 0)));
        // A node without an attribute record counts as visible.
        if (dc.attributes && !dc.attributes->visible) continue;
        bool placed = false;
        for (uint32_t r = 0; r < refCount; ++r) {
            const VtgChunk* ref = VtgChunk__GetChild(refs, r);
            dc.meshRef = VtgChunk__GetData(ref);
            if (!dc.meshRef || dc.meshRef[8] == 0) continue;
            // Must run before the parts are drawn, as their matrix lists copy the weights.
            MorphWeights(dc, ref);
            int16_t meshIndex;
            std::memcpy(&meshIndex, dc.meshRef + 4, 2);
            const VtgChunk* mesh = meshIndex < 0 ? nullptr : VtgModel__GetMesh(dc.root, uint32_t(meshIndex));
            if (!mesh) continue;
            // The node's matrices are made once, for its first reference with a mesh, and shared
            // by the rest.
            if (!placed) {
                // World is base times node, and clip is projection-view times world, so the second
                // product needs the first.
                VtgMath__MtxMul(&dc.nodeWorld, base, &nodes[i]);
                VtgMath__MtxMul(&dc.nodeClip, &dc.camera->projView, &dc.nodeWorld);
                placed = true;
            }
            if (VtgMesh__HasRigidPart(mesh)) drew |= DrawRigidPart(dc, VtgMesh__GetRigidPart(mesh));
            if (VtgMesh__HasSkinnedPart(mesh)) drew |= DrawSkinnedPart(dc, VtgMesh__GetSkinnedPart(mesh));
        }
    }
    return drew ? 0 : kVtgDrawNothing;
}
