// The model writer against the drawing tests' hand-built trees: small models
// written to file form, relocated, compiled and drawn through the graphics
// engine must give the picture the same model built directly in guest memory
// gives. A mesh of 9 bones is split into bone groups the GE can hold and
// draws what one group of 9 would, which the test skins on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/ModelBuilder.h"
#include "vtg/VtgTexCache.h"

namespace {

using drawtest::BoxMatrix;
using drawtest::Frame;
using drawtest::Tree;
using getest::Guest;

// The copy takes exactly 64 bytes, sixteen floats, so both matrix types must keep the same element
// order; a change to either layout would scramble each pose, base and inverse bind built through
// Move.
VtgMatrix Vtg(const writers::Matrix& m) {
  VtgMatrix v;
  std::memcpy(&v, m.data(), 64);
  return v;
}

VtgMatrix Move(float x, float y, float z) { return Vtg(writers::Translation(x, y, z)); }

// The angle is in radians. Both callers turn the identity, so the order in which the rotation is
// combined with m makes no difference to them.
VtgMatrix TurnZ(const VtgMatrix& m, float angle) {
  VtgMatrix r;
  VtgMath__MtxRotateZ(&r, &m, angle);
  return r;
}

// A 16 x 16 pattern in 32-bit texels, bound as texture table entry 0 under the name "tex".
struct Checker {
  // Everything here is allocated in guest memory, because the texture commands and the table entry
  // refer to their data by guest address.
  explicit Checker(Guest& mem) {
    // Alloc takes a size in bytes: 256 texels of 4 bytes are 1024.
    auto* texels = mem.Alloc<uint32_t>(16 * 16 * 4);
    // Stripes are two texels wide in x and bands eight high in y. At (2, 0) the sum 1 + 0 is odd
    // and gives white, while at (2, 8) it is 1 + 1 and gives the other colour.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        texels[y * 16 + x] = ((x / 2 + y / 8) & 1) ? 0xFFFFFFFF : 0xFF2060C0;  // not symmetric: u and v differ
    auto* tex = mem.Alloc<VtgTexture>(sizeof(VtgTexture));
    VtgTexture__Init(tex);
    tex->fixed = 1;
    tex->state = 1;
    const guest::GuestAddr ta = guest::ToGuest(texels);
    // The texel address is split over two commands: the low 24 bits go in one, bits 24 to 27 move
    // down to bits 16 to 19 of the next. An address of 0x08901230 would give 0xA0901230 and
    // 0xA8080010.
    const uint32_t cmds[] = {
        0xC2000000, 0xC3000003, 0xA0000000 | (ta & 0xFFFFFF), 0xA8000000 | (ta >> 24 & 0xF) << 16 | 16,
        0xB8000404, 0xCB000000};
    std::memcpy(tex->commands, cmds, sizeof cmds);
    // Must equal the number of words in cmds; change both together.
    tex->commandCount = 6;
    // Four bytes hold the three letters and the terminating zero.
    auto* name = mem.Alloc<char>(4);
    std::memcpy(name, "tex", 4);
    table = mem.Alloc<VtgTextureEntry>(sizeof(VtgTextureEntry));
    *table = VtgTextureEntry{guest::ToGuest(name), tex, {}, 0};
  }
  // Holds a single entry, which is why the callers pass a count of 1 along with it.
  VtgTextureEntry* table;
};

struct Drawn {
  ge::Image image;
  uint32_t result;
};

// Counts pixels whose colour is not exactly (0x20, 0x20, 0x30), ignoring alpha. The test uses it
// to show that the reference picture holds something, since two blank pictures would also agree.
size_t Painted(const ge::Image& img) {
  size_t n = 0;
  for (size_t i = 0; i < img.rgba.size(); i += 4)
    n += img.rgba[i] != 0x20 || img.rgba[i + 1] != 0x20 || img.rgba[i + 2] != 0x30;
  return n;
}

// A pixel counts once, when its worst colour channel is off by more than 3: differences of (3, 3,
// 3) pass, (0, 0, 4) does not. Alpha is ignored, and only the length both images share is
// compared.
size_t Differing(const ge::Image& a, const ge::Image& b) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
    n += worst > 3;
  }
  return n;
}

