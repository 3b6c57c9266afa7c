// Model files: relocation both ways, refusals, compiled command lists, name
// lookups, texture binding and node matrices, on files from the writer and
// on one laid out by hand.
#include "vtg/VtgModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "VtgFileFixture.h"

namespace {

using writers::ModelDesc;

VtgModelFile *File(const GuestCopy &g) { return g.As<VtgModelFile>(); }

// File offset of root child k in offset form.
uint32_t RootChildAt(const GuestCopy &g, uint32_t k) { return 16 + File(g)->root.children.addr + 16 * k; }

void Patch32(GuestCopy &g, uint32_t at, uint32_t v) { std::memcpy(g.p + at, &v, 4); }

TEST(VtgModelFile, RelocatesAndUnrelocatesByteForByte)
{
    GuestCopy g(writers::WriteModel(SampleModel()));
    std::vector<uint8_t> original = g.Bytes();
    ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 0);
    EXPECT_EQ(File(g)->state, 1u);
    std::vector<uint8_t> relocated = g.Bytes();
    EXPECT_NE(relocated, original);

    // Converting to the form the file already has changes nothing.
    EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 0);
    EXPECT_EQ(g.Bytes(), relocated);

    ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 0), 0);
    EXPECT_EQ(File(g)->state, 0u);
    EXPECT_EQ(g.Bytes(), original);
    EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 0), 0);
    EXPECT_EQ(g.Bytes(), original);
}

