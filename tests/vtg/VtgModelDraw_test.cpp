// Model drawing: results, the segments filed per material, shared and private
// material states, culling and the clipping path, and golden pictures of a lit
// textured cube and a bending skinned arm.
#include "vtg/VtgModelDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VtgDrawFixture.h"
#include "platform/ge/GeImage.h"

namespace {

using namespace drawtest;

struct FloatVertex {
    float x, y, z;
};

// A unit square's corners in strip order, in guest memory.
const FloatVertex* SquareVertices(Guest& mem) {
    // The corners run in a zigzag, so vertices 0, 1, 2 and then 1, 2, 3 make the two triangles
    // that fill the square. The array is local, so what the caller gets is the guest copy, which
    // lives as long as mem.
    FloatVertex v[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    return mem.Copy(v, 4);
}

// Starts from the identity, so only the fourth column carries the move. Tests rely on that layout
// when they read base.col[3] as the model's position.
VtgMatrix Translation(float x, float y, float z) {
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    m.col[3] = VtgVector{x, y, z, 1};
    return m;
}

// Segments of a sort list: (key, words) of each state or direct segment.
std::vector<std::pair<uint32_t, uint32_t>> Segments(const VtgSortList* list) {
    // A direct segment has a start, and its kindOrEnd is then an end address. A state segment has
    // no start, its kindOrEnd is a tag, and its bounds sit in args[2] and args[3]. The mask drops
    // the top two address bits so that both ends are in the same view: a start of 0x48800000 and
    // an end of 0x08800010 give 16 bytes, or 4 words. Nodes of other kinds are left out.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const VtgSortNode* n = list->first.get(); n; n = n->next.get()) {
        // Starts are kept in the uncached view.
        if (n->start) out.emplace_back(n->key, (n->kindOrEnd - (n->start & 0x3FFFFFFF)) / 4);
        else if (n->kindOrEnd == kVtgNodeStateSegment)
            out.emplace_back(n->key, (n->args[3] - (n->args[2] & 0x3FFFFFFF)) / 4);
    }
    return out;
}

// Counts the states that can be found through the packet's buckets. Each non-empty bucket heads a
// ring that leads back to its first state, so the head is counted before the test; testing first
// would count nothing. States kept out of the buckets do not show here, which the tint test relies
// on.
uint32_t CountStates(const VtgPacket* p) {
    uint32_t n = 0;
    for (uint32_t head : p->materialBuckets) {
        if (!head) continue;
        const auto* h = guest::FromGuest<VtgMaterialState>(head);
        const VtgMaterialState* s = h;
        do ++n, s = s->next.get();
        while (s != h);
    }
    return n;
}

// A rigid part, a single-bone part and a 3-bone skinned part; material 0 is
// unsorted, material 1 sorted, both with two layers.
class SyntheticModelTest : public ::testing::Test {
protected:
    // Builds the whole model in guest memory. The tests depend on its exact numbers of strips,
    // layers and bones for their segment sizes and matrix counts, so a change here has to be
    // followed through the expectations below.
    SyntheticModelTest() {
        const VtgColor grey{0.5f, 0.5f, 0.5f, 1};
        const VtgMatrix unit = BoxMatrix(0, 0, 0, 1, 1, 1);
        const FloatVertex* verts = SquareVertices(mem);
        // Makes one strip with the given number of variants, each a vertex item over the same
        // square. A primitive that draws both layers is given two variants, one that skips a layer
        // needs only one.
        auto strip = [&](int variants) {
            std::vector<std::vector<VtgChunk>> vs;
            for (int i = 0; i < variants; ++i) vs.push_back({t.Item(0x180, 4, verts)});
            return t.Strip(BoxMatrix(0, 0, 0, 1, 1, 0.1f), std::move(vs));
        };
        std::vector<VtgChunk> materials = {
            t.Material(0, {t.Layer(-1, 2, 1, 0, &grey), t.Layer(-1, 17, 1, 0, &grey)}),
            t.Material(1, {t.Layer(-1, 2, 0, 0, nullptr), t.Layer(-1, 2, 0, 0, nullptr)})};
        // The braces hold one entry for each of the material's two layers, and -1 leaves that
        // layer out. primA draws both layers, primB only the first.
        const VtgChunk primA = t.Primitive(0, {0, 1}, unit, {strip(2)});
        // Two strips in one primitive of the sorted material, so that the first test can see them
        // filed as two segments and not as one.
        const VtgChunk primB = t.Primitive(1, {0, -1}, unit, {strip(1), strip(1)});
        std::vector<VtgMatrix> inverse(3, *VtgMath__GetIdentityMatrix());
        std::vector<VtgChunk> meshes = {
            t.RigidMesh(unit, {{primA, primB}}),
            t.SkinnedMesh(inverse, {{{1}, 8, {t.Primitive(0, {0, -1}, unit, {strip(1)})}}}, {unit, unit, unit}),
            t.SkinnedMesh(inverse, {{{0, 1, 2}, 0, {t.Primitive(1, {1, 0}, unit, {strip(2)})}}},
                          {unit, unit, unit})};
        // Taken by reference so that the array itself is filled; the tests later hide the nodes
        // and show them again through these pointers.
        for (auto*& a : attr) a = t.Attributes();
        std::vector<VtgChunk> nodes = {t.SceneNode({t.MeshRef(0)}, attr[0]),
                                       t.SceneNode({t.MeshRef(1, {0, 1, 2})}, attr[1]),
                                       t.SceneNode({t.MeshRef(2, {0, 1, 2})}, attr[2])};
        // The tests of this fixture pass no node matrices to the draw, so these rest matrices
        // place the parts. The rigid part's centre at x = -2 under a base at z = 20 gives the
        // point (-2, 0, 20) that the sort key test expects.
        std::vector<VtgMatrix> rest = {Translation(-2, 0, 0), Translation(0, 0, 0), Translation(2, 0, 0)};
        model = t.Model(std::move(materials), std::move(meshes), std::move(nodes), rest, BoxMatrix(0, 0, 0, 4, 2, 1));
        // The states are looked up by these material chunks, so they are taken from the finished
        // model and not from the vector that was moved into it.
        material0 = VtgChunk__GetListItem(&model->root, 0, 0);
        material1 = VtgChunk__GetListItem(&model->root, 0, 1);
    }
    // Members are built in the order they are declared, and both the tree and the frame are built
    // from mem, so mem has to stay first.
    Guest mem;
    Tree t{mem};
    Frame frame{mem};
    VtgModelFile* model;
    VtgNodeAttributes* attr[3];
    const VtgChunk* material0;
    const VtgChunk* material1;
    VtgMatrix base = Translation(0, 0, 20);
};

TEST_F(SyntheticModelTest, FilesOneSegmentPerMaterialOrPerSortedStrip) {
    EXPECT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &base, nullptr), 0u);
    // The draw has already made these states. Asking again with the same material and no
    // attributes finds them, and with them the segments that were just filed.
    const VtgMaterialState* m0 = VtgMaterialState__Get(frame.packet, material0, nullptr);
    const VtgMaterialState* m1 = VtgMaterialState__Get(frame.packet, material1, nullptr);
    EXPECT_EQ(m0->sorted, 0u);
    EXPECT_EQ(m1->sorted, 1u);
    // Material 0: the rigid primitive (L, then two layers of one strip) and the
    // single-bone one (L and layer 0 only: its map skips layer 1).
    const auto s0 = Segments(m0->segments.get());
    // An assertion and not an expectation, because the lines below index the vector and would read
    // past its end if a segment were missing.
    ASSERT_EQ(s0.size(), 2u);
    // L takes 2 words and each layer of a strip takes 4, so two layers of one strip give 2 + 8 =
    // 10 words. The key stays 0 because this material is not sorted.
    EXPECT_EQ(s0[0], std::make_pair(0u, 2u + 8u));
    EXPECT_EQ(s0[1], std::make_pair(0u, 2u + 4u));
    // Material 1: one segment per strip, keyed by depth: two rigid strips with
    // layer 0 only, then the skinned strip with both layers.
    const auto s1 = Segments(m1->segments.get());
    ASSERT_EQ(s1.size(), 3u);
    EXPECT_EQ(s1[0].second, 2u + 4u);
    EXPECT_EQ(s1[1].second, 2u + 4u);
    EXPECT_EQ(s1[2].second, 2u + 8u);
    // Rigid strips sort by their box centre under the node world, skinned ones by the base.
    const VtgVector rigidCentre{-2, 0, 20, 1};
    // The strip's box is centred on the origin, so its centre in the world is simply the node's
    // offset plus the base.
    EXPECT_EQ(s1[0].first, VtgContext__SortKey(VtgCamera__GetDepth(frame.camera, &rigidCentre)));
    EXPECT_EQ(s1[2].first, VtgContext__SortKey(VtgCamera__GetDepth(frame.camera, &base.col[3])));
}