// Each call sets up its own Frame on the same guest memory, so the two models of a case are drawn
// separately. An empty pose becomes a null pointer, which stands for the rest pose.
Drawn Draw(Guest& mem, VtgModelFile* model, const std::vector<VtgMatrix>& pose, const VtgMatrix& base,
           VtgTextureEntry* textures) {
  Frame frame{mem};
  if (textures) VtgContext__SetTextureTable(frame.ctx, textures, 1);
  // The result is kept in a variable so that the draw happens before Render. Written inside the
  // braces below, it would run second, as initialisers are evaluated left to right.
  const uint32_t r = VtgModel__Draw(frame.packet, model, pose.empty() ? nullptr : pose.data(), &base, nullptr);
  return {frame.Render(), r};
}

writers::LayerDesc Layer(std::array<float, 4> colour, uint8_t lighting, const std::string& texture = "") {
  writers::LayerDesc l;
  l.texture = texture;
  l.hasColour = true;
  l.colour = colour;
  l.lighting = lighting;
  l.depthTest = 8;
  l.ambient = true;
  return l;
}

// The field order is the memory layout the GE reads for this vertex format: normal first, position
// last, six floats with no padding. Reordering fields or changing the format word alone would
// misread each vertex.
struct NormalVertex {  // 0x11E0 with 16-bit indices
  float nx, ny, nz, x, y, z;
};
struct UvVertex {  // 0x1183
  float u, v, x, y, z;
};
// Weights come before the position. They belong to the bones of the group in order, so w0 goes
// with the first bone listed there.
struct SkinVertex2 {  // 0x5780: two weights
  float w0, w1, x, y, z;
};
struct FloatVertexXYZ {  // 0x1180
  float x, y, z;
};