// Laid out by hand from the format: a root with a material list of one
// material with one layer, empty lists 1 and 2, and a node list of two nodes;
// the header names the rest matrices, one texture and both nodes. Node fields
// count from the root node (byte 16), record fields from their record.
std::vector<uint8_t> HandModel()
{
    std::vector<uint8_t> b = {
        'V', 'T', 'G', '_', 'B', 'I', 'N', 0,  // 0: tag
        0x01, 0x00, 0x10, 0x00,                // 8: version 0x100001
        0x00, 0x00, 0x00, 0x00,                // 12: state 0: offsets
        // 16: root node
        0x50, 0x00, 0x00, 0x00,                // data: the header at 96
        0x04, 0x00, 0x00, 0x52,                // info: type 82, four children
        0x10, 0x00, 0x00, 0x00,                // children at 32
        0x00, 0x00, 0x00, 0x00,                // no name
        // 32: root child 0, the material list
        0x00, 0x00, 0x00, 0x00,                // no data
        0x01, 0x00, 0x00, 0x00,                // info: type 0, one child
        0x00, 0x01, 0x00, 0x00,                // children at 272
        0x00, 0x00, 0x00, 0x00,                // no name
        // 48, 64: root children 1 and 2, empty (no meshes)
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 80: root child 3, the node list
        0x00, 0x00, 0x00, 0x00,                // no data
        0x02, 0x00, 0x00, 0x00,                // info: type 0, two children
        0x30, 0x01, 0x00, 0x00,                // children at 320
        0x00, 0x00, 0x00, 0x00,                // no name
        // 96: the header record
        0x00, 0x00, 0x80, 0x3F,                // centre x 1.0
        0x00, 0x00, 0x00, 0x40,                // centre y 2.0
        0x00, 0x00, 0x40, 0x40,                // centre z 3.0
        0x00, 0x00, 0x80, 0x40,                // radius 4.0
        0x30, 0x00, 0x00, 0x00,                // rest local matrices at 144
        0x00, 0x00, 0x00, 0x00,                // no rest world matrices
        0x50, 0x01, 0x00, 0x00,                // texture-name list at 432
        0x54, 0x01, 0x00, 0x00,                // named-node indices at 436
        0x58, 0x01, 0x00, 0x00,                // named-node names at 440
        0x07, 0x00, 0x00, 0x00,                // count word 7
        0xEE, 0xEE, 0xEE, 0xEE,                // not read
        0x01, 0x00,                            // one texture name
        0x02, 0x00,                            // two named nodes
    };
    // 144: rest local matrices, four columns each: node 0 the identity, node 1
    // a move of 5 along y.
    const float matrices[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    const auto *m = reinterpret_cast<const uint8_t *>(matrices);
    b.insert(b.end(), m, m + sizeof matrices);
    const uint8_t rest[] = {
        // 272: the material
        0x50, 0x01, 0x00, 0x00,                // data: its record at 352
        0x01, 0x00, 0x00, 0x25,                // info: type 37, one child
        0x10, 0x01, 0x00, 0x00,                // children at 288
        0xB0, 0x01, 0x00, 0x00,                // name at 448
        // 288: the material's child 0, its layer list
        0x00, 0x00, 0x00, 0x00,                // no data
        0x01, 0x00, 0x00, 0x00,                // info: type 0, one child
        0x20, 0x01, 0x00, 0x00,                // children at 304
        0x00, 0x00, 0x00, 0x00,                // no name
        // 304: the layer
        0x60, 0x01, 0x00, 0x00,                // data: its record at 368
        0x00, 0x00, 0x00, 0x26,                // info: type 38, no children
        0x00, 0x00, 0x00, 0x00,                // no children
        0x00, 0x00, 0x00, 0x00,                // no name
        // 320: scene node 0
        0x98, 0x01, 0x00, 0x00,                // data: its record at 424
        0x00, 0x00, 0x00, 0x2A,                // info: type 42, no children
        0x00, 0x00, 0x00, 0x00,                // no children
        0xB9, 0x01, 0x00, 0x00,                // name at 457
        // 336: scene node 1
        0x9C, 0x01, 0x00, 0x00,                // data: its record at 428
        0x00, 0x00, 0x00, 0x2A,                // info: type 42, no children
        0x00, 0x00, 0x00, 0x00,                // no children
        0xBC, 0x01, 0x00, 0x00,                // name at 460
        // 352: material record
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,                // its change counter
        0x00, 0x00, 0x00, 0x00,
        // 368: layer record
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x00, 0x00, 0x00, 0x00,                // 20: no offset
        0x54, 0x00, 0x00, 0x00,                // 24: texture name at 452
        0xFF, 0xFF, 0xFF, 0xFF,                // 28: texture index: none
        0x00, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00,                // 36: blend preset 2
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 424: scene node records
        0xFF, 0xFF, 0x00, 0x00,                // node 0: no parent
        0x00, 0x00, 0x00, 0x00,                // node 1: parent node 0
        // 432: texture-name list
        0x64, 0x01, 0x00, 0x00,                // "tex0" at 452
        // 436: named-node indices
        0x00, 0x00, 0x01, 0x00,                // nodes 0 and 1
        // 440: named-node names
        0x69, 0x01, 0x00, 0x00,                // "n0" at 457
        0x6C, 0x01, 0x00, 0x00,                // "n1" at 460
        // 448: names
        'm', 'a', 't', 0, 't', 'e', 'x', '0', 0, 'n', '0', 0, 'n', '1', 0, 0,
    };
    b.insert(b.end(), std::begin(rest), std::end(rest));
    return b;
}

TEST(VtgModelFile, FileLaidOutByHand)
{
    std::vector<uint8_t> bytes = HandModel();
    ASSERT_EQ(bytes.size(), 464u);
    GuestCopy g(bytes);
    VtgModelFile *file = File(g);
    ASSERT_EQ(VtgModelFile__SetRelocation(file, g.size, 1), 0);
    EXPECT_EQ(file->state, 1u);
    EXPECT_EQ(VtgModelFile__GetNodeCount(file), 2u);
    EXPECT_EQ(VtgModelFile__FindNodeIndex(file, "n1"), 1);
    EXPECT_STREQ(VtgModelFile__GetNodeName(file, 0), "n0");
    EXPECT_EQ(VtgModelFile__GetTextureNameCount(file), 1u);
    EXPECT_EQ(VtgModelFile__FindTextureName(file, "tex0"), 0);
    EXPECT_EQ(VtgModelFile__GetHeaderCount(file), 7u);
    VtgVector centre;
    float radius = 0;
    VtgModelFile__GetBoundingSphere(file, &centre, &radius);
    EXPECT_EQ(centre.y, 2.0f);
    EXPECT_EQ(radius, 4.0f);
    EXPECT_STREQ(VtgModel__GetMaterialName(&file->root, 0), "mat");
    VtgChunk *layer = VtgMaterial__GetLayer(VtgModel__FindMaterial(&file->root, "mat"), 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(guest::FromGuest<const char>(VtgRd32(layer->data.get() + kVtgLayerTextureName)), "tex0");
    VtgMatrix local[2], world[2];
    EXPECT_EQ(VtgModelFile__GetRestLocalMatrices(file, local), 0);
    VtgModelFile__CalcWorldMatrices(file, world, local);
    EXPECT_EQ(world[1].col[3].y, 5.0f);
    EXPECT_EQ(VtgModelFile__GetRestWorldMatrix(file, 0), nullptr);
    ASSERT_EQ(VtgModelFile__SetRelocation(file, g.size, 0), 0);
    EXPECT_EQ(g.Bytes(), bytes);
}

TEST(VtgModelFile, RefusedFilesStayAsTheyWere)
{
    struct Case {
        const char *what;
        int extraType;
        int expected;
    };
    const Case cases[] = {
        {"rejected type 22", 22, 4},
        {"rejected type 4 without data", 4, 4},
        {"rejected type 81", 81, 4},
        {"type 95 without data is accepted", 95, 0},
        {"type 0 is accepted", 0, 0},
    };
    for (const Case &c : cases) {
        ModelDesc d = SampleModel();
        d.extraChunkType = c.extraType;
        GuestCopy g(writers::WriteModel(d));
        std::vector<uint8_t> original = g.Bytes();
        EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), c.expected) << c.what;
        if (c.expected) {
            EXPECT_EQ(File(g)->state, 0u) << c.what;
            EXPECT_EQ(g.Bytes(), original) << c.what;
        }
    }
}