TEST_F(SyntheticModelTest, SecondDrawSharesStatesAndWritesOnlyMatricesAndSegments) {
    ASSERT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &base, nullptr), 0u);
    const uint32_t states = CountStates(frame.packet), blocks = frame.packet->blockCount;
    EXPECT_EQ(states, 2u);
    // Taken after the first draw, so the scan below sees only the words that the second draw adds.
    const guest::GuestAddr from = frame.ctx->writePointer;
    ASSERT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &base, nullptr), 0u);
    EXPECT_EQ(CountStates(frame.packet), states);
    EXPECT_EQ(frame.packet->blockCount, blocks);
    const uint32_t* w = guest::FromGuest<uint32_t>(from);
    const uint32_t* end = guest::FromGuest<uint32_t>(frame.ctx->writePointer);
    uint32_t worlds = 0, bones = 0;
    for (const uint32_t* p = w; p < end; ++p) {
        EXPECT_NE(*p, 0x17000001u) << "a state list was written again";
        EXPECT_NE(*p, 0x3C000000u) << "a camera was written again";
        // A comparison adds 1 for a match and 0 otherwise. The world command is matched as a whole
        // word, the bone command by its top byte alone.
        worlds += *p == 0x3A000000;
        bones += *p >> 24 == 0x2A;
    }
    EXPECT_EQ(worlds, 3u);  // rigid group, single bone, skinned group's base
    // The single-bone part adds nothing here: its matrix is written as a world matrix, which is
    // why it is counted in the line above.
    EXPECT_EQ(bones, 3u);   // the three bones of the skinned group
}

