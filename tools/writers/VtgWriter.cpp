// The 3D library's file writers: chunk-tree layout, the model tree as the
// library reads it, motions and collision files.
#include "tools/writers/VtgWriter.h"

#include <algorithm>
#include <cstring>

namespace writers {
namespace {

// A chunk node; record is a blob of the builder (-1 = no data).
struct ChunkNode {
    // Type 0 with no record is what List produces: a plain container for children.
    uint8_t type = 0;
    bool noHook = false;
    std::string name;
    int record = -1;
    std::vector<ChunkNode> children;
};

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

// Makes a node without children; the caller fills them in before PlaceNode runs, as their number
// goes into the node's info word.
ChunkNode Chunk(uint8_t type, int record, std::string name = {})
{
    ChunkNode n;
    n.type = type;
    n.name = std::move(name);
    n.record = record;
    return n;
}

std::vector<uint8_t> MatrixBytes(const Matrix &m)
{
    std::vector<uint8_t> b(64);
    std::memcpy(b.data(), m.data(), 64);
    return b;
}

// Packs the hook bit into bit 31, the type into bits 24 to 30 and the child count into the low 24.
// The root, type 82 with 8 children, gives 0x52000008.
uint32_t Info(const ChunkNode &n)
{
    return (n.noHook ? 0x80000000u : 0) | uint32_t(n.type & 0x7F) << 24 | uint32_t(n.children.size() & 0xFFFFFF);
}

// Writes node n (at `at` of blob `blob`) and, recursively, its child array;
// node offsets count from the root node, 16 bytes into the header blob.
void PlaceNode(ImageBuilder &img, const ChunkNode &n, int blob, uint32_t at, int headerBlob)
{
    // A node is 16 bytes: record offset, info word, child array offset and name offset. Whatever
    // is missing leaves its offset word untouched, which is zero in the blobs used here.
    Put32(img.Bytes(blob), at + 4, Info(n));
    // The -16 moves the base from the start of the header blob to the root node, so data at file
    // offset 64 is stored as 48.
    if (n.record >= 0) img.Fix(blob, at, n.record, headerBlob, -16);
    if (!n.name.empty()) img.Fix(blob, at + 12, img.AddString(n.name), headerBlob, -16);
    if (n.children.empty()) return;
    // The whole array is reserved before recursing, so siblings lie next to each other and deeper
    // levels go to blobs of their own.
    int array = img.Add(Zeros(n.children.size() * 16), 4);
    img.Fix(blob, at + 8, array, headerBlob, -16);
    for (size_t i = 0; i < n.children.size(); i++) PlaceNode(img, n.children[i], array, uint32_t(i * 16), headerBlob);
}

// Children are told apart by position in their parent, so an empty List also serves to hold a slot
// and keep the later ones in place.
ChunkNode List(std::vector<ChunkNode> children = {})
{
    ChunkNode n;
    n.children = std::move(children);
    return n;
}

ChunkNode Box(ImageBuilder &img, const Matrix &m = Identity())
{
    return Chunk(5, img.Add(MatrixBytes(m), 16));
}

// Record blob that points at target from field `at`.
void Points(ImageBuilder &img, int record, uint32_t at, int target) { img.Fix(record, at, target, record); }

// Builds a texture layer with four child slots: parameters, texture transform and two empty lists.
// The slots are filled whether or not the layer uses them.
ChunkNode Layer(ImageBuilder &img, const LayerDesc &l)
{
    ChunkNode n = Chunk(38, img.Add(Zeros(64), 4));
    Put32(img.Bytes(n.record), 28, 0xFFFFFFFFu);
    Put32(img.Bytes(n.record), 36, l.preset);
    std::vector<uint8_t> &r = img.Bytes(n.record);
    r[47] = l.depthTest;
    r[48] = l.cull;
    r[50] = l.lighting;
    r[54] = l.ambient ? 1 : 0;
    Points(img, n.record, 24, img.AddString(l.texture));
    ChunkNode params = List();
    if (l.hasColour) {
        // The colour parameter: a constant vector the drawing evaluates at time 0.
        ChunkNode colour;
        colour.type = 87;
        std::vector<uint8_t> v(16);
        std::memcpy(v.data(), l.colour.data(), 16);
        colour.record = img.Add(v, 16);
        params.children.push_back(colour);
    }
    // This node is present in any case; without uvTransform it has neither record nor children.
    ChunkNode uv;
    uv.type = 41;
    if (l.uvTransform) {
        uv.record = img.Add(Zeros(4), 4);
        // Offset 0 and scale 1 (the drawing divides the offset by the scale),
        // each a whole vector as the drawing reads it.
        for (int k = 0; k < 3; k++) {
            ChunkNode param;
            param.type = 87;
            std::vector<uint8_t> v(16);
            // The middle of the three vectors is the scale (1, 1, 0, 0); the first and the last
            // are zero.
            const float value[4] = {k == 1 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, 0.0f, 0.0f};
            std::memcpy(v.data(), value, 16);
            param.record = img.Add(v, 16);
            uv.children.push_back(param);
        }
    }
    n.children = {params, uv, List(), List()};
    return n;
}

// A draw item is a leaf of the tree: its 40-byte record holds type, count and primitive, and
// points at the index and vertex data. buffers maps positions in the model's vertexBuffers to
// blobs.
ChunkNode DrawItem(ImageBuilder &img, const DrawItemDesc &d, const std::vector<int> &buffers)
{
    ChunkNode n = Chunk(80, img.Add(Zeros(40), 4));
    std::vector<uint8_t> &r = img.Bytes(n.record);
    Put32(r, 0, d.vertexType);
    Put32(r, 4, d.vertexCount);
    r[37] = d.primitive;
    if (d.indexed) {
        Put32(img.Bytes(n.record), 12, 1);
        // The index table has vertexCount 16-bit entries whatever the size of the given list: a
        // shorter list is padded with zeros and a longer one is cut. A count of 6 with 4 indices
        // gives 12 bytes, the last 4 zero.
        std::vector<uint8_t> indices = Zeros(d.vertexCount * 2);
        if (!d.indices.empty())
            std::memcpy(indices.data(), d.indices.data(), std::min(indices.size(), d.indices.size() * 2));
        Points(img, n.record, 8, img.Add(indices, 4));
    }
    if (d.hasVertices) {
        Put32(img.Bytes(n.record), 20, 1);
        // An index of -1, or one past the end, selects a private zero-filled block instead of a
        // shared buffer; 3 vertices get 3 * 12 + 4 = 40 bytes.
        const bool shared = d.buffer >= 0 && size_t(d.buffer) < buffers.size();
        Points(img, n.record, 16, shared ? buffers[size_t(d.buffer)] : img.Add(Zeros(d.vertexCount * 12 + 4), 4));
    }
    return n;
}

// Nests primitive, strips, variants and draw items, with a List between each level and the next.
// Strips and the primitive itself also carry a box, which comes last among their children.
ChunkNode Primitive(ImageBuilder &img, const PrimitiveDesc &p, size_t layers, const std::vector<int> &buffers)
{
    ChunkNode n = Chunk(77, img.Add(Zeros(16), 4));
    Put16(img.Bytes(n.record), 12, uint16_t(p.material));
    // One zero byte per layer, and at least one byte, so that the record points at real storage
    // even if no material has layers.
    Points(img, n.record, 8, img.Add(Zeros(layers ? layers : 1), 1));
    std::vector<ChunkNode> strips;
    for (const StripDesc &s : p.strips) {
        ChunkNode strip = Chunk(85, img.Add(Zeros(4), 4));
        // A zeroed 4-byte slot for each variant; a strip without variants keeps a zero offset.
        if (!s.variants.empty()) Points(img, strip.record, 0, img.Add(Zeros(s.variants.size() * 4), 4));
        std::vector<ChunkNode> variants;
        for (const VariantDesc &v : s.variants) {
            ChunkNode variant;
            variant.type = 79;
            std::vector<ChunkNode> items;
            for (const DrawItemDesc &d : v) items.push_back(DrawItem(img, d, buffers));
            variant.children = {List(std::move(items))};
            variants.push_back(std::move(variant));
        }
        strip.children = {List(std::move(variants)), Box(img, s.box)};
        strips.push_back(std::move(strip));
    }
    n.children = {List(), List(std::move(strips)), Box(img, p.box)};
    return n;
}

// Rigid groups: unlike bone groups, their 8-byte records stay zero, and the primitives hang below
// in a single List.
ChunkNode Groups(ImageBuilder &img, const std::vector<GroupDesc> &groups, size_t layers, const std::vector<int> &buffers)
{
    std::vector<ChunkNode> out;
    for (const GroupDesc &g : groups) {
        ChunkNode group = Chunk(2, img.Add(Zeros(8), 4));
        std::vector<ChunkNode> prims;
        for (const PrimitiveDesc &p : g) prims.push_back(Primitive(img, p, layers, buffers));
        group.children = {List(std::move(prims))};
        out.push_back(std::move(group));
    }
    return List(std::move(out));
}

// Bone groups: the record points at the group's bone numbers (u16 each), the
// count at 4 and the flags at 5.
ChunkNode BoneGroups(ImageBuilder &img, const std::vector<BoneGroupDesc> &groups, size_t layers,
                     const std::vector<int> &buffers)
{
    std::vector<ChunkNode> out;
    for (const BoneGroupDesc &g : groups) {
        ChunkNode group = Chunk(51, img.Add(Zeros(8), 4));
        // The count is one byte, so a group can describe at most 255 bones.
        img.Bytes(group.record)[4] = uint8_t(g.bones.size());
        img.Bytes(group.record)[5] = g.flags;
        if (!g.bones.empty()) {
            std::vector<uint8_t> bones(g.bones.size() * 2);
            std::memcpy(bones.data(), g.bones.data(), bones.size());
            Points(img, group.record, 0, img.Add(bones, 4));
        }
        std::vector<ChunkNode> prims;
        for (const PrimitiveDesc &p : g.primitives) prims.push_back(Primitive(img, p, layers, buffers));
        group.children = {List(std::move(prims))};
        out.push_back(std::move(group));
    }
    return List(std::move(out));
}

// An array of name offsets counted from `record`, as the header's tables are.
int NameArray(ImageBuilder &img, int record, const std::vector<std::string> &names)
{
    int array = img.Add(Zeros(names.size() * 4), 4);
    // Each string offset is counted from record, so a caller must pass the same base that it uses
    // for the pointer to this array.
    for (size_t i = 0; i < names.size(); i++) img.Fix(array, uint32_t(i * 4), img.AddString(names[i]), record);
    return array;
}

}  // namespace

Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Matrices are stored column by column, which puts the translation in elements 12 to 14.
Matrix Translation(float x, float y, float z)
{
    Matrix m = Identity();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// Column-major product a * b: applied to a column vector, b acts first. WriteModel relies on this
// by passing the parent's world matrix as a and the node's local matrix as b.
Matrix Mul(const Matrix &a, const Matrix &b)
{
    Matrix r{};
    for (int c = 0; c < 4; c++)
        for (int i = 0; i < 4; i++) {
            float s = 0;
            for (int k = 0; k < 4; k++) s += a[k * 4 + i] * b[c * 4 + k];
            r[c * 4 + i] = s;
        }
    return r;
}

// Sizes the command buffer that WriteModel reserves: 3 words per variant plus 5 per draw item,
// over bone and rigid groups alike. A variant with 2 items takes 13 words.
uint32_t CommandWords(const ModelDesc &desc)
{
    uint32_t words = 0;
    auto count = [&](const GroupDesc &g) {
        for (const PrimitiveDesc &p : g)
            for (const StripDesc &s : p.strips)
                for (const VariantDesc &v : s.variants) words += 3 + uint32_t(v.size()) * 5;
    };
    for (const MeshDesc &m : desc.meshes) {
        for (const BoneGroupDesc &g : m.boneGroups) count(g.primitives);
        for (const GroupDesc &g : m.rigidGroups) count(g);
    }
    return words;
}

// Works in two stages. First all records go into blobs while a ChunkNode tree collects their
// indices; then PlaceNode lays out the finished tree. The header placeholder has to be the first
// blob added, since the end of the function addresses it as blob 0.
std::vector<uint8_t> WriteModel(const ModelDesc &desc)
{
    ImageBuilder img;
    img.Add(Zeros(32), 16);     // placeholder for the file header; replaced below
    std::vector<int> buffers;
    for (const std::vector<uint8_t> &b : desc.vertexBuffers) buffers.push_back(img.Add(b, 16));
    // The largest layer count of any material, so that each primitive's layer table is long enough
    // whichever material it names.
    size_t layerMax = 0;
    for (const MaterialDesc &m : desc.materials) layerMax = std::max(layerMax, m.layers.size());

    ChunkNode root = Chunk(82, img.Add(Zeros(48), 16));
    int header = root.record;
    {
        std::vector<uint8_t> &h = img.Bytes(header);
        for (int i = 0; i < 3; i++) PutF(h, uint32_t(i * 4), desc.centre[i]);
        PutF(h, 12, desc.radius);
        Put32(h, 36, desc.headerCount);
        Put16(h, 44, uint16_t(desc.textureNames.size()));
    }
    std::vector<uint8_t> local, world;
    std::vector<Matrix> worlds;
    std::vector<std::string> named;
    std::vector<uint8_t> namedIndex;
    for (size_t i = 0; i < desc.nodes.size(); i++) {
        const NodeDesc &n = desc.nodes[i];
        // World matrices are built in one pass, so a parent must come before its children. A node
        // whose parent is negative or not yet reached is treated as a root, and its world matrix
        // equals its local one.
        Matrix w = n.parent >= 0 && size_t(n.parent) < i ? Mul(worlds[size_t(n.parent)], n.local) : n.local;
        worlds.push_back(w);
        std::vector<uint8_t> l = MatrixBytes(n.local), wb = MatrixBytes(w);
        local.insert(local.end(), l.begin(), l.end());
        world.insert(world.end(), wb.begin(), wb.end());
        if (!n.name.empty()) {
            // Unnamed nodes are skipped, and namedIndex and named grow in step: nodes "a",
            // unnamed, "b" give the indices 0 and 2 beside the names "a" and "b".
            Put16(namedIndex, uint32_t(named.size() * 2), uint16_t(i));
            named.push_back(n.name);
        }
    }
    // Known only after the loop; it counts the named nodes, not all of them.
    Put16(img.Bytes(header), 46, uint16_t(named.size()));
    if (!desc.nodes.empty()) {
        Points(img, header, 16, img.Add(local, 16));
        Points(img, header, 20, img.Add(world, 16));
    }
    // The name offsets count from the header record, as do the header's own pointers, hence header
    // as the base.
    if (!desc.textureNames.empty()) Points(img, header, 24, NameArray(img, header, desc.textureNames));
    if (!named.empty()) {
        Points(img, header, 28, img.Add(namedIndex, 4));
        Points(img, header, 32, NameArray(img, header, named));
    }

    std::vector<ChunkNode> materials;
    for (const MaterialDesc &m : desc.materials) {
        ChunkNode mat = Chunk(37, img.Add(Zeros(16), 4), m.name);
        std::vector<ChunkNode> layers;
        for (const LayerDesc &l : m.layers) layers.push_back(Layer(img, l));
        mat.children = {List(std::move(layers))};
        materials.push_back(std::move(mat));
    }
    std::vector<ChunkNode> meshes;
    for (const MeshDesc &m : desc.meshes) {
        ChunkNode mesh = Chunk(45, img.Add(Zeros(8), 4), m.name);
        // Both nodes become children of the mesh even when it has no such groups; they then stay
        // without record and children, and rigid keeps its second place.
        ChunkNode skinned, rigid;
        skinned.type = 49;
        rigid.type = 3;
        if (!m.boneGroups.empty()) {
            skinned.record = img.Add(Zeros(4), 4);
            if (!m.inverseBind.empty()) {
                std::vector<uint8_t> matrices;
                for (const Matrix &b : m.inverseBind) {
                    std::vector<uint8_t> mb = MatrixBytes(b);
                    matrices.insert(matrices.end(), mb.begin(), mb.end());
                }
                Points(img, skinned.record, 0, img.Add(matrices, 16));
            }
            std::vector<ChunkNode> boxes;
            for (const Matrix &b : m.boneBoxes) boxes.push_back(Box(img, b));
            // Bone groups come before the boxes here, whereas a rigid node has its box first.
            skinned.children = {BoneGroups(img, m.boneGroups, layerMax, buffers), List(std::move(boxes))};
        }
        if (!m.rigidGroups.empty()) {
            rigid.record = img.Add(Zeros(4), 4);
            rigid.children = {Box(img, m.rigidBox), Groups(img, m.rigidGroups, layerMax, buffers)};
        }
        mesh.children = {skinned, rigid};
        meshes.push_back(std::move(mesh));
    }
    std::vector<ChunkNode> nodes;
    for (const NodeDesc &n : desc.nodes) {
        ChunkNode node = Chunk(42, img.Add(Zeros(4), 4), n.name);
        // A parent of -1 is stored as 0xFFFF.
        Put16(img.Bytes(node.record), 0, uint16_t(n.parent));
        std::vector<ChunkNode> refs;
        for (const MeshRefDesc &r : n.meshRefs) {
            ChunkNode ref = Chunk(89, img.Add(Zeros(12), 4), r.name);
            Put16(img.Bytes(ref.record), 4, uint16_t(r.mesh));
            img.Bytes(ref.record)[8] = 1;
            // Without a bone table the offset at the start of the record stays zero.
            if (!r.boneToNode.empty()) {
                std::vector<uint8_t> table(r.boneToNode.size() * 2);
                std::memcpy(table.data(), r.boneToNode.data(), table.size());
                Points(img, ref.record, 0, img.Add(table, 4));
            }
            ref.children = {List()};
            refs.push_back(std::move(ref));
        }
        // Holds the first child slot of the node even without attributes, which keeps the mesh
        // references in the second.
        ChunkNode attributes;
        attributes.type = 6;
        if (n.attributes) {
            // VtgNodeAttributes: colour, emissive switch, order-key offset, tint 0, visible 1.
            attributes.record = img.Add(Zeros(48), 16);
            img.Bytes(attributes.record)[37] = 1;
        }
        node.children = {attributes, List(std::move(refs))};
        nodes.push_back(std::move(node));
    }
    ChunkNode extra = List();
    if (desc.extraChunkType >= 0) {
        ChunkNode bad;
        bad.type = uint8_t(desc.extraChunkType);
        extra.children.push_back(bad);
    }
    ChunkNode commands = Chunk(84, img.Add(Zeros(8), 4));
    // spareCommandWords makes the buffer larger, or smaller if negative. The total stops at 0: 13
    // words with -20 spare give 0, and then no buffer is added.
    int32_t words = int32_t(CommandWords(desc)) + desc.spareCommandWords;
    if (words < 0) words = 0;
    Put32(img.Bytes(commands.record), 4, uint32_t(words));
    if (words) Points(img, commands.record, 0, img.Add(Zeros(size_t(words) * 4), 16));

    // Eight slots in fixed order; the empty lists hold the places of the sixth and seventh so that
    // the commands stay eighth.
    root.children = {List(std::move(materials)), extra, List(std::move(meshes)), List(std::move(nodes)),
                     Box(img, desc.box), List(), List(), commands};

    std::vector<uint8_t> &h = img.Bytes(0);
    std::memcpy(h.data(), "VTG_BIN", 8);
    Put32(h, 8, 0x100001);
    // Has to come last: it writes child counts and sizes the arrays from the finished tree. The
    // root node itself fills the second half of the 32-byte header.
    PlaceNode(img, root, 0, 16, 0);
    return img.Build();
}

// Writes a motion from ready-made tables: keys already hold 16-bit numbers and are copied as they
// are, with no quantising or interval calculation. The header has the same layout as in
// WriteEvalMotion, but the words for the quantised table and the scale and bias vectors remain
// zero.
std::vector<uint8_t> WriteMotion(const MotionDesc &desc)
{
    ImageBuilder img;
    int head = img.Add(Zeros(112), 16);
    std::vector<uint8_t> &h = img.Bytes(head);
    std::memcpy(h.data(), "VTG_VTM", 8);
    Put32(h, 8, 0x20001);
    Put16(h, 16, desc.flags);
    Put16(h, 18, desc.keyStride);
    Put16(h, 20, uint16_t(desc.tracks.size()));
    Put16(h, 22, 1);
    PutF(h, 24, desc.length);
    if (!desc.tracks.empty()) {
        int tracks = img.Add(Zeros(desc.tracks.size() * 12), 4);
        img.Fix(head, 28, tracks, -1);
        for (size_t i = 0; i < desc.tracks.size(); i++) {
            const TrackDesc &t = desc.tracks[i];
            uint32_t at = uint32_t(i * 12);
            Put16(img.Bytes(tracks), at + 4, t.keyStride);
            // Counts whole keys: 25 numbers with a stride of 11 give 2. A stride of 0 gives 0 keys
            // and avoids the division.
            Put16(img.Bytes(tracks), at + 6, uint16_t(t.keyStride ? t.keys.size() / t.keyStride : 0));
            img.Fix(tracks, at, img.AddString(t.name), -1);
            if (!t.keys.empty()) {
                std::vector<uint8_t> keys(t.keys.size() * 2);
                std::memcpy(keys.data(), t.keys.data(), keys.size());
                img.Fix(tracks, at + 8, img.Add(keys, 4), -1);
            }
        }
    }
    if (!desc.vectors.empty()) {
        std::vector<uint8_t> v(desc.vectors.size() * 16);
        std::memcpy(v.data(), desc.vectors.data(), v.size());
        img.Fix(head, 32, img.Add(v, 16), -1);
    }
    if (!desc.values.empty()) {
        std::vector<uint8_t> v(desc.values.size() * 4);
        std::memcpy(v.data(), desc.values.data(), v.size());
        img.Fix(head, 36, img.Add(v, 4), -1);
    }
    return img.Build();
}

namespace {

// Writes box node n at (blob, at) and its children or leaf data.
void PlaceBox(ImageBuilder &img, const BoxNodeDesc &n, int blob, uint32_t at)
{
    std::vector<uint8_t> &b = img.Bytes(blob);
    // Bit 15 marks a leaf, with the size of leafData in the low 15 bits; otherwise this is the
    // number of children.
    uint16_t count = n.leaf ? uint16_t(0x8000 | (n.leafData.size() & 0x7FFF)) : uint16_t(n.children.size());
    Put16(b, at, count);
    // The three box words are taken as given and fill bytes 2 to 7, where the mesh writer puts its
    // six quantised bytes.
    for (int i = 0; i < 3; i++) Put16(b, at + 2 + i * 2, uint16_t(n.box[size_t(i)]));
    if (n.leaf) {
        if (!n.leafData.empty()) img.Fix(blob, at + 8, img.Add(n.leafData, 4), -1);
        return;
    }
    if (n.children.empty()) return;
    // Children are stored side by side, 12 bytes each, and reserved before the recursion adds
    // blobs for their own contents.
    int array = img.Add(Zeros(n.children.size() * 12), 4);
    img.Fix(blob, at + 8, array, -1);
    for (size_t i = 0; i < n.children.size(); i++) PlaceBox(img, n.children[i], array, uint32_t(i * 12));
}

}  // namespace

// Writes a collision file whose trees, boxes and shape data come from the caller, with nothing
// derived from triangles.
std::vector<uint8_t> WriteCollision(const CollisionDesc &desc)
{
    ImageBuilder img;
    // The 16 zero bytes after the header lie at offset 32, where WriteCollisionMesh puts its
    // attribute values.
    int head = img.Add(Zeros(32 + 16), 16);
    std::vector<uint8_t> &h = img.Bytes(head);
    std::memcpy(h.data(), "VTG_VTC", 8);
    h[16] = 1;
    h[17] = desc.attributeStride;
    h[18] = desc.twoSided;
    Put16(h, 20, uint16_t(desc.groups.size()));
    Put16(h, 22, uint16_t(desc.names.size()));
    // Stores an all-ones word in place of the offset, while the count at 20 still gives the number
    // of groups described. With an empty list and noGroups unset, the word is zero instead.
    if (desc.noGroups)
        Put32(h, 24, 0xFFFFFFFFu);
    else if (!desc.groups.empty()) {
        int groups = img.Add(Zeros(desc.groups.size() * 12), 4);
        img.Fix(head, 24, groups, -1);
        for (size_t i = 0; i < desc.groups.size(); i++) {
            const GroupDescVtc &g = desc.groups[i];
            uint32_t at = uint32_t(i * 12);
            Put16(img.Bytes(groups), at + 4, uint16_t(g.shapes.size()));
            Put16(img.Bytes(groups), at + 6, g.collidable);
            img.Fix(groups, at, img.AddString(g.name), -1);
            if (g.shapes.empty()) continue;
            int shapes = img.Add(Zeros(g.shapes.size() * 48), 4);
            img.Fix(groups, at + 8, shapes, -1);
            for (size_t j = 0; j < g.shapes.size(); j++) {
                // The caller supplies the first 36 bytes of the 48-byte shape record; the tree's
                // offset goes in at 40 and the other words stay zero.
                std::memcpy(img.Bytes(shapes).data() + j * 48, g.shapes[j].data.data(), 36);
                int root = img.Add(Zeros(12), 4);
                img.Fix(shapes, uint32_t(j * 48 + 40), root, -1);
                PlaceBox(img, g.shapes[j].tree, root, 0);
            }
        }
    }
    // Follows the same three cases as the groups: all ones, a real offset, or zero for an empty
    // list.
    if (desc.noNames)
        Put32(img.Bytes(head), 28, 0xFFFFFFFFu);
    else if (!desc.names.empty())
        img.Fix(head, 28, NameArray(img, -1, desc.names), -1);
    return img.Build();
}

}  // namespace writers