TEST(VtgModelFile, TagRootTypeAndVersionAreChecked)
{
    GuestCopy g(writers::WriteModel(SampleModel()));
    EXPECT_EQ(VtgModelFile__Check(File(g)), 0);
    File(g)->root.info = VtgChunk__MakeInfo(83, VtgChunk__GetCount(&File(g)->root));
    EXPECT_EQ(VtgModelFile__Check(File(g)), 3);
    EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 3);
    File(g)->root.info = VtgChunk__MakeInfo(82, VtgChunk__GetCount(&File(g)->root));
    File(g)->version = 0x100002;
    EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 4);
    File(g)->version = kVtgModelVersion;
    File(g)->tag[3] = 'X';
    EXPECT_EQ(VtgModelFile__Check(File(g)), 3);
    EXPECT_EQ(VtgModelFile__Relocate(File(g), g.size), 0);  // the wrapper swallows the result
    EXPECT_EQ(File(g)->state, 0u);
}

TEST(VtgModelFile, OffsetsOutsideTheFileAreRefused)
{
    struct Case {
        const char *what;
        uint32_t at;        // 0 = the root's children field, else relative to root child 1
        uint32_t value;
    };
    const Case cases[] = {
        {"root data past the end", 16, 0x7FFFFFF0},
        {"root child count too large", 20, VtgChunk__MakeInfo(82, 0xFFFFFF)},
        {"root children past the end", 24, 0x00FFFFF0},
        {"root name past the end", 28, 0x00FFFFF0},
        {"misaligned child array", 24, 2},
    };
    for (const Case &c : cases) {
        GuestCopy g(writers::WriteModel(SampleModel()));
        Patch32(g, c.at, c.value);
        std::vector<uint8_t> original = g.Bytes();
        EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), kVtgBadOffset) << c.what;
        EXPECT_EQ(g.Bytes(), original) << c.what;
    }
    // The file is only as long as the caller says.
    GuestCopy g(writers::WriteModel(SampleModel()));
    EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size / 2, 1), kVtgBadOffset);
    EXPECT_EQ(File(g)->state, 0u);
}

TEST(VtgModelFile, SharedAndCyclicChildListsConvertOnce)
{
    GuestCopy g(writers::WriteModel(SampleModel()));
    // Root child 1 takes the root's own child array: every root child is
    // reachable twice, and child 1 reaches itself.
    uint32_t child1 = RootChildAt(g, 1);
    Patch32(g, child1 + 4, VtgChunk__MakeInfo(0, 8));
    Patch32(g, child1 + 8, File(g)->root.children.addr);
    std::vector<uint8_t> original = g.Bytes();
    ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 0);
    EXPECT_EQ(VtgModel__GetMaterialName(&File(g)->root, 1), std::string("mat_b"));
    ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 0), 0);
    EXPECT_EQ(g.Bytes(), original);
}

