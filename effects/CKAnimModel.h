// Key-framed animation of a model's named nodes: up to 150 keys of
// position, rotation, scale and colour per node, each node playing, looping
// and spinning on its own. Owned by an effect; the model effect it steers
// lives in the manager's model list until this object lets it go.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectModel;

class CKAnimModel : public CTEffect {
 public:
  static constexpr int32_t kNodes = 10;
  static constexpr int32_t kKeys = 150;
  static constexpr int32_t kNameBytes = 47;

  struct Key {
    uint8_t used = 0;
    int32_t frame = 0;
    VtgVector position{0, 0, 0, 0};
    VtgVector rotation{0, 0, 0, 0};  // radians
    VtgVector scale{1, 1, 1, 0};
    VtgVector colour{1, 1, 1, 1};
  };
  struct Node {
    uint8_t playing = 0;
    char name[kNameBytes]{};
    VtgMatrix baseMatrix{};
    Key keys[kKeys];
    uint8_t loopOn = 0;
    int32_t loopKey = 0;
    int32_t frame = 0;
    uint8_t spinOn = 0;
    VtgMatrix spinStep{};
  };

  CKAnimModel();
  ~CKAnimModel() override;

  int32_t Update() override;
  using CTEffect::SetPosition;

  void Init();
  // False when the manager made no model effect of that name.
  bool LoadModel(const char* name);
  // The same over a model effect already made (it is released as LoadModel's).
  bool LoadModelEffect(CTEffectModel* model);
  int32_t GetNodeCount() const;
  // -1, logged, for a name no node has; -1 addresses every node.
  int32_t GetNodeNo(const char* name) const;
  void GetNodeRange(int32_t n, int32_t* first, int32_t* end) const;
  void Play(uint8_t on, int32_t n);
  bool IsPlaying(int32_t n) const;
  void ClearKeys(int32_t n);
  void Rewind(int32_t n);
  void SetLoop(int32_t n, uint8_t on, int32_t loopKey);
  // Key setters write key k and every later key of the addressed nodes and
  // mark k used; k outside 0..149 changes nothing and is logged.
  void SetKeyTime(int32_t k, int32_t n, int32_t frame);
  void SetKeyPosition(int32_t k, int32_t n, float x, float y, float z);
  void SetKeyRotation(int32_t k, int32_t n, float x, float y, float z);  // degrees
  void SetKeyScale(int32_t k, int32_t n, float x, float y, float z);
  void SetKeyColor(int32_t k, int32_t n, float r, float g, float b, float a);
  void SetKeyAlpha(int32_t k, int32_t n, float a);
  void SetSpin(int32_t n, uint8_t on, uint8_t dirX, uint8_t dirY, uint8_t dirZ, int32_t frames, float turnsX,
               float turnsY, float turnsZ);
  void SetPosition(float x, float y, float z);
  void SetScale(float x, float y, float z);
  void SetRotation(float x, float y, float z);  // degrees
  void SetColor(float r, float g, float b, float a);

  CTEffectModel* GetModel() const { return model; }
  const Node& GetNode(int32_t i) const { return nodes[i]; }

 private:
  bool KeyInRange(int32_t k, const char* what) const;
  template <typename F>
  void ForKeys(int32_t k, int32_t n, F set);
  void ApplyNodeKey(int32_t i, int32_t k, float t);

  CTEffectModel* model = nullptr;
  int32_t driven_ = 0;  // nodes taken from the model, at most kNodes
  Node nodes[kNodes];
  VtgVector position{0, 0, 0, 0};
  VtgVector scale{1, 1, 1, 0};
  VtgVector rotation{0, 0, 0, 0};
};
