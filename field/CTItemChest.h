// The chest that opens on a blow and drops its content as a kept pickup, and
// the stone pillar a boss throws out of the ground: it rises, tumbles, sheds
// debris, strikes around itself and falls back.
#pragma once

#include <cstdint>

#include "field/CTHitObj.h"
#include "field/CTObj.h"

class CMPictureList;

namespace field {

class CTItemChest final : public CTObj {
 public:
  enum : int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kEmptied = 3 };
  static constexpr const char* kLid = "xx_1goukaba_x";

  CTItemChest(VtgModelFile* model, CMPictureList* pictures);
  ~CTItemChest() override;

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket*) override {}

  static int32_t OnHit(CTHitObj* attacker, void* chest);
  // An already set flag shows the chest open; it can no longer be struck.
  void SetContent(uint32_t flag);

  CTRef<CTHitObj> hit;
  uint32_t itemNo = 0;
  uint32_t flagNo = 0;
  uint32_t traceId = 0;

 private:
  void Place();
};

class CTStonePillar final : public CTObj {
 public:
  CTStonePillar(VtgModelFile* model, CMPictureList* pictures);

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket*) override {}

  float riseSpeed = -3.5f;
  uint32_t traceId = 0;
};

}  // namespace field