// Every actor draws under a light set of its own: sets that emit the same
// words share the material states, any difference gets states of its own.
TEST_F(SyntheticModelTest, LightSetsAlikeShareStatesAndDifferentOnesDoNot) {
    // The change is a plain function pointer, which works because the lambdas below capture
    // nothing. They get the description and the three lights as arguments and touch only what
    // their case is about.
    struct Case {
        const char* what;
        void (*change)(VtgLightDesc&, VtgDirLight*, VtgPointLight*, VtgSpotLight*);
        bool shared;
    };
    const Case cases[] = {
        {"the same lights", [](VtgLightDesc&, VtgDirLight*, VtgPointLight*, VtgSpotLight*) {}, true},
        {"ambient", [](VtgLightDesc& d, VtgDirLight*, VtgPointLight*, VtgSpotLight*) { d.ambient.g = 0.5f; }, false},
        {"ambient alpha", [](VtgLightDesc& d, VtgDirLight*, VtgPointLight*, VtgSpotLight*) { d.ambient.a = 0.5f; },
         false},
        {"direction", [](VtgLightDesc&, VtgDirLight* l, VtgPointLight*, VtgSpotLight*) { l->direction.y = 0.6f; },
         false},
        {"colour", [](VtgLightDesc&, VtgDirLight* l, VtgPointLight*, VtgSpotLight*) { l->color.b = 0.0f; }, false},
        {"one light fewer", [](VtgLightDesc& d, VtgDirLight*, VtgPointLight*, VtgSpotLight*) { d.dirCount = 0; },
         false},
        {"a point light more",
         [](VtgLightDesc& d, VtgDirLight*, VtgPointLight*, VtgSpotLight*) { d.pointCount = 1; }, false},
        {"a spot light more",
         [](VtgLightDesc& d, VtgDirLight*, VtgPointLight*, VtgSpotLight*) { d.spotCount = 1; }, false},
    };
    auto* dir = mem.Alloc<VtgDirLight>(sizeof(VtgDirLight));
    auto* point = mem.Alloc<VtgPointLight>(sizeof(VtgPointLight));
    auto* spot = mem.Alloc<VtgSpotLight>(sizeof(VtgSpotLight));
    // Writes all three lights afresh on each call, so a change made by one case, such as
    // direction.y set to 0.6, is gone before the next. The point and spot pointers are set
    // although no such light is counted yet; a case then adds one just by raising the count.
    auto desc = [&] {
        *dir = VtgDirLight{{-0.4f, -0.6f, -1.0f, 0}, {1, 1, 1, 1}};
        *point = VtgPointLight{{0, 1, 2, 1}, {1, 0.5f, 0.25f, 1}};
        *spot = VtgSpotLight{{0, 1, 2, 1}, {0, 0, 1, 0}, {1, 1, 1, 1}, 0.2f, 0.4f};
        VtgLightDesc d;
        VtgLight__InitDesc(&d);
        d.ambient = VtgColor{0.25f, 0.25f, 0.25f, 1};
        d.dirCount = 1;
        d.dirs = dir;
        d.points = point;
        d.spots = spot;
        return d;
    };
    const VtgLightDesc first = desc();
    // The reference set. Each case is compared with it, and m0 is the state built while it is the
    // packet's current set.
    VtgLightSet* own = VtgLight__CreateSet(frame.ctx, &first);
    VtgPacket__SetLights(frame.packet, own);
    const VtgMaterialState* m0 = VtgMaterialState__Get(frame.packet, material0, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VtgLightDesc d = desc();
        c.change(d, dir, point, spot);
        VtgLightSet* other = VtgLight__CreateSet(frame.ctx, &d);
        EXPECT_EQ(VtgLight__SameSet(own, other), c.shared);
        // Asked both ways round because the sets can differ in length: a comparison that stopped
        // at the end of its first argument could call a shorter set equal to a longer one.
        EXPECT_EQ(VtgLight__SameSet(other, own), c.shared);
        EXPECT_TRUE(VtgLight__SameSet(other, other));
        EXPECT_FALSE(VtgLight__SameSet(other, nullptr));
        // The state lookup takes no lights of its own and goes by the packet's current set, so the
        // set has to be switched before the state is asked for.
        VtgPacket__SetLights(frame.packet, other);
        const VtgMaterialState* m = VtgMaterialState__Get(frame.packet, material0, nullptr);
        EXPECT_EQ(m == m0, c.shared);
        // A state of its own is found again under its own lights.
        EXPECT_EQ(VtgMaterialState__Get(frame.packet, material0, nullptr), m);
        // Going back to the first lights must find m0 again, which shows that states for other
        // lights are kept beside it and do not replace it.
        VtgPacket__SetLights(frame.packet, own);
        EXPECT_EQ(VtgMaterialState__Get(frame.packet, material0, nullptr), m0);
    }
    EXPECT_TRUE(VtgLight__SameSet(nullptr, nullptr));
    // A model drawn under lights alike builds no state of its own.
    const VtgLightDesc again = desc();
    VtgPacket__SetLights(frame.packet, VtgLight__CreateSet(frame.ctx, &again));
    // By now there is m0 and one state for each of the seven cases that differ, 8 in all. The draw
    // finds m0 for material 0 and adds one for material 1, which makes 9.
    const uint32_t states = CountStates(frame.packet);
    ASSERT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &base, nullptr), 0u);
    EXPECT_EQ(CountStates(frame.packet), states + 1);  // material 1, not yet asked for
}

