// The placed-object root: its starting matrix, the world-matrix rule, the
// object light and its cache, material setters, node operations, the shadow
// probe and references that its destructor clears.
#include "field/CTObj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "StillObj.h"
#include "SyntheticRoom.h"
#include "graphics/CTMotionPlayer.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tests/vtg/VtgTestFrame.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgRenderQueue.h"

namespace {

using TestObj = StillObj;

using M3 = float[3][3];

// The result is built up in place while a and b are still being read, so out must be neither of
// them.
void Mul3(const M3& a, const M3& b, M3& out) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      out[i][j] = 0;
      for (int k = 0; k < 3; k++) out[i][j] += a[i][k] * b[k][j];
    }
}

// Row-major rotation about one axis, by the right-hand rule.
void Rot(int axis, float a, M3& r) {
  const float c = std::cos(a), s = std::sin(a);
  // The other two axes follow in cyclic order, which keeps the sign right for each axis. For y,
  // axis 1, u is 2 and v is 0, so the sine lands in row 0, column 2.
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r[i][j] = i == j ? 1.0f : 0.0f;
  r[u][u] = c, r[u][v] = -s, r[v][u] = s, r[v][v] = c;
}

// The engine matrix is stored by columns and the expected rotation by rows, hence the swapped
// indexes. Each column carries one scale factor, which means that scaling acts before rotation.
void ExpectMatrix(const VtgMatrix& m, const M3& r, const float scale[3], const float pos[3]) {
  for (int col = 0; col < 3; col++)
    for (int row = 0; row < 3; row++)
      EXPECT_NEAR((&m.col[col].x)[row], r[row][col] * scale[col], 1e-5f) << row << "," << col;
  for (int row = 0; row < 3; row++) EXPECT_NEAR((&m.col[3].x)[row], pos[row], 1e-5f);
}

TEST(Obj, FreshObjectsAndTheWorldMatrixRule) {
  TestObj o;
  // A fresh matrix has a tiny scale on its diagonal rather than 0 or 1, until the first build
  // replaces it.
  EXPECT_EQ(o.worldMatrix.col[0].x, 1e-5f);
  EXPECT_EQ(o.worldMatrix.col[1].y, 1e-5f);
  EXPECT_EQ(o.worldMatrix.col[2].z, 1e-5f);
  EXPECT_EQ(o.worldMatrix.col[3].w, 1.0f);
  EXPECT_EQ(o.velocity.y, -1.0f);
  EXPECT_EQ(o.matrixDirty, 1);
  EXPECT_EQ(o.brightness, 0.5f);

  const float scale[3] = {2, 3, 4}, pos[3] = {1, -2, 3};
  o.position = {pos[0], pos[1], pos[2], 0.7f};
  o.SetScale(scale[0], scale[1], scale[2]);
  o.rotation = {0.3f, -0.7f, 1.1f, 0};
  o.BuildWorldMatrix();
  EXPECT_EQ(o.matrixDirty, 0);
  M3 rx, ry, rz, t, want;
  Rot(0, 0.3f, rx), Rot(1, -0.7f, ry), Rot(2, 1.1f, rz);
  Mul3(ry, rz, t);
  Mul3(rx, t, want);  // z first
  ExpectMatrix(o.worldMatrix, want, scale, pos);

  // The quaternion of 0.9 radians about (0, 0.6, 0.8).
  const float h = 0.45f;
  // The flag changes how the same rotation field is read, from three angles to a quaternion. The
  // axis has length 1 (0.36 + 0.64), and h is half of the 0.9 radians.
  o.rotationIsQuat = 1;
  o.rotation = {0, 0.6f * std::sin(h), 0.8f * std::sin(h), std::cos(h)};
  // The fields were written directly and matrixDirty is still 0 from the first build, so a direct
  // call has to rebuild without looking at the flag.
  o.BuildWorldMatrix();
  const float x = o.rotation.x, y = o.rotation.y, z = o.rotation.z, w = o.rotation.w;
  const M3 q = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  ExpectMatrix(o.worldMatrix, q, scale, pos);

  VtgMatrix axis;
  o.RotateToAxis(&axis);
  // The diagonal is the scale 2, 3, 4 with x and y negated, as a half turn about z gives.
  EXPECT_NEAR(axis.col[0].x, -2.0f, 1e-5f);
  EXPECT_NEAR(axis.col[1].y, -3.0f, 1e-5f);
  EXPECT_NEAR(axis.col[2].z, 4.0f, 1e-5f);
  EXPECT_EQ(o.DropItems(0, 0), 0);
}

