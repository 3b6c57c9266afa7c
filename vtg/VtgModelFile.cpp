// Model files: the tag check, relocation with its checks of what the library
// later reads, the compile step, texture binding, node matrices and the
// header's name tables.
#include "vtg/VtgModel.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

VtgChunk *Root(const VtgModelFile *file) { return const_cast<VtgChunk *>(&file->root); }

VtgCommandBuffer *CommandBuffer(const VtgModelFile *file)
{
    void *data = VtgChunk__GetData(VtgModel__GetCommandBuffer(Root(file)));
    if (reinterpret_cast<uintptr_t>(data) & 3) return nullptr;
    return static_cast<VtgCommandBuffer *>(data);
}

// The command words, or null when they are not wholly in guest memory. Checked
// at every use: records of a damaged file may overlap, so a write through one
// (texture binding, compiling) can change another after relocation.
uint32_t *CommandWords(const VtgCommandBuffer *cb)
{
    if (!cb || !cb->words || cb->size > 0x3FFFFFFFu) return nullptr;
    return static_cast<uint32_t *>(guest::FromGuestRaw(cb->words.addr, cb->size * 4));
}

// Every primitive that the compile step visits: for each mesh, the entries of
// list child 0 of its skinned part and of list child 1 of its rigid part, and
// in each entry the nodes of its list child 0.
template <class Fn>
bool ForEachPrimitive(const VtgModelFile *file, Fn &&fn)
{
    const VtgChunk *root = Root(file);
    uint32_t meshes = VtgChunk__GetListCount(root, 2);
    for (uint32_t m = 0; m < meshes; m++) {
        const VtgChunk *mesh = VtgModel__GetMesh(root, m);
        const VtgChunk *parts[2] = {VtgMesh__HasSkinnedPart(mesh) ? VtgMesh__GetSkinnedPart(mesh) : nullptr,
                                    VtgMesh__HasRigidPart(mesh) ? VtgMesh__GetRigidPart(mesh) : nullptr};
        for (uint32_t p = 0; p < 2; p++) {
            uint32_t entries = VtgChunk__GetListCount(parts[p], p);
            for (uint32_t e = 0; e < entries; e++) {
                const VtgChunk *entry = VtgChunk__GetListItem(parts[p], p, e);
                uint32_t nodes = VtgChunk__GetListCount(entry, 0);
                for (uint32_t n = 0; n < nodes; n++)
                    if (!fn(VtgChunk__GetListItem(entry, 0, n))) return false;
            }
        }
    }
    return true;
}

// The strips of a primitive that carry a variant table.
template <class Fn>
bool ForEachStrip(const VtgChunk *primitive, Fn &&fn)
{
    uint32_t strips = VtgChunk__GetListCount(primitive, 1);
    for (uint32_t s = 0; s < strips; s++) {
        VtgChunk *strip = VtgChunk__GetListItem(primitive, 1, s);
        if (strip && VtgChunk__GetType(strip) == 85 && VtgChunk__HasData(strip))
            if (!fn(strip)) return false;
    }
    return true;
}

bool Aligned(guest::GuestAddr a, uint32_t n) { return (a & (n - 1)) == 0; }

bool NamesHeld(const VtgImage &image, const Ptr32<const char> *names, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        if (names[i] && !image.HoldsName(names[i].addr)) return false;
    return true;
}

// The words of the image that the library reads as the model's structure.
// Loading writes into the file (the compile step its command words and strip
// tables, texture binding and material modes their layer and material
// fields); a write that lands on the structure would change it after it was
// checked, so such files are refused.
class Footprint {
public:
    explicit Footprint(const VtgImage &image) : image_(image), marks_((image.size + 3) / 4) {}