// The corners run round the square, so triangles 0-1-2 and 0-2-3 share the diagonal and wind the
// same way. Writer and hand-built models both use these arrays.
const float kQuad[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
const std::vector<uint16_t> kQuadTriangles = {0, 1, 2, 0, 2, 3};

// The writer's quad: its corners at z 0, each vertex finished from its corner.
writers::MeshSurface Quad(const std::function<void(writers::MeshVertex&, const float* corner)>& finish) {
  // finish only fills in the extra vertex data. The caller must also set the matching flag,
  // normals or uvs, on the returned surface.
  writers::MeshSurface s;
  for (const auto& c : kQuad) {
    writers::MeshVertex v;
    v.position = {c[0], c[1], 0};
    finish(v, c);
    s.vertices.push_back(v);
  }
  s.triangles = kQuadTriangles;
  return s;
}

// By hand: one material of the one layer, one rigid mesh of the one item,
// drawn from a single node.
VtgModelFile* RigidTree(Tree& t, const VtgChunk& layer, const VtgMatrix& box, const VtgChunk& item) {
  // The only node matrix is the identity, so the item's coordinates are placed by the base matrix
  // alone.
  return t.Model({t.Material(0, {layer})}, {t.RigidMesh(box, {{t.Primitive(0, {0}, box, {t.Strip(box, {{item}})})}})},
                 {t.SceneNode({t.MeshRef(0)})}, {*VtgMath__GetIdentityMatrix()}, box);
}

// The ribbon of the skinned cases: columns of two vertices from x = x0 by one unit.
std::vector<writers::MeshVertex> Ribbon(int columns, float x0, const std::function<void(writers::MeshVertex&)>& skin) {
  std::vector<writers::MeshVertex> v;
  for (int i = 0; i < columns; ++i)
    for (float y : {-0.5f, 0.5f}) {
      writers::MeshVertex m;
      // The position is set before skin runs, because the skinning functions choose bones and
      // weights from x. Column i becomes vertices 2i (lower) and 2i + 1 (upper), the numbering
      // RibbonTriangles relies on.
      m.position = {x0 + float(i), y, 0};
      skin(m);
      v.push_back(m);
    }
  return v;
}

// Two triangles join each pair of neighbouring columns: the first pair gives 0-2-3 and 0-3-1.
// Seven columns make 36 indices and nineteen make 108; fewer than two columns make none.
std::vector<uint16_t> RibbonTriangles(int columns) {
  std::vector<uint16_t> t;
  for (int i = 0; i + 1 < columns; ++i) {
    const uint16_t a = uint16_t(2 * i), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
    t.insert(t.end(), {a, c, d, a, d, b});
  }
  return t;
}

struct Case {
  const char* name;
  // The model as the writer gets it; `pose` node matrices (empty: the rest pose).
  std::function<writers::ModelDesc()> write;
  // The same model by hand in guest memory.
  std::function<VtgModelFile*(Guest&, Tree&)> build;
  std::vector<VtgMatrix> pose;
  bool textured;
  size_t tolerance;      // pixels allowed to differ
  bool referenceAtRest;  // the hand-built model is skinned already: drawn in its rest pose
};

writers::ModelDesc RigidModel(const writers::MeshSurface& s, const writers::LayerDesc& layer) {
  writers::ModelDesc d;
  d.materials = {{"mat", {layer}}};
  if (!layer.texture.empty()) d.textureNames = {layer.texture};
  // The false and the empty list mark a rigid mesh; SkinnedModel passes true and fills in one
  // inverse bind matrix per bone.
  writers::MeshSource src{"quad", {s}, false, {}};
  std::string error;
  // EXPECT is used because gtest's ASSERT macros only work in functions returning void.
  EXPECT_TRUE(writers::AddMesh(d, src, &error)) << error;
  writers::NodeDesc n;
  n.name = "root";
  // The reference finds its mesh by name, so this must match the name given to the MeshSource.
  n.meshRefs = {{"quad", 0, {}}};
  d.nodes = {n};
  writers::FinishBounds(d);
  return d;
}

// Two bones, the forearm's at x = 0, the upper arm's at -3; vertices blend between -1 and 1.
void TwoBones(writers::MeshVertex& m) {
  // The weight of bone 1 rises from 0 at x = -1 to 1 at x = 1. With columns at whole units from -3
  // to 3, only the one at x = 0 is shared, half and half.
  const float w1 = std::clamp((m.position[0] + 1.0f) / 2.0f, 0.0f, 1.0f);
  m.bones = {0, 1, 0, 0};
  m.weights = {1 - w1, w1, 0, 0};
}

// Nine bones two units apart from x = -9; each column follows the bone it lies on.
float BoneX(int b) { return -9.0f + 2.0f * float(b); }
void NineBones(writers::MeshVertex& m) {
  // The division truncates, so x = -9 and -8 both give bone 0 and x = -7 gives bone 1. The last
  // column, x = 9, would give 9 and is held to 8, the last bone.
  const int b = std::min(int((m.position[0] + 9.0f) / 2.0f), 8);
  m.bones = {uint16_t(b), 0, 0, 0};
  m.weights = {1, 0, 0, 0};
}
std::vector<VtgMatrix> NinePose() {
  std::vector<VtgMatrix> pose;
  VtgMatrix m = Move(BoneX(0), 0, 0);
  for (int b = 0; b < 9; ++b) {
    pose.push_back(m);
    // Each bone turns a little more than the last: the ribbon curls.
    VtgMatrix step = TurnZ(*VtgMath__GetIdentityMatrix(), -0.18f);
    // Sets the offset to the next bone, two units along the current bone's own x axis, matching
    // the spacing of BoneX.
    step.col[3] = VtgVector{2, 0, 0, 1};
    // The step multiplies on the right, so it acts in the frame of the bone just stored and the
    // turns add up: bone 8 ends at 8 x -0.18 = -1.44 radians. The output is also an input here.
    VtgMath__MtxMul(&m, &m, &step);
  }
  return pose;
}

// Only a count of 2 selects the arm's positions; other counts are laid out by BoneX, so skin and
// bones must be chosen together.
writers::ModelDesc SkinnedModel(int columns, float x0, const std::function<void(writers::MeshVertex&)>& skin,
                                int bones) {
  writers::ModelDesc d;
  d.materials = {{"mat", {Layer({0.2f, 0.8f, 0.4f, 1}, 0)}}};
  writers::MeshSurface s;
  s.vertices = Ribbon(columns, x0, skin);
  s.triangles = RibbonTriangles(columns);
  writers::MeshSource src{"arm", {s}, true, {}};
  writers::MeshRefDesc ref{"arm", 0, {}};
  for (int b = 0; b < bones; ++b) {
    const float x = bones == 2 ? (b == 0 ? -3.0f : 0.0f) : BoneX(b);
    // The inverse bind undoes the node's own translation, so in the rest pose the two cancel and
    // vertices stay where Ribbon put them.
    src.inverseBind.push_back(writers::Translation(-x, 0, 0));
    writers::NodeDesc n;
    n.name = "bone" + std::to_string(b);
    n.local = writers::Translation(x, 0, 0);
    d.nodes.push_back(n);
    // Node b is created for bone b in the same pass, which makes the mapping one to one.
    ref.boneToNode.push_back(uint16_t(b));
  }
  std::string error;
  EXPECT_TRUE(writers::AddMesh(d, src, &error)) << error;
  // The reference is copied into the node, so boneToNode must be complete by now. The last node
  // carries the mesh, as in the hand-built two-bone tree.
  d.nodes.back().meshRefs = {ref};
  writers::FinishBounds(d);
  return d;
}

std::vector<Case> Cases() {
  const std::array<float, 4> orange = {1.0f, 0.5f, 0.0f, 1.0f}, white = {1, 1, 1, 1};
  std::vector<Case> cases;
  cases.push_back({"coloured quad",
                   [=] {
                     writers::MeshSurface s = Quad([](writers::MeshVertex& v, const float*) { v.normal = {0, 0, -1}; });
                     s.normals = true;
                     return RigidModel(s, Layer(orange, 1));
                   },
                   [=](Guest& mem, Tree& t) {
                     NormalVertex v[4];
                     for (int i = 0; i < 4; ++i) v[i] = {0, 0, -1, kQuad[i][0], kQuad[i][1], 0};
                     const VtgColor c{orange[0], orange[1], orange[2], orange[3]};
                     const VtgMatrix box = BoxMatrix(0, 0, 0, 2, 2, 0.04f);
                     const auto item = t.Item(0x11E0, 6, mem.Copy(v, 4), 3, mem.Copy(kQuadTriangles.data(), 6));
                     return RigidTree(t, t.Layer(-1, 2, 1, 0, &c), box, item);
                   },
                   {},
                   false,
                   0,
                   false});
  cases.push_back({"textured quad",
                   [=] {
                     // Maps corner coordinates from -2..2 to 0..1: x = -2 gives u = 0 and x = 2
                     // gives u = 1. The hand-built vertices below use the same formula.
                     writers::MeshSurface s = Quad([](writers::MeshVertex& v, const float* c) {
                       v.uv = {(c[0] + 2) / 4, (c[1] + 2) / 4};
                     });
                     s.uvs = true;
                     return RigidModel(s, Layer(white, 0, "tex"));
                   },
                   [=](Guest& mem, Tree& t) {
                     UvVertex v[4];
                     for (int i = 0; i < 4; ++i)
                       v[i] = {(kQuad[i][0] + 2) / 4, (kQuad[i][1] + 2) / 4, kQuad[i][0], kQuad[i][1], 0};
                     const VtgColor c{1, 1, 1, 1};
                     const VtgMatrix box = BoxMatrix(0, 0, 0, 2, 2, 0.04f);
                     const auto item = t.Item(0x1183, 6, mem.Copy(v, 4), 3, mem.Copy(kQuadTriangles.data(), 6));
                     return RigidTree(t, t.Layer(0, 2, 0, 0, &c), box, item);
                   },
                   {},
                   true,
                   0,
                   false});
  cases.push_back({"two-bone strip at 90 degrees",
                   [] { return SkinnedModel(7, -3, TwoBones, 2); },
                   [](Guest& mem, Tree& t) {
                     std::vector<SkinVertex2> v;
                     // Two weights per vertex are enough, as TwoBones leaves the other two at
                     // zero.
                     for (const writers::MeshVertex& m : Ribbon(7, -3, TwoBones))
                       v.push_back({m.weights[0], m.weights[1], m.position[0], m.position[1], m.position[2]});
                     const std::vector<uint16_t> tris = RibbonTriangles(7);
                     const VtgMatrix box = BoxMatrix(0, 0, 0, 3, 3, 3);
                     const auto item = t.Item(0x5780, uint32_t(tris.size()), mem.Copy(v.data(), v.size()), 3,
                                              mem.Copy(tris.data(), tris.size()));
                     const VtgColor c{0.2f, 0.8f, 0.4f, 1};
                     // The first matrix of the mesh undoes the upper arm's place at x = -3; the
                     // forearm sits at 0 and needs only the identity.
                     return t.Model({t.Material(0, {t.Layer(-1, 2, 0, 0, &c)})},
                                    {t.SkinnedMesh({Move(3, 0, 0), *VtgMath__GetIdentityMatrix()},
                                                   {{{0, 1}, 0, {t.Primitive(0, {0}, box, {t.Strip(box, {{item}})})}}},
                                                   {box, box})},
                                    {t.SceneNode({}), t.SceneNode({t.MeshRef(0, {0, 1})})},
                                    {Move(-3, 0, 0), *VtgMath__GetIdentityMatrix()}, box);
                   },
                   {Move(-3, 0, 0), TurnZ(*VtgMath__GetIdentityMatrix(), -1.5707964f)},
                   false,
                   0,
                   false});
  cases.push_back({"nine bones in two groups", [] { return SkinnedModel(19, -9, NineBones, 9); },
                   [](Guest& mem, Tree& t) {
                     // One group of 9, skinned here: each vertex under its bone's pose.
                     const std::vector<VtgMatrix> pose = NinePose();
                     std::vector<FloatVertexXYZ> v;
                     for (const writers::MeshVertex& m : Ribbon(19, -9, NineBones)) {
                       const int b = m.bones[0];
                       VtgMatrix skin, inverse = Move(-BoneX(b), 0, 0);
                       // The inverse bind is applied first, then the pose. For bone 0 these are
                       // moves by +9 and -9, so its columns stay put; a vertex at x = -7 is first
                       // brought to the origin of bone 1.
                       VtgMath__MtxMul(&skin, &pose[size_t(b)], &inverse);
                       // The fourth component must be 1 for the matrices' translations to take
                       // effect.
                       const VtgVector p{m.position[0], m.position[1], m.position[2], 1};
                       VtgVector q;
                       VtgMath__MtxApplyVec4(&q, &skin, &p);
                       v.push_back({q.x, q.y, q.z});
                     }
                     const std::vector<uint16_t> tris = RibbonTriangles(19);
                     const VtgMatrix box = BoxMatrix(0, 0, 0, 10, 10, 10);
                     const auto item = t.Item(0x1180, uint32_t(tris.size()), mem.Copy(v.data(), v.size()), 3,
                                              mem.Copy(tris.data(), tris.size()));
                     const VtgColor c{0.2f, 0.8f, 0.4f, 1};
                     // The vertices are already posed, so a rigid tree suffices, and the test
                     // draws it without the pose, which would otherwise be applied to it as well.
                     return RigidTree(t, t.Layer(-1, 2, 0, 0, &c), box, item);
                   },
                   NinePose(), false, 60, true});
  return cases;
}

TEST(ModelWriter, DrawsWhatTheHandBuiltTreeDraws) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Fresh guest memory for each case keeps one case's allocations out of the next.
    Guest mem;
    Checker checker(mem);
    const writers::ModelDesc desc = c.write();
    GuestCopy file(writers::WriteModel(desc));
    auto* written = file.As<VtgModelFile>();
    // Relocation must succeed before textures are bound or anything is drawn, as the model is
    // still in file form until then. A failure here ends the test, skipping the remaining cases.
    ASSERT_EQ(VtgModelFile__SetRelocation(written, file.size, 1), 0);
    if (c.textured) VtgModelFile__BindTextures(written, checker.table, 1);
    Tree tree{mem};
    VtgModelFile* built = c.build(mem, tree);
    // The nine-bone ribbon is 18 units long against 4 to 6 for the other models, so it is placed
    // further off. Both pictures of a case share this base.
    const VtgMatrix base = Move(0, 0, c.referenceAtRest ? 24.0f : 10.0f);
    const Drawn got = Draw(mem, written, c.pose, base, c.textured ? checker.table : nullptr);
    const Drawn want = Draw(mem, built, c.referenceAtRest ? std::vector<VtgMatrix>{} : c.pose, base,
                            c.textured ? checker.table : nullptr);
    EXPECT_EQ(got.result, 0u);
    EXPECT_EQ(want.result, 0u);
    // Only the reference needs this check; the comparison that follows ties the written model's
    // picture to it.
    EXPECT_GT(Painted(want.image), 1500u);
    EXPECT_LE(Differing(got.image, want.image), c.tolerance);
  }
}

TEST(ModelWriter, NineBonesSplitIntoGroupsOfAtMostEight) {
  const writers::ModelDesc d = SkinnedModel(19, -9, NineBones, 9);
  ASSERT_EQ(d.meshes.size(), 1u);
  const auto& groups = d.meshes[0].boneGroups;
  // Nine bones exceed one group's limit, so two is the least possible.
  ASSERT_EQ(groups.size(), 2u);
  std::vector<bool> seen(9, false);
  for (const writers::BoneGroupDesc& g : groups) {
    EXPECT_LE(g.bones.size(), writers::kMaxGroupBones);
    // This checks coverage, not that groups are disjoint. A bone may appear in both, since
    // triangles between columns of neighbouring bones need the two together.
    for (uint16_t b : g.bones) seen[b] = true;
  }
  for (int b = 0; b < 9; ++b) EXPECT_TRUE(seen[size_t(b)]) << "bone " << b;
  // Boxes are kept per bone of the whole mesh, so the split does not change their number.
  EXPECT_EQ(d.meshes[0].boneBoxes.size(), 9u);
}

}  // namespace