TEST(VtgModelFile, CompiledListsHoldTheStripWords)
{
    GuestCopy g(writers::WriteModel(SampleModel()));
    ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 0);
    VtgChunk *root = &File(g)->root;
    VtgChunk *primitive = VtgChunk__GetListItem(VtgChunk__GetListItem(VtgMesh__GetRigidPart(VtgModel__GetMesh(root, 0)), 1, 0), 0, 0);
    ASSERT_NE(primitive, nullptr);
    ASSERT_EQ(VtgPrimitive__EndStrips(primitive) - VtgPrimitive__BeginStrips(primitive), 2);

    auto item = [&](uint32_t strip, uint32_t variant, uint32_t i) {
        VtgChunk *v = VtgStrip__GetVariant(VtgPrimitive__BeginStrips(primitive) + strip, variant);
        return reinterpret_cast<const VtgDrawItem *>(VtgStripVariant__BeginItems(v)[i].data.get());
    };
    auto base = [](uint32_t a) { return 0x10000000u | (a & 0x0FFFFFFF) >> 8; };
    auto vaddr = [](const VtgDrawItem *it) { return 0x01000000u | (it->vertices.addr & 0xFFFFFF); };
    const VtgDrawItem *a = item(0, 0, 0), *b = item(0, 1, 0), *c = item(0, 1, 1);
    const uint32_t *words = reinterpret_cast<const VtgCommandBuffer *>(VtgModel__GetCommandBuffer(root)->data.get())->words.get();
    std::vector<uint32_t> expected = {
        // strip 0, variant 0
        0x12000011, base(a->vertices.addr), vaddr(a), 0x04030003, 0x0B000000,
        // strip 0, variant 1: the second item changes the vertex type, not the BASE
        0x12000011, base(b->vertices.addr), vaddr(b), 0x04040004, 0x12000012, 0x02000000 | (c->indices.addr & 0xFFFFFF),
        vaddr(c), 0x04030006, 0x0B000000,
        // strip 1: an item without vertex data
        0x12000011, 0x10000000, 0x01000000, 0x04030003, 0x0B000000};
    EXPECT_EQ(std::vector<uint32_t>(words, words + expected.size()), expected);

    auto table = [&](uint32_t strip) {
        return guest::FromGuest<uint32_t>(VtgRd32((VtgPrimitive__BeginStrips(primitive) + strip)->data.get()), 2);
    };
    EXPECT_EQ(table(0)[0], guest::ToGuest(words));
    EXPECT_EQ(table(0)[1], guest::ToGuest(words + 5));
    EXPECT_EQ(table(1)[0], guest::ToGuest(words + 14));
}

TEST(VtgModelFile, CommandsThatDoNotFitLeaveTheFileInOffsetForm)
{
    ModelDesc d = SampleModel();
    d.spareCommandWords = -10;
    GuestCopy g(writers::WriteModel(d));
    std::vector<uint8_t> original = g.Bytes();
    EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), kVtgBadOffset);
    EXPECT_EQ(g.Bytes(), original);
}

// Loading writes into the file (command words, strip tables): a file where
// those writes would land on its tree or header is refused before any of them.
TEST(VtgModelFile, WritesOverWhatTheFileReadsAreRefused)
{
    // Record fields count from the record, node fields from byte 16.
    auto pointAt = [](GuestCopy &g, uint32_t record, uint32_t target) { Patch32(g, record, target - record); };
    {
        GuestCopy g(writers::WriteModel(SampleModel()));
        // The command words start at the header's rest-matrix field.
        uint32_t record = 16 + VtgRd32(g.p + RootChildAt(g, 7));
        pointAt(g, record, 16 + File(g)->root.data.addr + offsetof(VtgModelHeader, restLocal));
        std::vector<uint8_t> original = g.Bytes();
        EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), kVtgBadOffset);
        EXPECT_EQ(File(g)->state, 0u);
        EXPECT_EQ(g.Bytes(), original);
    }
    {
        GuestCopy g(writers::WriteModel(SampleModel()));
        // Find the first strip's record in pointer form, then go back to offsets.
        ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 0);
        VtgChunk *mesh = VtgModel__GetMesh(&File(g)->root, 0);
        VtgChunk *primitive = VtgChunk__GetListItem(VtgChunk__GetListItem(VtgMesh__GetRigidPart(mesh), 1, 0), 0, 0);
        uint32_t record = uint32_t(VtgPrimitive__BeginStrips(primitive)->data.get() - g.p);
        ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 0), 0);
        // Its variant table over the root node.
        pointAt(g, record, 16);
        std::vector<uint8_t> original = g.Bytes();
        EXPECT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), kVtgBadOffset);
        EXPECT_EQ(g.Bytes(), original);
    }
}

