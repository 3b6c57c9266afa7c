// A model effect the effect manager placed in one of the field's object
// lists: the slot owns the model and steps and draws it there, and the list
// deletes the slot once the model's end is asked for.
#pragma once

#include "effects/CTEffectModel.h"
#include "field/CTObj.h"

namespace field {

class CTEffectModelSlot final : public CTObj {
 public:
  explicit CTEffectModelSlot(CTEffectModel* model) : CTObj(nullptr), model(model) {}
  ~CTEffectModelSlot() override { delete model; }
  int32_t Update() override { return model->Update() ? 1 : 0; }
  void DrawOpaque(VtgPacket* packet) override { model->DrawOpaque(packet); }
  void DrawTranslucent(VtgPacket* packet) override { model->DrawTranslucent(packet); }
  CTEffectModel* model;
};

}  // namespace field