    void Tree(const VtgChunk *node, uint32_t depth)
    {
        guest::GuestAddr at = guest::ToGuest(node);
        if (!node || depth > kVtgMaxChunkDepth || !image_.Holds(at, sizeof(VtgChunk)) || (marks_[Word(at)] & kVisited))
            return;
        marks_[Word(at)] |= kVisited;
        Mark(at, sizeof(VtgChunk), kStructure);
        uint32_t type = VtgChunk__GetType(node);
        if (node->data) {
            uint32_t size = type < kVtgChunkTypeCount ? VtgChunk__GetTypeInfo(type).recordSize : 0;
            Mark(node->data.addr, size ? size : 4, kRecord);
        }
        if (node->name) Name(node->name.addr);
        for (uint32_t i = 0; i < VtgChunk__GetCount(node); i++) Tree(VtgChunk__GetChild(node, i), depth + 1);
    }
    void Mark(guest::GuestAddr at, uint64_t len, uint8_t bit)
    {
        for (uint64_t a = at & ~3u; a < uint64_t(at) + len; a += 4)
            if (image_.Holds(guest::GuestAddr(a), 1)) marks_[Word(guest::GuestAddr(a))] |= bit;
    }
    void Name(guest::GuestAddr at)
    {
        if (!image_.HoldsName(at)) return;
        Mark(at, std::strlen(static_cast<const char *>(guest::FromGuestRaw(at, 1))) + 1, kStructure);
    }
    // True when [at, at + len) touches a word with any of the bits.
    bool Touches(guest::GuestAddr at, uint64_t len, uint8_t bits) const
    {
        for (uint64_t a = at & ~3u; a < uint64_t(at) + len; a += 4)
            if (image_.Holds(guest::GuestAddr(a), 1) && (marks_[Word(guest::GuestAddr(a))] & bits)) return true;
        return false;
    }

    static constexpr uint8_t kStructure = 1;    // nodes, the header, its tables and the names
    static constexpr uint8_t kRecord = 2;       // node data records

private:
    static constexpr uint8_t kVisited = 4;
    uint32_t Word(guest::GuestAddr a) const { return (a - image_.begin) / 4; }

    VtgImage image_;
    std::vector<uint8_t> marks_;
};

// What the file's own writes at load would land on what it reads: the
// command buffer, a strip table, a material or a layer record.
const char *CheckWrites(const VtgModelFile *file, const VtgImage &image)
{
    Footprint fp(image);
    fp.Mark(guest::ToGuest(file), sizeof(VtgModelFile), Footprint::kStructure);
    fp.Tree(Root(file), 0);
    uint32_t nodes = VtgModelFile__GetNodeCount(file);
    if (const VtgModelHeader *h = VtgModelFile__GetHeader(file)) {
        fp.Mark(guest::ToGuest(h), sizeof(VtgModelHeader), Footprint::kStructure);
        for (const Ptr32<VtgMatrix> *m : {&h->restLocal, &h->restWorld})
            if (*m) fp.Mark(m->addr, uint64_t(nodes) * sizeof(VtgMatrix), Footprint::kStructure);
        if (h->namedNodeIndices) fp.Mark(h->namedNodeIndices.addr, h->namedNodeCount * 2u, Footprint::kStructure);
        struct { Ptr32<Ptr32<const char>> table; uint32_t count; } lists[] = {
            {h->namedNodeNames, h->namedNodeCount}, {h->textureNames, h->textureNameCount}};
        for (const auto &l : lists) {
            if (!l.table) continue;
            fp.Mark(l.table.addr, l.count * 4u, Footprint::kStructure);
            for (uint32_t i = 0; i < l.count; i++)
                if (l.table.get()[i]) fp.Name(l.table.get()[i].addr);
        }
    }
    const uint8_t compiled = Footprint::kStructure | Footprint::kRecord;
    if (const VtgCommandBuffer *cb = CommandBuffer(file); cb && cb->words &&
        fp.Touches(cb->words.addr, uint64_t(cb->size) * 4, compiled))
        return "command buffer";
    bool tablesApart = ForEachPrimitive(file, [&](const VtgChunk *primitive) {
        return ForEachStrip(primitive, [&](const VtgChunk *strip) {
            return !fp.Touches(VtgRd32(strip->data.get()), uint64_t(VtgStrip__GetVariantCount(strip)) * 4, compiled);
        });
    });
    if (!tablesApart) return "strip variant table";
    uint32_t materials = VtgChunk__GetListCount(Root(file), 0);
    for (uint32_t m = 0; m < materials; m++) {
        const VtgChunk *material = VtgChunk__GetListItem(Root(file), 0, m);
        if (VtgChunk__GetType(material) == 37 && VtgChunk__HasData(material) &&
            fp.Touches(material->data.addr + kVtgMaterialCounter, 4, Footprint::kStructure))
            return "material record";
        for (uint32_t l = 0; l < VtgMaterial__GetLayerCount(material); l++) {
            const VtgChunk *layer = VtgMaterial__GetLayer(material, l);
            if (!layer || VtgChunk__GetType(layer) != 38 || !VtgChunk__HasData(layer)) continue;
            if (fp.Touches(layer->data.addr + kVtgLayerTextureIndex, 4, Footprint::kStructure) ||
                fp.Touches(layer->data.addr + kVtgLayerBlendPreset, 4, Footprint::kStructure))
                return "layer record";
        }
    }
    return nullptr;
}

