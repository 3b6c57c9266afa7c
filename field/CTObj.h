// The root of every object placed in a field: transform and world matrix,
// the object light, the shadow probe, node operations and the per-layer
// material setters. The event scene objects drive it through iface/CTObj.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/CTRef.h"
#include "iface/CTObj.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgState.h"

class CMPackage;
class CTCharStatus;
class CTMotionPlayer;
struct DropPair;
struct VtgPacket;

namespace field {

class CTObj : public ::CTObj {
 public:
  explicit CTObj(VtgModelFile* model);
  // CTObjWithMotion: a motion player bound to the named motions of the chain.
  CTObj(VtgModelFile* model, int32_t ignored, CMPackage* chain, const char* const* motionNames);
  ~CTObj() override;
  CTObj(const CTObj&) = delete;
  CTObj& operator=(const CTObj&) = delete;
  // Objects live on the game heap (alignment 16).
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // 0 keep, 1 remove and destroy, 2 move into the main list.
  virtual int32_t Update() = 0;
  virtual void DrawOpaque(VtgPacket* packet) = 0;
  virtual void DrawTranslucent(VtgPacket* packet) = 0;
  // Rolls the drops (enemyKind 0: through the status) and makes them as
  // pickups; the drops' total (counts before the clamp to 10), 0 for none.
  virtual int32_t DropItems(int32_t enemyKind, int32_t keep);
  // The pickups of rolled drops, launched around a point 4.0 above the object.
  int32_t SpawnDrops(const DropPair* items, int32_t entries, int32_t money, int32_t iron, int32_t keep);

  VtgVector* GetPosition() override { return &position; }
  void SetAlpha(float a) override { alpha = a; }
  void SetScale(float x, float y, float z) override;
  void SetRefreshMark(uint8_t mark) override { matrixDirty = mark; }
  VtgMatrix* GetWorldMatrix() override { return &worldMatrix; }
  CTMotionPlayer* GetMotionPlayer() override { return motion; }
  void ShowNode(const char* name) override;
  void HideNode(const char* name) override;

  void Init(VtgModelFile* model);
  // Euler angles z, then y, then x (or the quaternion), the position, then
  // the scale of the three axis columns; clears matrixDirty.
  void BuildWorldMatrix();
  // 1 when a light set was bound, 0 when the colour equals the last bound one.
  int32_t BindLight(VtgPacket* packet, VtgLightDesc* description);
  int32_t BindFieldLight(VtgPacket* packet);
  void ProbeShadow();
  void RotateNode(const char* name, char axis, float angle);
  void SetNodeMatrix(const char* name, const VtgVector* axisAngle);
  const VtgMatrix* GetNodeMatrix(const char* name) const;
  void RotateToAxis(VtgMatrix* matrix) const;
  static void SetMeshValueByTexture(VtgModelFile* model, const char* textureName, uint32_t textureIndex);

  void SetMaterialMode(uint32_t mode);
  void SwapMaterialMode(uint32_t oldMode, uint32_t newMode);
  void SetAlphaTestThreshold(float reference);
  void SetMaterialByte45(uint8_t function);
  void SetMaterialByte47(uint8_t function);
  void SetMaterialByte51(uint8_t mask);
  void SetMaterialByte44(uint8_t value);
  void SetMaterialByte55(uint8_t value);
  void SetMaterialModeByName(uint32_t value, const char* name);
  void SetAlphaTestThresholdByName(const char* name, float reference);
  void SetMaterialByte51ByName(uint8_t value, const char* name);
  void SetMaterialByte55ByName(uint8_t value, const char* name);

  VtgVector boundCentre{};
  float boundRadius = 0.0f;
  VtgMatrix worldMatrix{};
  VtgVector rotation{};
  VtgVector velocity{};
  VtgVector position{};
  VtgVector scale{};
  VtgModelFile* model = nullptr;
  float spare = 0.0f;
  CTMotionPlayer* motion = nullptr;
  void* owner = nullptr;
  void* link = nullptr;
  void* record = nullptr;  // freed from the game heap with the object
  int32_t state = 0;
  uint8_t matrixDirty = 1;
  uint8_t rotationIsQuat = 0;
  uint8_t classFlag = 0;
  uint8_t lit = 1;
  uint16_t counter = 0;
  uint8_t shade = 0;
  uint8_t removeRequest = 0;
  float alpha = 1.0f;
  float brightness = 0.5f;
  float push[2] = {};
  CTCharStatus* status = nullptr;

  RefLinks links;
};

using ObjRef = CTRef<CTObj>;

// The object light: ambient (0.5, 0.5, 0.5, 1) and the default directional
// light. The field calls it once when it is built.
void InitObjectLight();
VtgLightDesc* GetObjectLight();
// The field's ambient light colour, which BindFieldLight starts from.
void SetFieldAmbientLight(const VtgColor& colour);
// The two light binds of a placed object for any drawn thing: its own
// brightness (with the directional light when lit), or the field's ambient
// (times the brightness when shaded), each with the alpha; 1 when a light
// set was bound, 0 when it equals the last bound one.
int32_t BindOwnLight(VtgPacket* packet, VtgLightDesc* description, float brightness, float alpha, bool lit);
int32_t BindFieldAmbient(VtgPacket* packet, float brightness, float alpha, bool shaded);

// Setter(layer record, value) returning non-zero when it changed the layer;
// a material whose layers changed gets its change counter stepped once.
using LayerSetter = int (*)(uint8_t* layer, uint32_t value);
void ForEachModelMaterial(const VtgChunk* root, LayerSetter setter, uint32_t value);
void ForEachNamedMaterial(const VtgChunk* root, LayerSetter setter, uint32_t value, const char* nameText);
// The alpha-test reference, and flag byte 55, of every layer of the model's
// materials; no model, nothing.
void SetModelAlphaTest(const VtgModelFile* model, float reference);
void SetModelByte55(const VtgModelFile* model, uint8_t value);

}  // namespace field