TEST_F(SyntheticModelTest, NothingVisibleGivesThirteenAndWritesNothing) {
    for (VtgNodeAttributes* a : attr) a->visible = 0;
    // Both the write pointer and the top of the allocations are kept, so that output left behind
    // in either place is noticed.
    const guest::GuestAddr write = frame.ctx->writePointer, top = frame.ctx->allocTop;
    EXPECT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &base, nullptr), kVtgDrawNothing);
    EXPECT_EQ(frame.ctx->writePointer, write);
    EXPECT_EQ(frame.ctx->allocTop, top);
    // The nodes are shown again first; otherwise the next draw would return the same code because
    // of the hidden nodes, and the box would not be tested.
    for (VtgNodeAttributes* a : attr) a->visible = 1;
    // Behind the camera: the whole-model box fails and nothing is written.
    const VtgMatrix behind = Translation(0, 0, -50);
    EXPECT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &behind, nullptr), kVtgDrawNothing);
    EXPECT_EQ(frame.ctx->writePointer, write);
    EXPECT_EQ(frame.ctx->allocTop, top);
}

TEST_F(SyntheticModelTest, TintedNodeGetsAPrivateStateEachTime) {
    VtgNodeAttributes* tinted = t.Attributes();
    tinted->tint = 1;
    tinted->color = VtgColor{1, 0, 0, 1};
    const VtgMaterialState* shared = VtgMaterialState__Get(frame.packet, material0, nullptr);
    // Attributes that neither tint nor shift the order key count as none at all: the node gets the
    // same state as a lookup with a null pointer.
    EXPECT_EQ(VtgMaterialState__Get(frame.packet, material0, attr[0]), shared);
    const VtgMaterialState* a = VtgMaterialState__Get(frame.packet, material0, tinted);
    const VtgMaterialState* b = VtgMaterialState__Get(frame.packet, material0, tinted);
    EXPECT_NE(a, shared);
    EXPECT_NE(a, b);
    // Two private states have been made, yet the count is still 1. They are not in the buckets, so
    // a later lookup cannot pick up a tinted state for an untinted node.
    EXPECT_EQ(CountStates(frame.packet), 1u);
    // The tint is the layer's material colour.
    const uint32_t* list = guest::FromGuest<uint32_t>(a->layers.get()[0]);
    bool red = false;
    // Looks for the colour word up to the list's last word, with 64 words as a limit should that
    // word not turn up. Red 1 with green and blue 0 leaves 0x0000FF in the low 24 bits; the
    // layer's own colour is grey and would not match.
    for (int i = 0; i < 64 && list[i] != 0x0B000000; ++i) red |= list[i] == 0x550000FFu;
    EXPECT_TRUE(red);
    // An order-key offset alone also makes the state private.
    VtgNodeAttributes* shifted = t.Attributes();
    shifted->orderKeyOffset = 2.0f;
    EXPECT_NE(VtgMaterialState__Get(frame.packet, material0, shifted), shared);
}

TEST(VtgModelDrawClipTest, DrawFlagSendsCrossingStripsThroughTheClipper) {
    Guest mem;
    Tree t{mem};
    Frame frame{mem};
    const VtgColor white{1, 1, 1, 1};
    // A floor strip from behind the camera to depth 20, and one wholly behind.
    FloatVertex floor[4] = {{-3, 1, -10}, {3, 1, -10}, {-3, 1, 20}, {3, 1, 20}};
    FloatVertex back[4] = {{-3, 1, -30}, {3, 1, -30}, {-3, 1, -20}, {3, 1, -20}};
    // The box is given as centre and half size: z = 5 and 15 span -10 to 20, the same depths as
    // the floor's vertices. It has to reach both sides of the camera for the strip to count as
    // crossing.
    const VtgChunk crossing =
        t.Strip(BoxMatrix(0, 1, 5, 3, 0.01f, 15), {{t.Item(0x180, 4, mem.Copy(floor, 4))}});
    const VtgChunk behind = t.Strip(BoxMatrix(0, 1, -25, 3, 0.01f, 5), {{t.Item(0x180, 4, mem.Copy(back, 4))}});
    // Centre -5 and half size 25 span -30 to 20, which takes in both strips. The primitive as a
    // whole is therefore kept, and the decision falls to each strip on its own.
    const VtgMatrix primBox = BoxMatrix(0, 1, -5, 3, 0.01f, 25);
    VtgModelFile* model = t.Model({t.Material(0, {t.Layer(-1, 2, 0, 0, &white)})},
                                  {t.RigidMesh(primBox, {{t.Primitive(0, {0}, primBox, {crossing, behind})}})},
                                  {t.SceneNode({t.MeshRef(0)})}, {*VtgMath__GetIdentityMatrix()}, primBox);
    const VtgChunk* material = VtgChunk__GetListItem(&model->root, 0, 0);
    // Has to be set before the draw, since the choice between plain strips and clipped fans is
    // made while the model is drawn.
    VtgContext__SetDrawFlag(frame.ctx, 1);
    ASSERT_EQ(VtgModel__Draw(frame.packet, model, nullptr, VtgMath__GetIdentityMatrix(), nullptr), 0u);
    const VtgMaterialState* m = VtgMaterialState__Get(frame.packet, material, nullptr);
    const VtgSortNode* n = m->segments->first.get();
    ASSERT_TRUE(n);
    // L, the layer's state, then inline fans; the strip behind is skipped.
    const uint32_t* w = guest::FromGuest<uint32_t>(n->args[2]);
    const uint32_t* end = guest::FromGuest<uint32_t>(n->args[3]);
    uint32_t fans = 0, strips = 0;
    for (const uint32_t* p = w; p < end; ++p) {
        // The mask drops the low half with the vertex count, so a fan of any size matches:
        // 0x04050004 counts just like 0x04050003.
        fans += (*p & 0xFFFF0000) == 0x04050000;
        strips += (*p & 0xFFFF0000) == 0x04040000;
        // Follows a jump to where the list goes on. The word before it holds the high address bits
        // and the jump the low 24: 0x10080000 and then 0x08812340 lead to 0x08812340. One word is
        // taken off again because the loop steps forward before it reads.
        if (*p >> 24 == 0x08) p = guest::FromGuest<uint32_t>((p[-1] & 0xF0000) << 8 | (*p & 0xFFFFFF)) - 1;
    }
    // How many fans come out depends on how the planes cut the strip, so only their presence is
    // checked. The next line matters as much: not one unclipped strip may be left.
    EXPECT_GE(fans, 1u);
    EXPECT_EQ(strips, 0u);
    VtgContext__SetDrawFlag(frame.ctx, 0);
}