// What relocation cannot see from the chunk types alone: the header's tables,
// the command buffer and every strip's variant table must lie in the image.
const char *CheckReadable(const VtgModelFile *file, const VtgImage &image)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    uint32_t nodes = VtgModelFile__GetNodeCount(file);
    if (h) {
        for (const Ptr32<VtgMatrix> *m : {&h->restLocal, &h->restWorld})
            if (*m && (!Aligned(m->addr, 16) || !image.Holds(m->addr, uint64_t(nodes) * sizeof(VtgMatrix))))
                return "rest matrices";
        if (h->namedNodeIndices &&
            (!Aligned(h->namedNodeIndices.addr, 2) || !image.Holds(h->namedNodeIndices.addr, h->namedNodeCount * 2u)))
            return "named-node indices";
        if (h->namedNodeNames && !NamesHeld(image, h->namedNodeNames.get(), h->namedNodeCount)) return "node names";
        if (h->textureNames && !NamesHeld(image, h->textureNames.get(), h->textureNameCount)) return "texture names";
    }
    if (const VtgChunk *buf = VtgModel__GetCommandBuffer(Root(file)); VtgChunk__HasData(buf)) {
        if (!Aligned(buf->data.addr, 4) || !image.Holds(buf->data.addr, sizeof(VtgCommandBuffer)))
            return "command buffer record";
        const VtgCommandBuffer *cb = CommandBuffer(file);
        if (cb->words && (!Aligned(cb->words.addr, 4) || !image.Holds(cb->words.addr, uint64_t(cb->size) * 4)))
            return "command buffer";
    }
    uint32_t materials = VtgChunk__GetListCount(Root(file), 0);
    for (uint32_t m = 0; m < materials; m++) {
        const VtgChunk *material = VtgChunk__GetListItem(Root(file), 0, m);
        for (uint32_t l = 0; l < VtgMaterial__GetLayerCount(material); l++) {
            const VtgChunk *layer = VtgMaterial__GetLayer(material, l);
            if (!layer || VtgChunk__GetType(layer) != 38 || !VtgChunk__HasData(layer)) continue;
            uint32_t name = VtgRd32(layer->data.get() + kVtgLayerTextureName);
            if (name && !image.HoldsName(name)) return "layer texture name";
        }
    }
    bool tablesHeld = ForEachPrimitive(file, [&](const VtgChunk *primitive) {
        return ForEachStrip(primitive, [&](const VtgChunk *strip) {
            uint32_t variants = VtgStrip__GetVariantCount(strip);
            guest::GuestAddr table = VtgRd32(strip->data.get());
            return variants == 0 || (table && Aligned(table, 4) && image.Holds(table, uint64_t(variants) * 4));
        });
    });
    return tablesHeld ? nullptr : "strip variant table";
}

// Strip tables are part of the compiled state too: clearing them with the
// buffer is what makes un-relocation give back the file's own bytes.
void ClearStripTables(const VtgModelFile *file)
{
    ForEachPrimitive(file, [](const VtgChunk *primitive) {
        return ForEachStrip(primitive, [](const VtgChunk *strip) {
            if (uint32_t *table = guest::FromGuest<uint32_t>(VtgRd32(strip->data.get()), VtgStrip__GetVariantCount(strip)))
                std::memset(table, 0, VtgStrip__GetVariantCount(strip) * 4);
            return true;
        });
    });
}

}  // namespace

int VtgModelFile__Check(const VtgModelFile *file)
{
    if (!file || std::memcmp(file->tag, "VTG_BIN", 8) != 0) return kVtgWrongKind;
    return VtgChunk__GetType(&file->root) == kVtgRootType ? kVtgOk : kVtgWrongKind;
}