TEST(Obj, BindLightBindsOnlyANewColour) {
  field::InitObjectLight();
  VtgContext* ctx = NewTestContext();
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  TestObj a, b;
  const guest::GuestAddr before = packet->lights.addr;
  EXPECT_EQ(a.BindLight(packet, nullptr), 1);
  EXPECT_NE(packet->lights.addr, before);
  const VtgLightDesc* light = field::GetObjectLight();
  EXPECT_EQ(light->ambient.r, 0.5f);
  EXPECT_EQ(light->dirCount, 1u);
  EXPECT_EQ(light->dirs.get()->direction.y, -1.2f);
  // Another object with the same colour binds nothing, because the last bound colour is shared by
  // all objects and not kept per object.
  EXPECT_EQ(b.BindLight(packet, nullptr), 0);
  b.alpha = 0.5f;
  EXPECT_EQ(b.BindLight(packet, nullptr), 1);
  b.lit = 0;
  EXPECT_EQ(b.BindLight(packet, nullptr), 0);  // the colour alone decides
  // The light's contents are updated even when no bind takes place: switching lit off removes the
  // directional light although the call returned 0.
  EXPECT_EQ(light->dirCount, 0u);

  field::SetFieldAmbientLight({0.2f, 0.4f, 0.6f, 1.0f});
  a.shade = 1;
  a.brightness = 0.5f;
  EXPECT_EQ(a.BindFieldLight(packet), 1);
  // The field's green of 0.4 is multiplied by the brightness of 0.5, while alpha stays at 1.
  EXPECT_FLOAT_EQ(light->ambient.g, 0.2f);
  EXPECT_EQ(light->ambient.a, 1.0f);
  EXPECT_EQ(a.BindFieldLight(packet), 0);
  VtgContext__EndFrame(ctx);
  // The ambient colour and the object light outlive the test, so both are set again for the tests
  // that follow.
  field::SetFieldAmbientLight({0.5f, 0.5f, 0.5f, 1.0f});
  field::InitObjectLight();
}

// Each test gets its own written copy of the sample model, so changes to materials and nodes do
// not carry over. The model pointer looks into that copy, which has to live as long as it is used.
struct ModelFixture : ::testing::Test {
  ModelFixture() : copy(writers::WriteModel(SampleModel())) {
    model = copy.As<VtgModelFile>();
    // The file must be relocated before its chunks are walked, as the helpers below do.
    VtgModelFile__Relocate(model, copy.size);
  }
  uint16_t Counter(uint32_t material) const {
    uint16_t c;
    // The value is copied out as bytes, since the chunk data is a raw byte block with no promise
    // of alignment.
    std::memcpy(&c, VtgChunk__GetData(VtgChunk__GetListItem(&model->root, 0, material)) + kVtgMaterialCounter, 2);
    return c;
  }
  uint32_t Preset(uint32_t material, uint32_t layer) const {
    uint32_t v;
    const VtgChunk* m = VtgChunk__GetListItem(&model->root, 0, material);
    std::memcpy(&v, VtgChunk__GetData(VtgMaterial__GetLayer(m, layer)) + kVtgLayerBlendPreset, 4);
    return v;
  }
  GuestCopy copy;
  VtgModelFile* model;
};

TEST_F(ModelFixture, MaterialSettersStepTheChangeCounters) {
  TestObj o(model);
  EXPECT_EQ(o.boundRadius, 4.0f);
  EXPECT_EQ(o.boundCentre.z, 3.0f);
  const uint16_t a = Counter(0), b = Counter(1);
  // The counter steps once per changed material and not per layer: mat_b has two matching layers
  // and still gains only 1.
  o.SwapMaterialMode(2, 17);  // mat_a has one mode-2 layer, mat_b two
  EXPECT_EQ(Counter(0), a + 1);
  EXPECT_EQ(Counter(1), b + 1);
  EXPECT_EQ(Preset(0, 0), 17u);
  EXPECT_EQ(Preset(0, 1), 16u);
  o.SwapMaterialMode(2, 16);  // no mode-2 layers are left
  EXPECT_EQ(Counter(0), a + 1);
  EXPECT_EQ(Counter(1), b + 1);
  // Unlike the swap, this setter steps the counters even when the mode is already 16, so the two
  // calls add 2.
  o.SetMaterialMode(16);
  o.SetMaterialMode(16);
  EXPECT_EQ(Counter(0), a + 3);
  EXPECT_EQ(Counter(1), b + 3);
  // The name is matched as a part: "_b" reaches only mat_b, while "mat" below reaches mat_b as
  // well.
  o.SetMaterialModeByName(17, "_b");
  EXPECT_EQ(Preset(0, 0), 16u);
  EXPECT_EQ(Preset(1, 1), 17u);
  EXPECT_EQ(Counter(0), a + 3);
  o.SetMaterialByte51(0x10);
  o.SetAlphaTestThresholdByName("mat", 0.25f);
  const uint8_t* layer = VtgChunk__GetData(VtgMaterial__GetLayer(VtgChunk__GetListItem(&model->root, 0, 1), 0));
  EXPECT_EQ(layer[51], 0x10);
  float ref;
  std::memcpy(&ref, layer + 16, 4);
  EXPECT_EQ(ref, 0.25f);
  const uint16_t c0 = Counter(0);
  // The layer is found by its texture name and gets 9 as its new texture index. In the first
  // material that is layer 1.
  field::CTObj::SetMeshValueByTexture(model, "tex1", 9);
  EXPECT_EQ(Counter(0), c0 + 1);
  const uint8_t* tex1 = VtgChunk__GetData(VtgMaterial__GetLayer(VtgChunk__GetListItem(&model->root, 0, 0), 1));
  uint32_t index;
  std::memcpy(&index, tex1 + kVtgLayerTextureIndex, 4);
  EXPECT_EQ(index, 9u);
}