TEST(VtgModelFile, EmptyMeshListCompilesNothing)
{
    ModelDesc d = SampleModel();
    d.meshes.clear();
    d.nodes[1].meshRefs.clear();
    GuestCopy g(writers::WriteModel(d));
    ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 0);
    EXPECT_EQ(VtgModelFile__Compile(File(g)), 0);
}

TEST(VtgChunkFindChild, BinarySearchOverSortedNames)
{
    ModelDesc d = SampleModel();
    d.materials.clear();
    for (const char *n : {"a", "b", "c", "d", "e"}) d.materials.push_back({n, {}});
    d.meshes[0].rigidGroups[0][0].material = 0;
    GuestCopy g(writers::WriteModel(d));
    ASSERT_EQ(VtgModelFile__SetRelocation(File(g), g.size, 1), 0);
    const VtgChunk *root = &File(g)->root;
    struct Case {
        uint32_t list;
        const char *name;
        int expected;
    };
    const Case cases[] = {
        {0, "a", 0}, {0, "c", 2}, {0, "e", 4}, {0, "b", 1}, {0, "d", 3},
        {0, "", -1}, {0, "0", -1}, {0, "f", -1}, {0, "cc", -1},
        {2, "body", 0}, {2, "bod", -1}, {2, "body2", -1},   // one child
        {5, "body", -1},                                      // no children
    };
    for (const Case &c : cases)
        EXPECT_EQ(VtgChunk__FindChild(VtgChunk__GetChild(root, c.list), c.name), c.expected) << c.list << " " << c.name;
}

class SampleModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(VtgModelFile__SetRelocation(file, g.size, 1), 0); }
    GuestCopy g{writers::WriteModel(SampleModel())};
    VtgModelFile *file = g.As<VtgModelFile>();
    VtgChunk *root = &file->root;
};

TEST_F(SampleModelTest, LookupsByNameAndIndex)
{
    EXPECT_EQ(VtgModelFile__GetNodeCount(file), 3u);
    EXPECT_EQ(VtgModelFile__FindNodeIndex(file, "n2"), 2);
    EXPECT_EQ(VtgModelFile__FindNodeIndex(file, "n3"), -1);
    EXPECT_STREQ(VtgModelFile__GetNodeName(file, 1), "n1");
    EXPECT_EQ(VtgModelFile__GetNodeName(file, 5), nullptr);
    EXPECT_EQ(VtgModelFile__GetTextureNameCount(file), 2u);
    EXPECT_EQ(VtgModelFile__FindTextureName(file, "tex1"), 1);
    EXPECT_EQ(VtgModelFile__FindTextureName(file, "tex2"), -1);
    EXPECT_EQ(VtgModelFile__GetHeaderCount(file), 7u);
    EXPECT_EQ(VtgModel__HasMaterial(root, "mat_b"), 1);
    EXPECT_EQ(VtgModel__HasMaterial(root, "mat_c"), 0);
    EXPECT_EQ(VtgModel__FindMaterial(root, "mat_b"), VtgChunk__GetListItem(root, 0, 1));
    EXPECT_EQ(VtgModel__FindMaterial(root, "mat_c"), nullptr);
    EXPECT_EQ(VtgMaterial__GetLayerCount(VtgModel__FindMaterial(root, "mat_a")), 2u);
    EXPECT_EQ(VtgModel__HasMesh(root, "body"), 1);
    EXPECT_EQ(VtgModel__FindMesh(root, "body"), VtgModel__GetMesh(root, 0));
    EXPECT_EQ(VtgMesh__HasRigidPart(VtgModel__GetMesh(root, 0)), 1);
    EXPECT_EQ(VtgMesh__HasSkinnedPart(VtgModel__GetMesh(root, 0)), 0);
    VtgChunk *n1 = VtgModel__GetNode(root, 1);
    EXPECT_EQ(VtgNode__GetMeshCount(n1), 1u);
    EXPECT_EQ(VtgNode__HasMeshRef(n1, "body"), 1);
    EXPECT_EQ(VtgNode__FindMeshRef(n1, "body"), VtgNode__GetMeshRef(n1, 0));
    EXPECT_EQ(VtgMeshRef__GetTargetCount(VtgNode__GetMeshRef(n1, 0)), 0u);
    EXPECT_EQ(VtgMeshRef__BeginTargets(VtgNode__GetMeshRef(n1, 0)), VtgMeshRef__EndTargets(VtgNode__GetMeshRef(n1, 0)));
}