int VtgModelFile__SetRelocation(VtgModelFile *file, uint32_t size, uint32_t state)
{
    // The header's offsets are converted by the root's hook: a root without it is no model.
    if (!file || size < sizeof(VtgModelFile) || VtgModelFile__Check(file) || (file->root.info & kVtgChunkNoHook))
        return kVtgWrongKind;
    if (file->version != kVtgModelVersion) return kVtgWrongVersion;
    if (file->state == state || state > 1) return kVtgOk;
    VtgImage image = VtgImage::Of(file, size);
    if (!image.size) return kVtgBadOffset;
    guest::GuestAddr base = image.begin + 16;

    if (state == 0) {
        VtgModelFile__ClearCompiled(file);
        int r = VtgChunk__Unrelocate(&file->root, base, image);
        if (r) {
            VtgModelFile__Compile(file);    // still in pointer form: keep it drawable
            return r;
        }
        file->state = 0;
        return kVtgOk;
    }

    if (int r = VtgChunk__Relocate(&file->root, base, image)) return r;
    if (const char *bad = CheckReadable(file, image)) {
        VtgDebug__Printf("vtg: model refused: its %s reach outside the file\n", bad);
    } else if (const char *over = CheckWrites(file, image)) {
        VtgDebug__Printf("vtg: model refused: loading would write its %s over what it reads\n", over);
    } else {
        file->state = 1;
        if (VtgModelFile__Compile(file) == kVtgOk) return kVtgOk;
        VtgDebug__Printf("vtg: model refused: its compiled commands do not fit its command buffer\n");
        VtgModelFile__ClearCompiled(file);
        file->state = 0;
    }
    VtgChunk__Unrelocate(&file->root, base, image);
    return kVtgBadOffset;
}

int VtgModelFile__Relocate(VtgModelFile *file, uint32_t size)
{
    VtgModelFile__SetRelocation(file, size, 1);
    return 0;
}

int VtgModelFile__Unrelocate(VtgModelFile *file, uint32_t size)
{
    VtgModelFile__SetRelocation(file, size, 0);
    return 0;
}

int VtgModelFile__Compile(VtgModelFile *file)
{
    const VtgCommandBuffer *cb = CommandBuffer(file);
    if (!cb || !cb->words) return kVtgOk;
    uint32_t *w = CommandWords(cb);
    if (!w) return kVtgBadOffset;
    const uint32_t *end = w + cb->size;
    bool fits = ForEachPrimitive(file, [&](const VtgChunk *primitive) {
        w = VtgModel__CompileStrips(const_cast<VtgChunk *>(primitive), w, end);
        return w != nullptr;
    });
    return fits ? kVtgOk : kVtgBadOffset;
}

int VtgModelFile__ClearCompiled(VtgModelFile *file)
{
    const VtgCommandBuffer *cb = CommandBuffer(file);
    if (uint32_t *words = CommandWords(cb)) std::memset(words, 0, size_t(cb->size) * 4);
    ClearStripTables(file);
    return kVtgOk;
}

int VtgModelFile__BindTextures(VtgModelFile *file, const VtgTextureEntry *table, uint32_t count)
{
    const VtgChunk *root = Root(file);
    if (!table) count = 0;
    uint32_t materials = VtgChunk__GetListCount(root, 0);
    for (uint32_t m = 0; m < materials; m++) {
        const VtgChunk *material = VtgChunk__GetListItem(root, 0, m);
        for (uint32_t l = 0; l < VtgMaterial__GetLayerCount(material); l++) {
            const VtgChunk *layer = VtgMaterial__GetLayer(material, l);
            if (!layer || VtgChunk__GetType(layer) != 38 || !VtgChunk__HasData(layer)) continue;
            uint8_t *rec = layer->data.get();
            const char *name = guest::FromGuest<const char>(VtgRd32(rec + kVtgLayerTextureName));
            int32_t index = -1;
            if (name && name[0]) {
                for (uint32_t i = 0; i < count; i++) {
                    const char *entry = guest::FromGuest<const char>(table[i].owner);
                    if (entry && std::strcmp(entry, name) == 0) {
                        index = int32_t(i);
                        break;
                    }
                }
            }
            VtgWr32(rec + kVtgLayerTextureIndex, uint32_t(index));
        }
    }
    return kVtgOk;
}

VtgModelHeader *VtgModelFile__GetHeader(const VtgModelFile *file)
{
    if (file->root.data.addr & 3) return nullptr;
    return reinterpret_cast<VtgModelHeader *>(file->root.data.get());
}