// A white unit square to strip into models, drawn in front of the camera.
class VtgModelMorphTest : public ::testing::Test {
protected:
    // Each call makes a new strip chunk over the same four vertices, so a test can put several
    // strips into one primitive.
    VtgChunk strip() { return t.Strip(box, {{t.Item(0x180, 4, verts)}}); }
    Guest mem;
    Tree t{mem};
    Frame frame{mem};
    const VtgColor white{1, 1, 1, 1};
    // Needs mem, so it has to be declared after it, like the tree and the frame.
    const FloatVertex* verts = SquareVertices(mem);
    const VtgMatrix box = BoxMatrix(0, 0, 0, 1, 1, 1);
    const VtgMatrix base = Translation(0, 0, 20);
};

TEST_F(VtgModelMorphTest, MorphingGroupsWriteWeightsAndBatchUnderAControl) {
    std::vector<VtgChunk> strips;
    for (int i = 0; i < 3; ++i) strips.push_back(strip());
    VtgModelFile* model = t.Model({t.Material(0, {t.Layer(-1, 2, 0, 0, &white)})},
                                  {t.RigidMesh(box, {{t.Primitive(0, {0}, box, std::move(strips))}}, 2)},
                                  {t.SceneNode({t.MeshRef(0, {}, {0.25f, 0.0f, 0.5f})})},
                                  {*VtgMath__GetIdentityMatrix()}, box);
    const guest::GuestAddr from = frame.ctx->writePointer;
    const VtgMorphControl control{0, {0, 0, 0, 0, 0}};
    ASSERT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &base, &control), 0u);
    // The matrix list: world, all eight weights cleared, then the non-zero ones.
    const uint32_t* w = guest::FromGuest<uint32_t>((from + 3) & ~3u);
    EXPECT_EQ(w[0], 0x3A000000u);
    // The world command at index 0 is followed by 12 matrix words, so the weights begin at index
    // 13. They are cleared by 0x2C000000 up to 0x33000000, which keeps weights of an earlier model
    // from acting on this one.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(w[13 + i], (0x2Cu + i) << 24);
    // Target i goes to command 0x2D + i. Target 0 gives 0x2D and target 2 gives 0x2F; target 1 has
    // weight 0 and gets no word, since the clearing has already dealt with it.
    EXPECT_EQ(w[21], VtgGe__CmdF(0x2D, 0.25f));
    EXPECT_EQ(w[22], VtgGe__CmdF(0x2F, 0.5f));
    EXPECT_EQ(w[23], 0x0B000000u);
    // Batched: a state segment holding only the matrix list, then one direct
    // segment with the three strips' pairs.
    const VtgMaterialState* m = VtgMaterialState__Get(frame.packet, VtgChunk__GetListItem(&model->root, 0, 0), nullptr);
    const auto segs = Segments(m->segments.get());
    ASSERT_EQ(segs.size(), 2u);
    // The 2 words are L alone. The strips are not repeated in the state segment but follow in the
    // direct one, 4 words each, 12 in all.
    EXPECT_EQ(segs[0].second, 2u);
    EXPECT_EQ(segs[1].second, 3u * 4u);
}

// Weights past target 6 and groups of more than 8 bones would write outside
// the morph and bone registers: they are dropped, the rest still draws.
TEST_F(VtgModelMorphTest, TargetsAndBoneGroupsPastTheRegistersAreDropped) {
    VtgModelFile* morphed = t.Model({t.Material(0, {t.Layer(-1, 2, 0, 0, &white)})},
                                    {t.RigidMesh(box, {{t.Primitive(0, {0}, box, {strip()})}}, 2)},
                                    {t.SceneNode({t.MeshRef(0, {}, {0, 0, 0, 0, 0, 0, 0.5f, 0.25f, 0.125f})})},
                                    {*VtgMath__GetIdentityMatrix()}, box);
    const guest::GuestAddr from = frame.ctx->writePointer;
    ASSERT_EQ(VtgModel__Draw(frame.packet, morphed, nullptr, &base, nullptr), 0u);
    const uint32_t* w = guest::FromGuest<uint32_t>((from + 3) & ~3u);
    // Target 6 maps to 0x2D + 6 = 0x33, the last of the eight weight commands. Targets 7 and 8
    // would map to 0x34 and 0x35, so the list has to end right after this word.
    EXPECT_EQ(w[21], VtgGe__CmdF(0x33, 0.5f));
    EXPECT_EQ(w[22], 0x0B000000u);

    // Eight bones still fit and the model draws. With nine the only group is dropped, nothing else
    // is left to draw, and the result is the one for an empty draw.
    struct Case {
        uint32_t bones;
        uint32_t result;
    } cases[] = {{8, 0}, {9, 13}};
    for (const Case& c : cases) {
        // Every bone points at index 0 and node 0, and every matrix is the identity: only the
        // number of bones matters here.
        std::vector<uint16_t> bones(c.bones, 0), boneToNode(c.bones, 0);
        std::vector<VtgMatrix> perBone(c.bones, *VtgMath__GetIdentityMatrix());
        VtgModelFile* skinned = t.Model({t.Material(0, {t.Layer(-1, 2, 0, 0, &white)})},
                                        {t.SkinnedMesh(perBone, {{bones, 0, {t.Primitive(0, {0}, box, {strip()})}}},
                                                       perBone)},
                                        {t.SceneNode({t.MeshRef(0, boneToNode)})},
                                        {*VtgMath__GetIdentityMatrix()}, box);
        EXPECT_EQ(VtgModel__Draw(frame.NewPacket(), skinned, nullptr, &base, nullptr), c.result) << c.bones;
    }
}