TEST_F(SampleModelTest, BindTexturesFirstMatchWinsAndEmptyNamesGetNone)
{
    GuestCopy names(std::vector<uint8_t>{'t', 'e', 'x', '1', 0, 't', 'e', 'x', '0', 0, 0});
    VtgTextureEntry *table = new VtgTextureEntry[5]{};
    table[0].owner = 0;                                                    // empty entry, skipped
    table[1].owner = guest::ToGuest(names.p);          // tex1
    table[2].owner = guest::ToGuest(names.p + 5);      // tex0
    table[3].owner = guest::ToGuest(names.p);          // tex1 again
    table[4].owner = guest::ToGuest(names.p + 10);     // ""
    auto index = [&](uint32_t m, uint32_t l) {
        return int32_t(VtgRd32(VtgMaterial__GetLayer(VtgChunk__GetListItem(root, 0, m), l)->data.get() + kVtgLayerTextureIndex));
    };
    VtgModelFile__BindTextures(file, table, 5);
    EXPECT_EQ(index(0, 0), 2);
    EXPECT_EQ(index(0, 1), 1);
    EXPECT_EQ(index(1, 0), -1);
    EXPECT_EQ(index(1, 1), 1);
    VtgModelFile__BindTextures(file, table, 0);
    for (uint32_t m = 0; m < 2; m++)
        for (uint32_t l = 0; l < 2; l++) EXPECT_EQ(index(m, l), -1);
    delete[] table;
}

TEST_F(SampleModelTest, WorldMatricesFollowTheParentChain)
{
    VtgMatrix *local = new VtgMatrix[3];
    VtgMatrix *world = new VtgMatrix[3];
    VtgModelFile__GetRestLocalMatrices(file, local);
    EXPECT_EQ(local[2].col[3].z, 3.0f);
    VtgModelFile__CalcWorldMatrices(file, world, local);
    VtgMatrix expected;
    VtgMath__MtxMul(&expected, &local[0], &local[1]);
    VtgMath__MtxMul(&expected, &expected, &local[2]);
    EXPECT_TRUE(VtgMath__MtxEqual(&world[2], &expected));
    EXPECT_TRUE(VtgMath__MtxEqual(&world[0], &local[0]));
    EXPECT_TRUE(VtgMath__MtxEqual(VtgModelFile__GetRestWorldMatrix(file, 2), &expected));
    EXPECT_EQ(VtgModelFile__GetRestWorldMatrix(file, 3), nullptr);
    // In place: world and local may be one array.
    VtgModelFile__CalcWorldMatrices(file, local, local);
    EXPECT_TRUE(VtgMath__MtxEqual(&local[2], &expected));
    delete[] local;
    delete[] world;
}

// A node array that runs off the end of RAM: the nodes inside keep their
// parents, the one cut off is read as unparented.
TEST_F(SampleModelTest, NodesCutOffAtTheEndOfRamAreUnparented)
{
    VtgMatrix local[3], world[3];
    ASSERT_EQ(VtgModelFile__GetRestLocalMatrices(file, local), 0);
    VtgChunk *nodes = VtgChunk__GetChild(root, 3);
    ASSERT_EQ(VtgChunk__GetCount(nodes), 3u);
    const guest::GuestAddr end = guest::kRamBase + guest::RamSize();
    const guest::GuestAddr at = end - uint32_t(2 * sizeof(VtgChunk) + sizeof(VtgChunk) / 2);
    uint8_t *tail = guest::FromGuest<uint8_t>(at, end - at);
    ASSERT_NE(tail, nullptr);
    std::vector<uint8_t> kept(tail, tail + (end - at));
    std::memcpy(tail, guest::FromGuest<VtgChunk>(nodes->children.addr, 2), 2 * sizeof(VtgChunk));
    std::memset(tail + 2 * sizeof(VtgChunk), 0, end - at - 2 * sizeof(VtgChunk));
    const guest::GuestAddr array = nodes->children.addr;
    nodes->children.addr = at;
    VtgModelFile__CalcWorldMatrices(file, world, local);
    nodes->children.addr = array;
    std::memcpy(tail, kept.data(), kept.size());
    VtgMatrix expected;
    VtgMath__MtxMul(&expected, &local[0], &local[1]);
    EXPECT_TRUE(VtgMath__MtxEqual(&world[0], &local[0]));
    EXPECT_TRUE(VtgMath__MtxEqual(&world[1], &expected));
    EXPECT_TRUE(VtgMath__MtxEqual(&world[2], &local[2]));
}

