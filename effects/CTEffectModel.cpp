/*
 * Places and draws a model with optional per-node colours and visibility, a texture swap and a
 * texture scroll. SetUp allocates the per-node arrays; Update advances the motion and rebuilds the
 * world matrix when it is marked dirty; DrawOpaque lays the node overrides onto the model, draws
 * it and takes them off again. DrawTranslucent reuses that path for effects flagged
 * translucentOnly. The material setters write into the model's own layers, so their values stay
 * there after a draw.
 */
#include "effects/CTEffectModel.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/COFieldProc.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgTextureSlot.h"

namespace {

char* CopyName(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  char* c = new char[n];
  std::memcpy(c, s, n);
  return c;
}

}  // namespace

void ClampColour(float* v, bool isAlpha) {
  if (isAlpha) {
    if (*v > 1.0f) *v = 1.0f;
  } else if (*v >= 2.0f) {
    *v = 1.99f;
  }
  if (*v < 0.0f) *v = 0.0f;
}

CTEffectModel::CTEffectModel(VtgModelFile* model) : model_(model) { SetUp(); }

CTEffectModel::CTEffectModel(VtgModelFile* model, CMPackage* chain, const char* const* motionNames) : model_(model) {
  if (model && motionNames) {
    motion_ = new CTMotionPlayer;
    motion_->SetupFromList(model, chain, motionNames);
  }
  SetUp();
}

// nodeColour, nodeColour2 and nodeVisible point into nodeBlock_, so they are not freed on their
// own. The model is not deleted here.
CTEffectModel::~CTEffectModel() {
  delete[] swapFrom;
  delete[] swapTo;
  delete[] nodeBlock_;
  delete[] overrides_;
  delete[] savedAttributes_;
  delete motion_;
}