// Golden pictures under the usual camera. --update-golden rewrites them.
bool UpdateGolden() {
    for (const std::string& a : ::testing::internal::GetArgvs())
        if (a == "--update-golden") return true;
    return false;
}

// Compares a picture with its stored reference, or replaces the reference when asked to. The
// assertions leave only this helper, not the test that called it, so calls belong at a test's end.
void ExpectGolden(const ge::Image& actual, const std::string& name) {
    std::string err;
    // Written before anything can fail, so the actual picture is there to look at after a mismatch
    // or when the reference is missing.
    ge::WritePng(name + ".actual.png", actual, &err);
    const char* dir = std::getenv("VOSK_TEST_SOURCE");
    const std::string ref = std::string(dir ? dir : ".") + "/fixtures/" + name + ".png";
    if (UpdateGolden()) {
        ASSERT_TRUE(ge::WritePng(ref, actual, &err)) << err;
        return;
    }
    ge::Image expected;
    ASSERT_TRUE(ge::ReadPng(ref, expected, &err)) << err << " (run with --update-golden to create it)";
    // The loop below indexes both pictures with the same offset, so their sizes must agree before
    // it starts.
    ASSERT_EQ(expected.rgba.size(), actual.rgba.size());
    size_t off = 0, drawn = 0;
    for (size_t i = 0; i < actual.rgba.size(); i += 4) {
        int worst = 0;
        // A pixel is judged by its worst colour channel, and alpha is ignored. Differences of up
        // to 3 steps pass, which leaves room for small rounding changes.
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(actual.rgba[i + c] - expected.rgba[i + c]));
        off += worst > 3;
        drawn += actual.rgba[i] != 0x20 || actual.rgba[i + 1] != 0x20 || actual.rgba[i + 2] != 0x30;
    }
    // One pixel in a thousand may be off, rounded down: a picture of 480 by 272 has 130560 pixels
    // and may differ in 130.
    EXPECT_LE(off, actual.rgba.size() / 4 / 1000) << name << ": " << off << " pixels differ";
    // Guards against two blank pictures that agree perfectly, as would happen if the references
    // were rewritten while nothing was being drawn.
    EXPECT_GT(drawn, 2000u) << name << " is empty";
}

// The camera's flip applied once: a triangle in front of the eye, apex up
// (smaller y) and its long leg to the right (+x), shows that way on screen.
TEST(VtgModelScreenTest, TriangleInFrontIsUprightAndNotMirrored) {
    Guest mem;
    Tree t{mem};
    Frame frame{mem};
    const VtgColor white{1, 1, 1, 1};
    // The triangle is lopsided on purpose: it reaches 2 to the left and 6 to the right, so a
    // mirrored picture cannot be taken for a correct one.
    FloatVertex v[3] = {{0, -2, 0}, {-2, 2, 0}, {6, 2, 0}};
    const VtgMatrix box = BoxMatrix(2, 0, 0, 4, 2, 0.1f);
    VtgModelFile* model =
        t.Model({t.Material(0, {t.Layer(-1, 2, 0, 0, &white)})},
                {t.RigidMesh(box, {{t.Primitive(0, {0}, box, {t.Strip(box, {{t.Item(0x180, 3, mem.Copy(v, 3))}})})}})},
                {t.SceneNode({t.MeshRef(0)})}, {*VtgMath__GetIdentityMatrix()}, box);
    const VtgMatrix base = Translation(0, 0, 20);
    ASSERT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &base, nullptr), 0u);
    const ge::Image img = frame.Render();
    // On screen: apex near (240, 86), corners near (187, 186) and (400, 186).
    auto drawn = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &img.rgba[(y * img.width + x) * 4];
        return p[0] != 0x20 || p[1] != 0x20 || p[2] != 0x30;
    };
    // The outside points are chosen to be hit when something is turned: (100, 182) lies where the
    // long leg would be if left and right were swapped, (380, 90) where it would be if the picture
    // stood on its head.
    const struct { uint32_t x, y; bool inside; } probes[] = {
        {245, 100, true}, {380, 182, true}, {200, 182, true},   // apex, long leg, short leg
        {100, 182, false}, {380, 90, false}, {245, 195, false},  // mirrored or upside down
    };
    for (const auto& p : probes) EXPECT_EQ(drawn(p.x, p.y), p.inside) << p.x << ", " << p.y;
}

struct TexNormalVertex {  // 0x1E3
    // The vertices are copied to guest memory byte for byte, so the order and size of these eight
    // floats must match what the item's type 0x1E3 describes.
    float u, v, nx, ny, nz, x, y, z;
};

