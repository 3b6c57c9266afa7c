// The effect viewer's test object (kind 0 without a name): by name it asks
// the manager for the effect, the map set-up or the helper the name stands
// for, and steps the helpers it keeps itself (a cloth, a spiral strip, a raw
// emitter). Nameless, it only loads a test model.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CTCloth;
class CTEffectEmitter;
class CTEffectModel;
class CTSpiralStrip;

class CTEffectTest : public CTEffect {
 public:
  CTEffectTest();
  explicit CTEffectTest(const char* name);
  ~CTEffectTest() override;

  // 1 once the raw emitter has ended (it is freed then).
  int32_t Update() override;

  CTEffectEmitter* GetRawEmitter() const { return emitter_; }
  CTEffectModel* GetModel() const { return model_; }
  CTEffect* GetBeam() const { return beam_; }
  CTCloth* GetCloth() const { return cloth_; }
  CTSpiralStrip* GetStrip() const { return strip_; }
  uint16_t GetFrame() const { return frame_; }

 private:
  void InitModel();

  CTEffectEmitter* emitter_ = nullptr;
  CTEffectModel* model_ = nullptr;
  uint16_t frame_ = 0;
  CTEffect* beam_ = nullptr;
  CTCloth* cloth_ = nullptr;
  CTSpiralStrip* strip_ = nullptr;
};