TEST_F(ModelFixture, NodeOperations) {
  TestObj o(model);
  EXPECT_TRUE(VtgMath__MtxEqual(o.GetNodeMatrix("missing"), VtgMath__GetIdentityMatrix()));
  EXPECT_EQ(o.GetNodeMatrix("n2")->col[3].z, 3.0f);
  o.RotateNode("n1", 'Z', 1.0f);  // no motion player: nothing
  o.motion = new CTMotionPlayer;
  o.motion->AllocBuffers(model, 0);
  VtgMatrix& world2 = o.motion->worldMatrices[2];
  // The matrix is cleared so that values appearing in it later prove that it was computed again.
  world2 = {};
  // The letter 'q' names no axis, so nothing turns, but the world matrices are still worked out
  // from the local ones.
  o.RotateNode("n1", 'q', 1.0f);
  EXPECT_EQ(world2.col[3].x, 1.0f);  // only recomputed
  EXPECT_EQ(world2.col[3].y, 2.0f);
  EXPECT_EQ(world2.col[3].z, 3.0f);
  // Node n2 lies 3 units along z from n1. A quarter turn about x carries that offset to -3 in y,
  // so y becomes 2 - 3 = -1 and z becomes 0.
  o.RotateNode("n1", 'x', 3.14159265f / 2);
  EXPECT_NEAR(world2.col[3].y, 2.0f - 3.0f, 1e-5f);
  EXPECT_NEAR(world2.col[3].z, 0.0f, 1e-5f);
  const VtgVector axisAngle{0, 0, 1, 3.14159265f};
  // The fourth component is the angle, here a half turn about z. The call replaces the whole local
  // matrix, so the node's offset of 3 in z is lost as well.
  o.SetNodeMatrix("n2", &axisAngle);
  EXPECT_NEAR(o.motion->localMatrices[2].col[0].x, -1.0f, 1e-5f);
  EXPECT_EQ(o.motion->localMatrices[2].col[3].z, 0.0f);
  // A name that is not in the model is passed over without effect, as in the HideNode call at the
  // end.
  o.RotateNode("missing", 'x', 1.0f);

  VtgChunk* attributes = VtgNode__GetAttributes(VtgModel__GetNode(&model->root, 1));
  ASSERT_NE(attributes, nullptr);
  o.HideNode("n1");
  EXPECT_EQ(reinterpret_cast<const VtgNodeAttributes*>(attributes->data.get())->visible, 0);
  o.ShowNode("n1");
  EXPECT_EQ(reinterpret_cast<const VtgNodeAttributes*>(attributes->data.get())->visible, 1);
  o.HideNode("missing");
}

TEST(Obj, ProbeShadowAndReferences) {
  room::RoomFile file(room::MakeRoom().desc);
  room::Registry reg;
  reg.AddModel(file.file());
  // The object is created with new so that the test can delete it and then see what becomes of the
  // reference.
  auto* o = new TestObj;
  field::ObjRef ref(o);
  o->position = {-30, 0, 15, 0};
  o->ProbeShadow();
  EXPECT_EQ(o->shade, 1);
  EXPECT_EQ(o->brightness, 0.35f);
  // The second spot lies outside the shadow, and the probe has to clear the shade and brightness
  // left by the first.
  o->position = {-10, 0, -20, 0};
  o->ProbeShadow();
  EXPECT_EQ(o->shade, 0);
  EXPECT_EQ(o->brightness, 1.0f);
  EXPECT_EQ(ref.Get(), o);
  {
    ObjList objects;  // the field's lists hold objects by guest address
    objects.Append(o);
    auto* second = new TestObj;
    ObjList::Node* first = objects.First();
    field::CTObj* value = second;
    ObjList::Node* node = nullptr;
    ObjList::Insert(node, objects, first, value);
    EXPECT_EQ(objects.First()->value.get(), second);
    EXPECT_EQ(objects.First()->next.get()->value.get(), o);
    EXPECT_EQ(objects.First()->value.get()->Update(), 0);
    // The list does not delete its objects, so the test does. The list itself ends with this
    // scope, before o is deleted.
    delete second;
  }
  delete o;
  EXPECT_EQ(ref.Get(), nullptr);
}

}  // namespace
