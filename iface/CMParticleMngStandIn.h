// STAND-IN (particles): a particle manager that makes no particles and
// records what it is asked, until the particles land; then this header and
// CMParticleMngStandIn.cpp go.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMParticleMng.h"

class CMParticleMngStandIn final : public CMParticleMng {
 public:
  void SetOwnerTag(const void* owner) override;
  void Update() override;
  void SetDrawMode(VtgCamera* camera) override;
  void Draw3DPass1(VtgPacket* packet) override;
  void Draw3DPass3(VtgPacket* packet) override;
  void Draw3D(VtgPacket* packet, int32_t pass) override;
  void Draw3DPass2(VtgPacket* packet) override;
  void SetDrawFlag(int32_t flag) override;
  void Draw3DPass4(VtgPacket* packet) override;
  void Draw2D(VtgPacket* packet, int32_t layer) override;
  void DebugPrint(CMDebugText* text) override;
  int32_t capacity = 0;
  int32_t nameCount = 0;
  const void* owner = nullptr;
  const VtgVector* viewDirection = nullptr;
  const VtgVector* eye = nullptr;
  CMCallLog* log = nullptr;
};

// Binds the stand-in's factory; each manager it makes writes to log (none
// when null), as do its creation and deletion.
void BindParticleMngStandIn(CMCallLog* log);
