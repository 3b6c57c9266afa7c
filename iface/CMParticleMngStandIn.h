// STAND-IN (particles): a particle manager that makes no particles, keeps
// the 2D sprites in creation order and records what it is asked, until the
// particles land; then this header and CMParticleMngStandIn.cpp go.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CMCallLog.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"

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
  CMSprite2D* CreateBlank2D() override;
  int32_t FindSpriteTexture(const char* name) override;
  // The live sprites in creation order; Update drops the released ones.
  std::vector<const CMSprite2D*> Sprites() const;
  // The name of texture set i, null outside the table.
  const char* TextureName(int32_t i) const;
  // The stand-in published for CMParticleMng::Get, null when another or none.
  static CMParticleMngStandIn* Current();
  int32_t capacity = 0;
  const void* names = nullptr;  // guest texture-name entries {name, word}
  CMPictureList* pictures = nullptr;
  int32_t nameCount = 0;
  const void* owner = nullptr;
  const VtgVector* viewDirection = nullptr;
  const VtgVector* eye = nullptr;
  CMCallLog* log = nullptr;

 private:
  std::vector<std::unique_ptr<CMSprite2D>> sprites_;
};

// Binds the stand-in's factory; each manager it makes writes to log (none
// when null), as do its creation and deletion.
void BindParticleMngStandIn(CMCallLog* log);