int VtgModelFile__GetRestLocalMatrices(const VtgModelFile *file, VtgMatrix *out)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    uint32_t n = VtgModelFile__GetNodeCount(file);
    if (!h || !h->restLocal || !n) return 0;
    // Writes through overlapping records can move the field after relocation:
    // a table that is no longer guest memory gives identity matrices.
    const VtgMatrix *rest = guest::FromGuest<VtgMatrix>(h->restLocal.addr, n);
    if (!rest) {
        for (uint32_t i = 0; i < n; i++) VtgMath__MtxIdentity(&out[i]);
        return kVtgBadOffset;
    }
    std::memcpy(out, rest, size_t(n) * sizeof(VtgMatrix));
    return 0;
}

int VtgModelFile__CalcWorldMatrices(const VtgModelFile *file, VtgMatrix *world, const VtgMatrix *local)
{
    // The node list once, not once per node: a pose is built every frame.
    const VtgChunk *nodes = VtgChunk__GetChild(Root(file), 3);
    uint32_t n = nodes ? VtgChunk__GetCount(nodes) : 0;
    // The node array checked once when it lies whole in guest memory.
    const VtgChunk *kids = nullptr;
    if (n && nodes->children && !(nodes->children.addr & 3) &&
        guest::IsValid(nodes->children.addr, n * uint32_t(sizeof(VtgChunk))))
        kids = guest::FromGuest<VtgChunk>(nodes->children.addr, n);
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *rec = VtgChunk__GetData(kids ? &kids[i] : VtgChunk__GetChild(nodes, i));
        int32_t p = rec ? int16_t(VtgRd16(rec)) : -1;
        // Parents come first; a file that breaks this gets its node unparented
        // rather than reading past the computed part of the array.
        if (p < 0 || uint32_t(p) >= i)
            world[i] = local[i];
        else
            VtgMath__MtxMul(&world[i], &world[p], &local[i]);
    }
    return 0;
}

int VtgModelFile__GetBoundingSphere(const VtgModelFile *file, VtgVector *centre, float *radius)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    *centre = h ? VtgVector{h->centre[0], h->centre[1], h->centre[2], 1.0f} : VtgVector{0, 0, 0, 1.0f};
    *radius = h ? h->radius : 0.0f;
    return 0;
}

uint32_t VtgModelFile__GetNodeCount(const VtgModelFile *file) { return VtgModel__GetNodeCount(Root(file)); }

const char *VtgModelFile__GetNodeName(const VtgModelFile *file, uint32_t node)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    if (!h || !h->namedNodeIndices || !h->namedNodeNames) return nullptr;
    const uint16_t *indices = guest::FromGuest<uint16_t>(h->namedNodeIndices.addr, h->namedNodeCount);
    const auto *names = guest::FromGuest<Ptr32<const char>>(h->namedNodeNames.addr, h->namedNodeCount);
    for (uint32_t i = 0; indices && names && i < h->namedNodeCount; i++)
        if (indices[i] == node) return names[i].get();
    return nullptr;
}

int VtgModelFile__FindNodeIndex(const VtgModelFile *file, const char *name)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    if (!h || !h->namedNodeIndices || !h->namedNodeNames) return -1;
    const uint16_t *indices = guest::FromGuest<uint16_t>(h->namedNodeIndices.addr, h->namedNodeCount);
    const auto *names = guest::FromGuest<Ptr32<const char>>(h->namedNodeNames.addr, h->namedNodeCount);
    if (!indices || !names) return -1;
    int pos = VtgNameList__Find(names, h->namedNodeCount, name);
    return pos < 0 ? -1 : indices[pos];
}

uint32_t VtgModelFile__GetTextureNameCount(const VtgModelFile *file)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    return h ? h->textureNameCount : 0;
}

int VtgModelFile__FindTextureName(const VtgModelFile *file, const char *name)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    if (!h || !h->textureNames) return -1;
    const auto *names = guest::FromGuest<Ptr32<const char>>(h->textureNames.addr, h->textureNameCount);
    return names ? VtgNameList__Find(names, h->textureNameCount, name) : -1;
}

uint32_t VtgModelFile__GetHeaderCount(const VtgModelFile *file)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    return h ? h->count : 0;
}

VtgMatrix *VtgModelFile__GetRestWorldMatrix(const VtgModelFile *file, uint32_t node)
{
    const VtgModelHeader *h = VtgModelFile__GetHeader(file);
    uint32_t n = VtgModelFile__GetNodeCount(file);
    if (!h || !h->restWorld || node >= n) return nullptr;
    // Callers index the whole table from node 0.
    VtgMatrix *rest = guest::FromGuest<VtgMatrix>(h->restWorld.addr, n);
    return rest ? rest + node : nullptr;
}
