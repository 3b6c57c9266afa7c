// A placed object that neither moves nor draws: where a test needs an object
// at a point, a model hung on one, or a slot filled.
#pragma once

#include "field/CTObj.h"

class StillObj : public field::CTObj {
 public:
  explicit StillObj(VtgModelFile* model = nullptr) : field::CTObj(model) {}
  explicit StillObj(const VtgVector& at) : field::CTObj(nullptr) { position = at; }
  int32_t Update() override { return 0; }
  void DrawOpaque(VtgPacket*) override {}
  void DrawTranslucent(VtgPacket*) override {}
};
