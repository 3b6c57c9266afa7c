// The model root's lists (materials, meshes, scene nodes, command buffer) and
// the compile step that turns a primitive's strips into command lists.
#include "vtg/VtgModel.h"

#include <cstring>

namespace {

constexpr uint32_t kVtype = 0x12000000, kBase = 0x10000000, kIaddr = 0x02000000, kVaddr = 0x01000000;
constexpr uint32_t kPrim = 0x04000000, kRet = 0x0B000000;

const VtgDrawItem *Item(const VtgChunk *node)
{
    if (!node || VtgChunk__GetType(node) != 80 || !VtgChunk__HasData(node)) return nullptr;
    return reinterpret_cast<const VtgDrawItem *>(node->data.get());
}

// Only bits 24-27 of a BASE matter; the rest of the word follows the address.
uint32_t BaseWord(guest::GuestAddr a) { return kBase | (a & 0x0FFFFFFF) >> 8; }
uint32_t Window(guest::GuestAddr a) { return (a & 0x0FFFFFFF) >> 24; }

// The command list of one strip variant: written from w when w is not null;
// returns the word count either way. Every address word goes out under the
// BASE of its own 16 MB window: an item's indices may lie in another window
// than its vertices (a file loaded across a window's edge).
uint32_t VariantList(const VtgChunk *variant, uint32_t *w)
{
    uint32_t n = 0;
    auto put = [&](uint32_t word) {
        if (w) w[n] = word;
        ++n;
    };
    const uint32_t items = VtgChunk__GetListCount(variant, 0);
    const VtgDrawItem *first = nullptr;
    for (uint32_t i = 0; i < items && !first; i++) first = Item(VtgChunk__GetListItem(variant, 0, i));
    if (first) {
        uint32_t lastType = first->vertexType & 0xFFFFFF;
        uint32_t window = Window(first->vertices.addr);
        put(kVtype | lastType);
        put(BaseWord(first->vertices.addr));
        for (uint32_t i = 0; i < items; i++) {
            const VtgDrawItem *item = Item(VtgChunk__GetListItem(variant, 0, i));
            if (!item) continue;
            if ((item->vertexType & 0xFFFFFF) != lastType) {
                lastType = item->vertexType & 0xFFFFFF;
                put(kVtype | lastType);
            }
            if (item->hasIndices) {
                if (Window(item->indices.addr) != window) {
                    window = Window(item->indices.addr);
                    put(BaseWord(item->indices.addr));
                }
                put(kIaddr | (item->indices.addr & 0xFFFFFF));
            }
            if (Window(item->vertices.addr) != window) {
                window = Window(item->vertices.addr);
                put(BaseWord(item->vertices.addr));
            }
            put(kVaddr | (item->hasVertices ? item->vertices.addr & 0xFFFFFF : 0));
            put(kPrim | uint32_t(item->primitive & 7) << 16 | (item->vertexCount & 0xFFFF));
        }
    }
    put(kRet);
    return n;
}

}  // namespace

const char *VtgModel__GetMaterialName(const VtgChunk *root, uint32_t i)
{
    const VtgChunk *m = VtgChunk__GetListItem(root, 0, i);
    return m ? m->name.get() : nullptr;
}

int VtgModel__FindMaterialIndex(const VtgChunk *root, const char *name)
{
    return VtgChunk__FindChild(VtgChunk__GetChild(root, 0), name);
}

VtgChunk *VtgModel__FindMaterial(const VtgChunk *root, const char *name)
{
    return VtgChunk__GetListItem(root, 0, uint32_t(VtgModel__FindMaterialIndex(root, name)));
}

int VtgModel__HasMaterial(const VtgChunk *root, const char *name) { return VtgModel__FindMaterialIndex(root, name) >= 0; }

VtgChunk *VtgModel__GetMesh(const VtgChunk *root, uint32_t i) { return VtgChunk__GetListItem(root, 2, i); }

int VtgModel__FindMeshIndex(const VtgChunk *root, const char *name)
{
    return VtgChunk__FindChild(VtgChunk__GetChild(root, 2), name);
}

VtgChunk *VtgModel__FindMesh(const VtgChunk *root, const char *name)
{
    return VtgModel__GetMesh(root, uint32_t(VtgModel__FindMeshIndex(root, name)));
}

int VtgModel__HasMesh(const VtgChunk *root, const char *name) { return VtgModel__FindMeshIndex(root, name) >= 0; }

uint32_t VtgModel__GetNodeCount(const VtgChunk *root) { return VtgChunk__GetListCount(root, 3); }

VtgChunk *VtgModel__GetNode(const VtgChunk *root, uint32_t i) { return VtgChunk__GetListItem(root, 3, i); }

VtgChunk *VtgModel__GetCommandBuffer(const VtgChunk *root) { return VtgChunk__GetChild(root, 7); }

uint32_t *VtgModel__CompileStrips(VtgChunk *primitive, uint32_t *address, const uint32_t *end)
{
    uint32_t *w = address;
    uint32_t strips = VtgChunk__GetListCount(primitive, 1);
    for (uint32_t s = 0; s < strips; s++) {
        VtgChunk *strip = VtgChunk__GetListItem(primitive, 1, s);
        if (!strip || VtgChunk__GetType(strip) != 85 || !VtgChunk__HasData(strip)) continue;
        uint32_t variants = VtgStrip__GetVariantCount(strip);
        uint32_t *table = guest::FromGuest<uint32_t>(VtgRd32(strip->data.get()), variants);
        if (!table) continue;
        for (uint32_t k = 0; k < variants; k++) {
            const VtgChunk *variant = VtgStrip__GetVariant(strip, k);
            // Room for the worst case of one window (VTYPE + BASE, five words
            // per item, RET), so whether a file loads does not hang on where it
            // lands; and for the words themselves when its items cross windows.
            const uint64_t room = uint64_t(end - w);
            if (room < 3 + uint64_t(VtgChunk__GetListCount(variant, 0)) * 5 || room < VariantList(variant, nullptr))
                return nullptr;
            table[k] = guest::ToGuest(w);
            w += VariantList(variant, w);
        }
    }
    return w;
}

uint32_t VtgModel__SwapBlendPreset(const VtgChunk *root, uint32_t from, uint32_t to)
{
    if (!root) return 0;
    uint32_t swapped = 0;
    const uint32_t materials = VtgChunk__GetListCount(root, 0);
    for (uint32_t i = 0; i < materials; i++) {
        VtgChunk *material = VtgChunk__GetListItem(root, 0, i);
        bool changed = false;
        const uint32_t layers = VtgMaterial__GetLayerCount(material);
        for (uint32_t j = 0; j < layers; j++) {
            uint8_t *l = VtgChunk__GetData(VtgMaterial__GetLayer(material, j));
            if (!l) continue;
            uint32_t preset;
            std::memcpy(&preset, l + kVtgLayerBlendPreset, 4);
            if (preset != from) continue;
            std::memcpy(l + kVtgLayerBlendPreset, &to, 4);
            changed = true;
            swapped++;
        }
        if (changed) VtgMaterial__MarkChanged(material);
    }
    return swapped;
}