void CTEffectModel::SetUp() {
  VtgMath__MtxIdentity(&worldMatrix);
  // As every placed object does: unbound, the model draws untextured.
  BindRegistryTextures(model_);
  if (model_) SetMaterialAlpha(0.01f);
  nodeCount = model_ ? VtgModelFile__GetNodeCount(model_) : 0;
  if (nodeCount == 0) return;
  // One block: the colours first (16-byte aligned), then the visibility bytes.
  nodeBlock_ = new uint8_t[nodeCount * (2 * sizeof(VtgColor) + 1) + 16];
  auto base = reinterpret_cast<uintptr_t>(nodeBlock_);
  auto* colours = reinterpret_cast<VtgColor*>((base + 15) & ~uintptr_t(15));
  nodeColour = colours;
  nodeColour2 = colours + nodeCount;
  nodeVisible = reinterpret_cast<uint8_t*>(colours + 2 * nodeCount);
  for (uint32_t i = 0; i < nodeCount; ++i) {
    nodeVisible[i] = 1;
    nodeColour[i] = {1.0f, 1.0f, 1.0f, 1.0f};
    nodeColour2[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    ClampColour(&nodeColour[i].r, false), ClampColour(&nodeColour[i].g, false), ClampColour(&nodeColour[i].b, false);
    ClampColour(&nodeColour[i].a, true);
  }
  // Sized by the node count: a model of any size may switch the override on.
  overrides_ = new VtgNodeAttributes[nodeCount];
  savedAttributes_ = new uint32_t[nodeCount];
}

bool CTEffectModel::Update() {
  if (motion_) motion_->Update();
  // A change to position, rotation or scale does not reach the matrix unless dirty is set as well.
  if (dirty) {
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    VtgMath__MtxRotateZYX(&m, &m, &rotation);
    VtgMath__MtxTranslate(&m, &m, &position);
    VtgMath__MtxScale(&worldMatrix, &m, &scale);
    dirty = 0;
  }
  return endRequest != 0;
}

const char* CTEffectModel::GetNodeName(uint32_t i) const {
  return i < nodeCount ? VtgModelFile__GetNodeName(model_, i) : nullptr;
}

// Succeeds only for a layer that has a UV transform with an offset; the library call reports
// success as 0.
bool CTEffectModel::SetLayerValue(VtgChunk* layer, void* value) {
  if (!VtgLayer__HasUvTransform(layer)) return false;
  if (!VtgUvTransform__HasOffset(VtgLayer__GetUvTransform(layer))) return false;
  return VtgLayer__SetUvOffsetData(layer, value) == 0;
}

// Keeps its own copies of the names and looks up the replacement's index here rather than at each
// draw. A null name leaves its copy null, and DrawOpaque then skips the swap.
void CTEffectModel::SetTextureNames(const char* from, const char* to) {
  delete[] swapFrom;
  delete[] swapTo;
  swapFrom = CopyName(from);
  swapTo = CopyName(to);
  CMTextureMng* textures = CMTextureMng::Get();
  swapTextureIndex = textures && to ? textures->GetIndex(to) : 0;
}

void CTEffectModel::PauseMotion() {
  if (motion_) motion_->pause = 1;
}

// Copies raw bytes to offset at in each layer, so size must match the field: the callers pass 4
// for mode and alpha, 1 for write mask and alpha test.
void CTEffectModel::WriteLayers(uint32_t at, const void* value, uint32_t size) {
  VtgModel__WriteEachLayer(model_, [=](uint8_t* l) { std::memcpy(l + at, value, size); });
}

void CTEffectModel::SetMaterialMode(uint32_t mode) { WriteLayers(kVtgLayerBlendPreset, &mode, 4); }
void CTEffectModel::SetMaterialAlpha(float value) { WriteLayers(kVtgLayerAlpha, &value, 4); }
void CTEffectModel::SetMaterialWriteMask(uint8_t mask) { WriteLayers(kVtgLayerWriteMask, &mask, 1); }
void CTEffectModel::SetMaterialAlphaTest(uint8_t function) { WriteLayers(kVtgLayerAlphaTest, &function, 1); }

void CTEffectModel::DrawOpaque(VtgPacket* packet) {
  // Cleared before the early return, so a skipped draw counts no overrides.
  lastOverrides_ = 0;
  if (!visible || translucentOnly || !model_) return;
  const VtgMatrix* nodes = motion_ ? motion_->worldMatrices : nullptr;
  const VtgChunk* root = &model_->root;
  if (uvScroll) {
    for (uint32_t i = 0, n = VtgChunk__GetListCount(root, 0); i < n; ++i) {
      VtgChunk* material = VtgChunk__GetListItem(root, 0, i);
      const uint32_t layers = VtgMaterial__GetLayerCount(material);
      // A material without layers ends the process; the signed cast also catches counts beyond the
      // int32 range.
      if (int32_t(layers) <= 0) {
        VtgDebug__Printf("Not found Layer\n");
        std::exit(1);
      }
      // The wrap sets the far end; it does not carry the remainder.
      if (scrollU > 1.0f) scrollU = 0.0f;
      if (scrollU < 0.0f) scrollU = 1.0f;
      if (scrollV > 1.0f) scrollV = 0.0f;
      if (scrollV < 0.0f) scrollV = 1.0f;
      for (uint32_t j = 0; j < layers; ++j) SetLayerValue(VtgMaterial__GetLayer(material, j), &scrollU);
      VtgMaterial__MarkChanged(material);
    }
  }
  const uint32_t sceneNodes = VtgModel__GetNodeCount(root);
  // overrides_ has room for nodeCount entries, so the smaller count wins: 12 against 10 scene
  // nodes gives 10.
  const uint32_t overrides = colourOverride ? (nodeCount < sceneNodes ? nodeCount : sceneNodes) : 0;
  for (uint32_t i = 0; i < overrides; ++i) {
    VtgNodeAttributes& a = overrides_[i];
    std::memset(&a, 0, sizeof a);
    a.color = nodeColour[i];
    static_assert(sizeof a.emissive + sizeof a.unused == sizeof(VtgColor));
    // The second colour fills emissive and the unused field together; the assert ties their joint
    // size to the copy.
    std::memcpy(&a.emissive, &nodeColour2[i], sizeof(VtgColor));
    a.orderKeyOffset = 0.1f;
    a.tint = 1;
    a.visible = nodeVisible[i];
    VtgChunk* attributes = VtgNode__GetAttributes(VtgModel__GetNode(root, i));
    // The node's own attribute address is saved so that the loop after the draw can restore it.
    // Otherwise the model would go on pointing at this effect's array, even after the effect is
    // deleted.
    savedAttributes_[i] = attributes ? attributes->data.addr : 0;
    if (attributes) attributes->data = reinterpret_cast<uint8_t*>(&a);
  }
  lastOverrides_ = overrides;
  if (COFieldProc* field = packet ? GetFieldProc() : nullptr) field->BindModelLight(packet, lightMode, brightness, alpha);
  if (swapFrom && swapTo) VtgModel__SetTextureSlotByName(model_, swapFrom, swapTextureIndex);
  // Without a packet nothing is lit or drawn, but the scroll and the texture swap above still
  // apply.
  if (packet) VtgModel__Draw(packet, model_, nodes, &worldMatrix, nullptr);
  for (uint32_t i = 0; i < overrides; ++i) {
    VtgChunk* attributes = VtgNode__GetAttributes(VtgModel__GetNode(root, i));
    if (attributes) attributes->data = Ptr32<uint8_t>(savedAttributes_[i]);
  }
}

// Lifts the flag that makes DrawOpaque return early, then sets it again. True means the effect is
// translucent, not that something was drawn: a hidden one returns it too.
bool CTEffectModel::DrawTranslucent(VtgPacket* packet) {
  if (!translucentOnly) return false;
  translucentOnly = 0;
  DrawOpaque(packet);
  translucentOnly = 1;
  return true;
}
