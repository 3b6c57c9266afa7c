// A model shown by an effect: a loaded model with an optional motion player,
// per-node colour and visibility, texture scrolling of every material and a
// texture swap. Its owner steers it through the public fields each frame
// and ends it by setting endRequest; the list holding it deletes it.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CMPackage;
class CTMotionPlayer;
struct VtgChunk;
struct VtgModelFile;
struct VtgNodeAttributes;
struct VtgPacket;

// Colour components stay in [0, 1.99], alpha in [0, 1].
void ClampColour(float* v, bool isAlpha);

class CTEffectModel {
 public:
  explicit CTEffectModel(VtgModelFile* model);
  // With a motion player over the null-terminated motion names of the chain.
  CTEffectModel(VtgModelFile* model, CMPackage* chain, const char* const* motionNames);
  virtual ~CTEffectModel();
  CTEffectModel(const CTEffectModel&) = delete;
  CTEffectModel& operator=(const CTEffectModel&) = delete;

  // True once the end is requested.
  virtual bool Update();
  virtual void DrawOpaque(VtgPacket* packet);
  // The translucent-only model's one draw; false for the others.
  virtual bool DrawTranslucent(VtgPacket* packet);

  const char* GetNodeName(uint32_t i) const;  // null past the last node
  // The layer's texture offset reads `value` from now on; false when the
  // layer has no offset to redirect.
  bool SetLayerValue(VtgChunk* layer, void* value);
  void SetTextureNames(const char* from, const char* to);
  void PauseMotion();
  // One value into every layer of every material; each material steps its
  // change counter so the draw builds its state again. The mode word picks
  // the blend (0, 16 and 17 in use), the write mask keeps channels and depth
  // (24: no depth and no alpha writes), the alpha test function byte is 0
  // for none, and the alpha is the test's reference.
  void SetMaterialMode(uint32_t mode);
  void SetMaterialAlpha(float value);
  void SetMaterialWriteMask(uint8_t mask);
  void SetMaterialAlphaTest(uint8_t function);

  VtgModelFile* GetModel() const { return model_; }
  CTMotionPlayer* GetMotionPlayer() const { return motion_; }
  uint32_t GetNodeCount() const { return nodeCount; }
  // How many node attribute records the last draw pointed nodes at.
  uint32_t GetLastOverrideCount() const { return lastOverrides_; }

  VtgVector position{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector rotation{0.0f, 0.0f, 0.0f, 0.0f};
  VtgVector scale{1.0f, 1.0f, 1.0f, 1.0f};
  VtgMatrix worldMatrix{};
  uint8_t dirty = 1;
  float brightness = 1.0f;
  float alpha = 1.0f;

  uint8_t endRequest = 0;
  uint8_t colourOverride = 0;
  uint8_t uvScroll = 0;
  uint8_t visible = 1;
  uint8_t* nodeVisible = nullptr;  // one per node
  VtgColor* nodeColour = nullptr;
  VtgColor* nodeColour2 = nullptr;
  uint32_t nodeCount = 0;
  // Read by the layers as one pair while uvScroll is set.
  alignas(8) float scrollU = 0.0f;
  float scrollV = 0.0f;
  char* swapFrom = nullptr;
  char* swapTo = nullptr;
  uint32_t swapTextureIndex = 0;
  uint8_t lightMode = 1;
  uint8_t translucentOnly = 0;

 private:
  void SetUp();
  void WriteLayers(uint32_t at, const void* value, uint32_t size);

  VtgModelFile* model_ = nullptr;
  CTMotionPlayer* motion_ = nullptr;
  // The node arrays' one block, and the override records (one per node).
  uint8_t* nodeBlock_ = nullptr;
  VtgNodeAttributes* overrides_ = nullptr;
  uint32_t* savedAttributes_ = nullptr;
  uint32_t lastOverrides_ = 0;
};
