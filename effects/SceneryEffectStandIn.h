// STAND-IN (scenery-effects): the scenery effect event scripts steer (kind
// 71), its state kept where tests read it, until the scenery effects land.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class DUV_IrizeraduzStandIn final : public DUV_Irizeraduz {
 public:
  DUV_IrizeraduzStandIn() {
    for (uint32_t i = 0; i < 256; ++i) savedPalette[i] = i;
  }
  void SetModeByte(uint8_t m) override { mode = m; }
  void SetFlagByte(uint8_t f) override { flag = f; }
  void SetWord(int32_t v) override { word = v; }
  void SetModelsFlag(bool on) override { modelsFlag = on; }
  void IsolatePart2(bool on) override { part2Only = on; }
  void RestorePalette() override {
    for (uint32_t i = 0; i < 256; ++i) palette[i] = savedPalette[i];
  }
  void SetSecondMode(uint8_t m) override { secondMode = m, counter = 0; }
  bool HasOverlayModel() override { return overlay; }
  void CreateOverlayModel() override { overlay = true, ++overlaysMade; }
  uint8_t mode = 0, flag = 0, secondMode = 0;
  int32_t word = 0, counter = -1, overlaysMade = 0;
  bool modelsFlag = false, part2Only = false, overlay = false;
  uint32_t palette[256] = {};
  uint32_t savedPalette[256];
};