TEST(VtgModelGoldenTest, LitTexturedCulledCube) {
    Guest mem;
    Tree t{mem};
    Frame frame{mem};
    auto* texels = mem.Alloc<uint32_t>(16 * 16 * 4);
    // The squares are 4 texels wide: at (0, 0) the sum is 0 and gives the darker colour, at (4, 0)
    // it is 1 and gives white.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) texels[y * 16 + x] = ((x / 4 + y / 4) & 1) ? 0xFFFFFFFF : 0xFF2060C0;
    auto* tex = mem.Alloc<VtgTexture>(sizeof(VtgTexture));
    VtgTexture__Init(tex);
    tex->fixed = 1;
    tex->state = 1;
    const guest::GuestAddr ta = guest::ToGuest(texels);
    // The texel address is split over two words. For 0x08812340 the low 24 bits give 0xA0812340,
    // and the bits above them go to bit 16 of the next word, which makes 0xA8080010 together with
    // the 16.
    const uint32_t cmds[] = {0xC2000000, 0xC3000003, 0xA0000000 | (ta & 0xFFFFFF),
                             0xA8000000 | (ta >> 24 & 0xF) << 16 | 16, 0xB8000404, 0xCB000000};
    std::memcpy(tex->commands, cmds, sizeof cmds);
    tex->commandCount = 6;
    auto* table = mem.Alloc<VtgTextureEntry>(sizeof(VtgTextureEntry));
    *table = VtgTextureEntry{0, tex, {}, 0};
    VtgContext__SetTextureTable(frame.ctx, table, 1);

    static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<VtgChunk> strips;
    for (const auto& f : kFaces) {
        // Two axes that span the face: a is the normal with its components shifted round, b the
        // cross product of normal and a. For (1, 0, 0) they are (0, 0, 1) and (0, -1, 0). The
        // cross product of a and b is the normal again on all six faces, so they all wind the same
        // way, which culling depends on.
        const float a[3] = {f[1], f[2], f[0]};
        const float b[3] = {f[1] * a[2] - f[2] * a[1], f[2] * a[0] - f[0] * a[2], f[0] * a[1] - f[1] * a[0]};
        const float corner[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        TexNormalVertex v[4];
        for (int i = 0; i < 4; ++i) {
            const float* c = corner[i];
            // Corner values of -1 and 1 become texture coordinates 0 and 1, so each face shows the
            // whole texture once. The position is the face's centre plus the corner's share of
            // both axes.
            v[i] = {(c[0] + 1) / 2, (c[1] + 1) / 2, f[0], f[1], f[2], f[0] + a[0] * c[0] + b[0] * c[1],
                    f[1] + a[1] * c[0] + b[1] * c[1], f[2] + a[2] * c[0] + b[2] * c[1]};
        }
        strips.push_back(t.Strip(BoxMatrix(f[0], f[1], f[2], 1, 1, 1), {{t.Item(0x1E3, 4, mem.Copy(v, 4))}}));
    }
    const VtgColor white{1, 1, 1, 1};
    const VtgMatrix box = BoxMatrix(0, 0, 0, 1, 1, 1);
    VtgModelFile* model = t.Model({t.Material(0, {t.Layer(0, 2, 1, 2, &white)})},
                                  {t.RigidMesh(box, {{t.Primitive(0, {0}, box, std::move(strips))}})},
                                  {t.SceneNode({t.MeshRef(0)})}, {*VtgMath__GetIdentityMatrix()}, box);
    VtgMatrix base;
    const VtgVector turn{0.5f, 0.7f, 0, 0}, at{0, 0, 9, 1};
    // Turned about two axes so that more than one side of the cube is seen, each at its own angle
    // to the light, then moved 9 in front of the camera.
    VtgMath__MtxRotateXYZ(&base, VtgMath__GetIdentityMatrix(), &turn);
    VtgMath__MtxTranslate(&base, &base, &at);
    ASSERT_EQ(VtgModel__Draw(frame.packet, model, nullptr, &base, nullptr), 0u);
    ExpectGolden(frame.Render(), "vtg_lit_textured_cube");
}

struct SkinVertex {  // 0x479C: two float weights, 8888 colour, float position
    float w0, w1;
    uint32_t color;
    float x, y, z;
};

TEST(VtgModelGoldenTest, SkinnedArmBends) {
    Guest mem;
    Tree t{mem};
    Frame frame{mem};
    // A ribbon from x = -3 to 3: the upper arm's bone at -3, the forearm's at 0.
    std::vector<SkinVertex> v;
    // Thirteen columns from x = -3 to 3 with two vertices each, lower y first, so the 26 vertices
    // form one strip along the arm.
    for (int i = 0; i <= 12; ++i) {
        const float x = -3.0f + 0.5f * float(i);
        // The forearm's share grows from 0 at x = -1 to 1 at x = 1: at -0.5 it is 0.25, at the
        // elbow 0.5. The upper arm gets the rest, so the two weights add up to 1 and the skin does
        // not shrink.
        const float w1 = std::clamp((x + 1.0f) / 2.0f, 0.0f, 1.0f);
        // The two changing channels stay within a byte over the whole ribbon, 40 to 232 and 200
        // down to 56, so neither spills into its neighbour. The first column is 0xFF28C860.
        const uint32_t c = 0xFF000000 | uint32_t(40 + 16 * i) << 16 | uint32_t(200 - 12 * i) << 8 | 0x60;
        v.push_back({1 - w1, w1, c, x, -0.5f, 0});
        v.push_back({1 - w1, w1, c, x, 0.5f, 0});
    }
    // As large in y as in x, because the bent forearm swings out of the ribbon's plane of rest:
    // its tip at distance 3 moves about 3 sin 1 = 2.5 sideways.
    const VtgMatrix box = BoxMatrix(0, 0, 0, 3, 3, 3);
    const VtgChunk strip = t.Strip(box, {{t.Item(0x479C, uint32_t(v.size()), mem.Copy(v.data(), v.size()))}});
    // Each matrix undoes its bone's rest position. The upper arm's bone stands at x = -3, so a
    // vertex there is moved by 3 to the bone's origin and the node matrix brings it back; unbent,
    // the ribbon keeps its shape.
    const VtgMatrix inverse[2] = {Translation(3, 0, 0), *VtgMath__GetIdentityMatrix()};
    VtgModelFile* model = t.Model({t.Material(0, {t.Layer(-1, 2, 0, 0, nullptr)})},
                                  {t.SkinnedMesh({inverse[0], inverse[1]}, {{{0, 1}, 0, {t.Primitive(0, {0}, box, {strip})}}},
                                                 {box, box})},
                                  {t.SceneNode({}), t.SceneNode({t.MeshRef(0, {0, 1})})},
                                  {Translation(-3, 0, 0), *VtgMath__GetIdentityMatrix()}, box);
    // Passed to the draw in place of the model's own rest matrices. Node 0 keeps its rest pose, so
    // only the forearm moves.
    VtgMatrix nodes[2] = {Translation(-3, 0, 0), *VtgMath__GetIdentityMatrix()};
    VtgMath__MtxRotateZ(&nodes[1], &nodes[1], -1.0f);  // the elbow bends by about 57 degrees
    const VtgMatrix base = Translation(0, 0, 10);
    ASSERT_EQ(VtgModel__Draw(frame.packet, model, nodes, &base, nullptr), 0u);
    ExpectGolden(frame.Render(), "vtg_skinned_arm");
}

// A file loaded across the edge of a 16 MB window can hold an item's indices
// in another window than its vertices: each address is read in its own
// window, and the items after such an item find their vertices again.
TEST(VtgModelCompileTest, IndicesInAnotherWindowThanTheirVerticesAreReadThere) {
    // VRAM past the colour and depth buffers: another window than any RAM.
    auto* other = reinterpret_cast<uint16_t*>(guest::VramBase() + 0x1C0000);
    constexpr uint32_t kRed = 0xFF0000FF, kVtype = 0x80011C | 2u << 11;  // through, 16-bit indices
    // One flag per item. A false after a true is the case that matters most, since it shows that
    // the window is set back for the next item.
    struct Case {
        const char* name;
        std::vector<bool> otherWindow;  // per item: its indices
    } cases[] = {
        {"indices beside the vertices", {false}},
        {"indices in another window", {true}},
        {"an item in the vertices' window after one", {true, false}},
        {"two in a row", {true, true, false}},
    };
    for (const Case& c : cases) {
        Guest mem;
        Tree t{mem};
        std::vector<VtgChunk> items;
        for (size_t i = 0; i < c.otherWindow.size(); ++i) {
            // Indices read as zeros draw the first three, off screen.
            const int16_t x = int16_t(40 + 60 * i);
            const getest::ColorVertex v[6] = {{kRed, -900, 0, 0, 0}, {kRed, -890, 0, 0, 0}, {kRed, -900, 9, 0, 0},
                                              {kRed, int16_t(x - 10), 90, 0, 0}, {kRed, int16_t(x + 10), 90, 0, 0},
                                              {kRed, x, 110, 0, 0}};
            const uint16_t idx[3] = {3, 4, 5};
            // Four 16-bit slots per item hold its three indices, so neighbouring items do not
            // overwrite each other. This memory is addressed directly and does not come from mem.
            uint16_t* at = c.otherWindow[i] ? other + 4 * i : mem.Alloc<uint16_t>(sizeof idx);
            std::memcpy(at, idx, sizeof idx);
            items.push_back(t.Item(kVtype, 3, mem.Copy(v, 6), 3, at));
        }
        const VtgMatrix box = BoxMatrix(0, 0, 0, 1, 1, 1);
        VtgChunk primitive = t.Primitive(0, {0}, box, {t.Strip(box, {items})});
        auto* words = mem.Alloc<uint32_t>(4 * 64);
        // The end pointer limits the compiler to these 64 words; a null result means the strips
        // were not compiled, and the list read next would not be there.
        ASSERT_NE(VtgModel__CompileStrips(&primitive, words, words + 64), nullptr) << c.name;
        // Has to come after the compile step, which is what leaves the list's address in the
        // strip's data. There is one strip with one variant, so the first entry is the one wanted.
        const uint32_t list = guest::FromGuest<uint32_t>(VtgRd32(VtgPrimitive__BeginStrips(&primitive)->data.get()))[0];

        // A small outer list in memory of its own: it sets the targets, calls the compiled list
        // and ends, so the compiled words run as they were written.
        getest::ListWriter w(mem.Alloc<uint32_t>(4 * 64));
        getest::Targets(w);
        w.Call(list);
        w.End();
        ge::Engine engine;
        engine.Run(w.Start());
        // Each triangle is 20 pixels wide at y = 90 and narrows to its tip at y = 110, so the
        // point at its centre and y = 100 lies well inside.
        for (size_t i = 0; i < c.otherWindow.size(); ++i)
            EXPECT_EQ(getest::Pixel(int(40 + 60 * i), 100), kRed) << c.name << ", item " << i;
    }
}

}  // namespace
