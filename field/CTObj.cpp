/*
 * Holds what placed objects have in common: setting up and freeing their parts, the world matrix,
 * light, node and material changes, and the pickups they leave behind. Both constructors go
 * through Init, which marks the matrix as still to be built by BuildWorldMatrix. One light
 * description and the ambient last bound are shared program-wide, so binding writes an object's
 * brightness and alpha there and skips the work when nothing changed. Material and node-visibility
 * calls write into the model, so objects sharing a model share the result.
 */
#include "field/CTObj.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/CMHeapMng.h"
#include "core/HeapAllocOrAbort.h"
#include "core/Random.h"
#include "field/CTHitObj.h"
#include "field/CTPickupItem.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "rules/ItemTables.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgTextureSlot.h"

namespace field {

namespace {

// Program-wide records in guest memory (light records and node attributes
// are read through guest addresses).
struct Shared {
  VtgLightDesc desc;
  VtgDirLight light;
  VtgNodeAttributes shown;
  VtgNodeAttributes hidden;
};

Shared* gShared = nullptr;
// No ordinary colour has components of -1, so the first comparison fails and the light gets bound.
VtgColor gLastBound{-1.0f, -1.0f, -1.0f, -1.0f};
VtgColor gFieldAmbient{0.5f, 0.5f, 0.5f, 1.0f};
const VtgMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

Shared& SharedRecords() {
  if (!gShared) {
    gShared = static_cast<Shared*>(HeapAllocOrAbort(uint32_t(sizeof(Shared)), "object light"));
    new (gShared) Shared{};
    gShared->shown.visible = 1;
    gShared->hidden.visible = 0;
    // gShared is set before this call, which stops the two functions from calling each other
    // without end. The records are kept from then on, since desc.dirs and the nodes hidden or
    // shown point into them.
    InitObjectLight();
  }
  return *gShared;
}

bool SameColour(const VtgColor& a, const VtgColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

int32_t BindSet(VtgPacket* packet, VtgLightDesc* desc) {
  gLastBound = desc->ambient;
  VtgContext* ctx = packet ? packet->context.get() : nullptr;
  if (!ctx) return 1;
  VtgPacket__SetLights(packet, VtgLight__CreateSet(ctx, desc));
  return 1;
}

uint8_t* LayerData(const VtgChunk* layer) { return VtgChunk__GetData(layer); }

// Layer setters write raw bytes at a fixed offset and return non-zero to have the material marked
// as changed.
int SetWord36(uint8_t* l, uint32_t v) {
  std::memcpy(l + kVtgLayerBlendPreset, &v, 4);
  return 1;
}
int SetFloat16(uint8_t* l, uint32_t bits) {
  std::memcpy(l + 16, &bits, 4);
  return 1;
}
template <int kOffset>
int SetByte(uint8_t* l, uint32_t v) {
  l[kOffset] = uint8_t(v);
  return 1;
}

// Carries a float bit for bit through the setters' uint32_t argument.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

const VtgChunk* Root(const VtgModelFile* m) { return m ? &m->root : nullptr; }

void RecomputeWorld(CTMotionPlayer* motion, const VtgModelFile* model) {
  if (motion && model && motion->localMatrices && motion->worldMatrices)
    VtgModelFile__CalcWorldMatrices(model, motion->worldMatrices, motion->localMatrices);
}

}  // namespace

// Calling it again restores the defaults; resetting gLastBound makes the next bind go through even
// with an unchanged colour.
void InitObjectLight() {
  Shared& s = gShared ? *gShared : SharedRecords();
  s.light.direction = {-1.0f, -1.2f, -0.7f, 0.0f};
  s.light.color = {0.4f, 0.4f, 0.4f, 0.0f};
  VtgLight__InitDesc(&s.desc);
  s.desc.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  s.desc.dirCount = 1;
  s.desc.dirs = &s.light;
  gLastBound = {-1.0f, -1.0f, -1.0f, -1.0f};
}

VtgLightDesc* GetObjectLight() { return &SharedRecords().desc; }
void SetFieldAmbientLight(const VtgColor& colour) { gFieldAmbient = colour; }

void* CTObj::operator new(size_t size) { return HeapAllocOrAbort(uint32_t(size), "placed object"); }
// Has to free to the same heap that operator new takes from; derived classes inherit the pair.
void CTObj::operator delete(void* p) { GetHeapMng()->Free(p); }

CTObj::CTObj(VtgModelFile* m) { Init(m); }

CTObj::CTObj(VtgModelFile* m, int32_t, CMPackage* chain, const char* const* motionNames) {
  // Has to come first: Init sets motion to null and would lose the player.
  Init(m);
  motion = new CTMotionPlayer;
  motion->SetupFromList(m, chain, motionNames);
}

CTObj::~CTObj() {
  delete status;
  status = nullptr;
  delete motion;
  motion = nullptr;
  // record is raw heap memory and goes back without a destructor; model, owner and link are left
  // alone.
  if (record) GetHeapMng()->Free(record);
  record = nullptr;
}

// Overwrites the owned pointers without freeing them, so it suits a fresh object only.
void CTObj::Init(VtgModelFile* m) {
  boundCentre = {0.0f, 0.0f, 0.0f, 1.0f};
  boundRadius = 0.0f;
  if (m) {
    BindRegistryTextures(m);
    VtgModelFile__GetBoundingSphere(m, &boundCentre, &boundRadius);
    boundCentre.w = 1.0f;
  }
  // Until BuildWorldMatrix runs, the matrix holds a scale of 0.00001, so a model drawn with it is
  // no more than a speck.
  const VtgVector tiny{1e-5f, 1e-5f, 1e-5f, 1.0f};
  MakeScaleMatrix(&worldMatrix, &tiny);
  rotation = {};
  velocity = {0.0f, -1.0f, 0.0f, 0.0f};
  position = {};
  scale = {1.0f, 1.0f, 1.0f, 1.0f};
  model = m;
  spare = 0.0f;
  motion = nullptr;
  owner = link = record = nullptr;
  state = 0;
  matrixDirty = 1;
  rotationIsQuat = 0;
  classFlag = 0;
  lit = 1;
  counter = 0;
  shade = 0;
  removeRequest = 0;
  alpha = 1.0f;
  brightness = 0.5f;
  push[0] = push[1] = 0.0f;
  status = nullptr;
}

namespace {

constexpr float kDropPi = 3.14159265358979f;

// Launch vector of drop i of total.
VtgVector LaunchVector(int32_t i, int32_t total, float r, float y) {
  if (total < 2) return {0.0f, y, 0.0f, 0.0f};
  // Spreads the drops evenly round a circle and keeps the angle above -pi and up to pi. Four drops
  // head for -x, -z, +x and +z in turn; drop 0 starts at -pi, which becomes pi. A single drop gets
  // no sideways speed.
  float angle = float(i) * 2.0f * kDropPi / float(total) - kDropPi;
  if (angle > kDropPi) angle -= 2.0f * kDropPi;
  if (angle <= -kDropPi) angle += 2.0f * kDropPi;
  return {std::cos(angle) * r, y, std::sin(angle) * r, 0.0f};
}

CTPickupItem* MakePickup(int32_t item, const VtgVector& base) {
  CTWorldHost* host = GetWorldHost();
  const char* name = GetItemModelName(item);
  CMPackage* chain = host->ResidentChain();
  auto* model = static_cast<VtgModelFile*>(chain && name ? CMPackage::FindData(chain, name) : nullptr);
  auto* p = new CTPickupItem(model);
  if (ObjList* list = host->MainList()) list->Append(p);
  p->position = base;
  p->scale.x = p->scale.y = p->scale.z = 0.28f;
  p->itemNo = uint32_t(item);
  return p;
}

}  // namespace

int32_t CTObj::DropItems(int32_t enemyKind, int32_t keep) {
  constexpr int32_t kMaxEntries = 16;
  DropPair items[kMaxEntries] = {};
  int32_t entries = 0, money = 0, iron = 0;
  // Kind 0 rolls items, money and iron independently from the object's own status, so all three
  // can fall together. Other kinds give money only when no item entry came up, and iron only when
  // there was no money either.
  if (enemyKind == 0) {
    if (!status) return 0;
    entries = status->RollDrops(items, kMaxEntries);
    money = status->RollMoneyDrop();
    iron = status->RollIronDrop();
  } else {
    entries = RollEnemyDrops(enemyKind, items, kMaxEntries);
    if (entries == 0) money = RollMoneyDrop(enemyKind);
    if (entries == 0 && money == 0) iron = RollIronDrop(enemyKind);
  }
  return SpawnDrops(items, entries, money, iron, keep);
}

int32_t CTObj::SpawnDrops(const DropPair* items, int32_t entries, int32_t money, int32_t iron, int32_t keep) {
  // Money and iron are one pickup each, whatever the amount. Entries with counts 2 and 1 plus 50
  // money make a total of 4, so the pickups leave a quarter turn apart.
  int32_t total = (money != 0) + (iron != 0);
  for (int32_t e = 0; e < entries; ++e) total += items[e].count;
  if (total == 0) return 0;
  // y grows downwards, so the pickups start 4 units above the object.
  const VtgVector base{position.x, position.y - 4.0f, position.z, position.w};
  int32_t i = 0;
  for (int32_t e = 0; e < entries; ++e) {
    if (items[e].count == 0) continue;
    const int32_t n = items[e].count > 10 ? 10 : items[e].count;
    if (!GetItemModelName(items[e].reward)) return 0;
    for (int32_t k = 0; k < n; ++k) {
      CTPickupItem* p = MakePickup(items[e].reward, base);
      if (keep) p->keep = 1;
      p->dropVelocity = LaunchVector(i++, total, 0.17f, -1.2f);
      p->boundRadius *= 0.2f;
    }
  }
  // The random draws: r (only with two or more drops), then y.
  auto drawn = [&](int32_t item, int32_t amount) {
    const float r = total >= 2 ? 0.15f + GetRandomFloat(0.05f) : 0.0f;
    const float y = -0.5f - GetRandomFloat(1.0f);
    CTPickupItem* p = MakePickup(item, base);
    // i carries on from the items above, so money and iron take the next places on the same
    // circle.
    p->dropVelocity = LaunchVector(i++, total, r, y);
    p->count = amount;
    return p;
  };
  if (money != 0) drawn(294, money);
  if (iron != 0) drawn(295, iron)->boundRadius *= 0.7f;
  return total;
}

void CTObj::SetScale(float x, float y, float z) {
  scale = {x, y, z, scale.w};
  matrixDirty = 1;
}

void CTObj::BuildWorldMatrix() {
  const VtgVector s{scale.x, scale.y, scale.z, 1.0f};
  const VtgVector p{position.x, position.y, position.z, 0.0f};
  // rotation holds either a quaternion or Euler angles; this flag alone decides how its numbers
  // are read.
  if (rotationIsQuat) {
    const VtgQuat q{rotation.x, rotation.y, rotation.z, rotation.w};
    VtgMatrix m;
    QuatToMatrixWithPos(&m, &q, &p);
    VtgMath__MtxScale(&worldMatrix, &m, &s);
  } else {
    VtgMatrix m;
    VtgMath__MtxRotateZYX(&m, VtgMath__GetIdentityMatrix(), &rotation);
    VtgMath__MtxTranslate(&m, &m, &p);
    VtgMath__MtxScale(&worldMatrix, &m, &s);
  }
  matrixDirty = 0;
}

int32_t BindOwnLight(VtgPacket* packet, VtgLightDesc* description, float brightness, float alpha, bool lit) {
  VtgLightDesc* desc = description ? description : GetObjectLight();
  // Alpha travels in the ambient's fourth component, so a change in fade alone is enough to bind
  // again.
  desc->ambient = {brightness, brightness, brightness, alpha};
  desc->dirCount = lit ? 1 : 0;
  if (SameColour(desc->ambient, gLastBound)) return 0;
  return BindSet(packet, desc);
}

int32_t BindFieldAmbient(VtgPacket* packet, float brightness, float alpha, bool shaded) {
  VtgLightDesc* desc = GetObjectLight();
  VtgColor c = gFieldAmbient;
  if (shaded) c = {c.r * brightness, c.g * brightness, c.b * brightness, c.a * brightness};
  c.a = alpha;
  desc->ambient = c;
  // BindOwnLight can leave the shared description with its directional light on, so an equal
  // colour is not enough here: dirCount has to be 0 already as well.
  if (SameColour(c, gLastBound) && desc->dirCount == 0) return 0;
  desc->dirCount = 0;
  return BindSet(packet, desc);
}

int32_t CTObj::BindLight(VtgPacket* packet, VtgLightDesc* description) {
  return BindOwnLight(packet, description, brightness, alpha, lit != 0);
}

int32_t CTObj::BindFieldLight(VtgPacket* packet) { return BindFieldAmbient(packet, brightness, alpha, shade == 1); }

void CTObj::ProbeShadow() {
  // The segment runs from 300 units above the position to 2 below it, so a hit overhead or just
  // underfoot puts the object in shade.
  const VtgVector start{position.x, position.y - 300.0f, position.z, 0.0f};
  const VtgVector down{0.0f, 302.0f, 0.0f, 0.0f};
  CTHitResult result{};
  if (CTHitObj::QuerySegment(CTHitObj::FieldRecord(), 0x08004000u, &start, &down, &result)) {
    shade = 1;
    brightness = 0.35f;
  } else {
    shade = 0;
    brightness = 1.0f;
  }
}

void CTObj::RotateNode(const char* name, char axis, float angle) {
  // Without a motion player there are no local matrices to turn.
  if (!motion || !motion->localMatrices || !model) return;
  const int node = VtgModelFile__FindNodeIndex(model, name);
  if (node < 0 || uint32_t(node) >= VtgModelFile__GetNodeCount(model)) return;
  VtgMatrix r;
  const VtgMatrix* id = VtgMath__GetIdentityMatrix();
  switch (axis) {
    case 'x':
    case 'X':
      VtgMath__MtxRotateX(&r, id, angle);
      break;
    case 'y':
    case 'Y':
      VtgMath__MtxRotateY(&r, id, angle);
      break;
    case 'z':
    case 'Z':
      VtgMath__MtxRotateZ(&r, id, angle);
      break;
    default:
      r = *id;
      break;
  }
  VtgMatrix& local = motion->localMatrices[node];
  // Multiplies onto the current local matrix, so repeated calls add up until something rewrites
  // the pose. World matrices derive from the local ones and are recomputed at once.
  VtgMath__MtxMul(&local, &local, &r);
  RecomputeWorld(motion, model);
}

void CTObj::SetNodeMatrix(const char* name, const VtgVector* axisAngle) {
  if (!motion || !motion->localMatrices || !model) return;
  const int node = VtgModelFile__FindNodeIndex(model, name);
  if (node < 0 || uint32_t(node) >= VtgModelFile__GetNodeCount(model)) return;
  VtgQuat q;
  const VtgVector axis{axisAngle->x, axisAngle->y, axisAngle->z, 0.0f};
  MakeQuatAxisAngle(&q, &axis, axisAngle->w);
  VtgMatrix& local = motion->localMatrices[node];
  QuatToMatrix(&local, &q);
  // The old local matrix is replaced completely, and the zero offset puts the node on its parent's
  // origin.
  local.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  RecomputeWorld(motion, model);
}

namespace {

void PointAttributes(const VtgModelFile* model, const char* name, VtgNodeAttributes* record) {
  if (!model) return;
  const int node = VtgModelFile__FindNodeIndex(model, name);
  if (node < 0) return;
  VtgChunk* attributes = VtgNode__GetAttributes(VtgModel__GetNode(&model->root, uint32_t(node)));
  // Redirects the node to a shared record instead of editing its data. ShowNode therefore points
  // at the visible record and does not bring back the node's earlier attributes.
  if (attributes) attributes->data = reinterpret_cast<uint8_t*>(record);
}

}  // namespace

void CTObj::HideNode(const char* name) { PointAttributes(model, name, &SharedRecords().hidden); }
void CTObj::ShowNode(const char* name) { PointAttributes(model, name, &SharedRecords().shown); }

// Reads the model's rest pose, so turns made by RotateNode do not show. A missing model or node
// yields the identity, never null.
const VtgMatrix* CTObj::GetNodeMatrix(const char* name) const {
  if (!model) return &kIdentity;
  const int node = VtgModelFile__FindNodeIndex(model, name);
  if (node < 0) return &kIdentity;
  const VtgMatrix* m = VtgModelFile__GetRestWorldMatrix(model, uint32_t(node));
  return m ? m : &kIdentity;
}

void CTObj::RotateToAxis(VtgMatrix* matrix) const { MakeAxisMatrix(matrix, &scale); }

void CTObj::SetMeshValueByTexture(VtgModelFile* m, const char* textureName, uint32_t textureIndex) {
  VtgModel__SetTextureSlotByName(m, textureName, textureIndex);
}

// nameText matches anywhere in a material's name, and null takes every material; with a filter,
// unnamed ones are skipped. A null root returns at once, which lets the setters below be called on
// objects without a model.
void ForEachNamedMaterial(const VtgChunk* root, LayerSetter setter, uint32_t value, const char* nameText) {
  if (!root) return;
  const uint32_t materials = VtgChunk__GetListCount(root, 0);
  for (uint32_t i = 0; i < materials; i++) {
    VtgChunk* material = VtgChunk__GetListItem(root, 0, i);
    if (nameText) {
      const char* name = VtgModel__GetMaterialName(root, i);
      if (!name || !std::strstr(name, nameText)) continue;
    }
    bool changed = false;
    const uint32_t layers = VtgMaterial__GetLayerCount(material);
    for (uint32_t j = 0; j < layers; j++) {
      uint8_t* l = LayerData(VtgMaterial__GetLayer(material, j));
      if (l && setter(l, value)) changed = true;
    }
    // Done once per material after its layers, and only if a setter reported a write.
    if (changed) VtgMaterial__MarkChanged(material);
  }
}

void ForEachModelMaterial(const VtgChunk* root, LayerSetter setter, uint32_t value) {
  ForEachNamedMaterial(root, setter, value, nullptr);
}

void SetModelAlphaTest(const VtgModelFile* model, float reference) {
  ForEachModelMaterial(Root(model), SetFloat16, FloatBits(reference));
}
void SetModelByte55(const VtgModelFile* model, uint8_t value) { ForEachModelMaterial(Root(model), SetByte<55>, value); }

void CTObj::SetMaterialMode(uint32_t mode) { ForEachModelMaterial(Root(model), SetWord36, mode); }
void CTObj::SwapMaterialMode(uint32_t oldMode, uint32_t newMode) {
  VtgModel__SwapBlendPreset(Root(model), oldMode, newMode);
}
void CTObj::SetAlphaTestThreshold(float reference) { SetModelAlphaTest(model, reference); }
void CTObj::SetMaterialByte45(uint8_t f) { ForEachModelMaterial(Root(model), SetByte<45>, f); }
void CTObj::SetMaterialByte47(uint8_t f) { ForEachModelMaterial(Root(model), SetByte<47>, f); }
void CTObj::SetMaterialByte51(uint8_t mask) { ForEachModelMaterial(Root(model), SetByte<51>, mask); }
void CTObj::SetMaterialByte44(uint8_t v) { ForEachModelMaterial(Root(model), SetByte<44>, v); }
void CTObj::SetMaterialByte55(uint8_t v) { SetModelByte55(model, v); }
void CTObj::SetMaterialModeByName(uint32_t value, const char* name) {
  ForEachNamedMaterial(Root(model), SetWord36, value, name);
}
void CTObj::SetAlphaTestThresholdByName(const char* name, float reference) {
  ForEachNamedMaterial(Root(model), SetFloat16, FloatBits(reference), name);
}
void CTObj::SetMaterialByte51ByName(uint8_t value, const char* name) {
  ForEachNamedMaterial(Root(model), SetByte<51>, value, name);
}
void CTObj::SetMaterialByte55ByName(uint8_t value, const char* name) {
  ForEachNamedMaterial(Root(model), SetByte<55>, value, name);
}

}  // namespace field