// A write through an overlapping record after relocation (texture binding)
// can leave a header address that is not guest memory.
TEST_F(SampleModelTest, AddressesMovedAfterRelocationReadAsNone)
{
    VtgModelHeader *h = VtgModelFile__GetHeader(file);
    for (Ptr32<VtgMatrix> *m : {&h->restLocal, &h->restWorld}) m->addr = 0xFFFFFFFFu;
    h->textureNames.addr = h->namedNodeIndices.addr = h->namedNodeNames.addr = 0x02000000u;
    VtgMatrix local[3], identity;
    VtgMath__MtxIdentity(&identity);
    EXPECT_EQ(VtgModelFile__GetRestLocalMatrices(file, local), kVtgBadOffset);
    for (const VtgMatrix &m : local) EXPECT_TRUE(VtgMath__MtxEqual(&m, &identity));
    EXPECT_EQ(VtgModelFile__GetRestWorldMatrix(file, 0), nullptr);
    EXPECT_EQ(VtgModelFile__FindNodeIndex(file, "n1"), -1);
    EXPECT_EQ(VtgModelFile__GetNodeName(file, 1), nullptr);
    EXPECT_EQ(VtgModelFile__FindTextureName(file, "tex0"), -1);

    // A table that starts in guest memory and runs out of it is no better.
    h->restWorld.addr = guest::kRamBase + guest::RamSize() - sizeof(VtgMatrix);
    EXPECT_EQ(VtgModelFile__GetRestWorldMatrix(file, 0), nullptr);

    // Records and child arrays moved off their alignment.
    root->data.addr += 2;
    EXPECT_EQ(VtgModelFile__GetHeader(file), nullptr);
    EXPECT_EQ(VtgModelFile__GetHeaderCount(file), 0u);
    root->children.addr += 2;
    EXPECT_EQ(VtgChunk__GetChild(root, 0), nullptr);
    EXPECT_EQ(VtgModelFile__GetNodeCount(file), 0u);
}

TEST_F(SampleModelTest, BoundingSphereAndUvRedirection)
{
    VtgVector centre;
    float radius = 0;
    VtgModelFile__GetBoundingSphere(file, &centre, &radius);
    EXPECT_EQ(centre.x, 1.0f);
    EXPECT_EQ(centre.z, 3.0f);
    EXPECT_EQ(centre.w, 1.0f);
    EXPECT_EQ(radius, 4.0f);

    VtgChunk *withUv = VtgMaterial__GetLayer(VtgModel__FindMaterial(root, "mat_a"), 1);
    VtgChunk *withoutUv = VtgMaterial__GetLayer(VtgModel__FindMaterial(root, "mat_a"), 0);
    auto *uv = static_cast<float *>(GetHeapMng()->Alloc(8, 16, 1));   // guest memory: the layer keeps its address
    EXPECT_EQ(VtgLayer__SetUvOffsetData(withUv, uv), 0);
    EXPECT_EQ(VtgLayer__GetUvOffsetData(withUv), uv);
    std::vector<uint8_t> before = g.Bytes();
    EXPECT_EQ(VtgLayer__SetUvOffsetData(withoutUv, uv), 1);
    EXPECT_EQ(VtgLayer__GetUvOffsetData(withoutUv), nullptr);
    EXPECT_EQ(g.Bytes(), before);
    GetHeapMng()->Free(uv);
}

}  // namespace
