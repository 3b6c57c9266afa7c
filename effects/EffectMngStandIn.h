// STAND-IN (effects): an effect manager that keeps a list of placeholder
// effects and glows and records every request as text, until the effects
// land; then this header and EffectMngStandIn.cpp go.
#pragma once

#include <cstdint>
#include <vector>

#include "core/CMCallLog.h"
#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectStandIn : public CTEffect {
 public:
  CTEffectStandIn(int32_t kind, const VtgVector* position, uint32_t serial, CMCallLog* log);
  void OnHook4(const VtgVector& delta) override;
  int32_t kind;
  const VtgVector* position;  // the creator's, read by address
  CMCallLog* log;
};

class EKE_BendStandIn final : public EKE_Bend {
 public:
  EKE_BendStandIn(const VtgVector* position, uint32_t serial, CMCallLog* log);
  void OnHook4(const VtgVector& delta) override;
  void SetBendAmount(float value) override;
  float amount = 0.0f;
  const VtgVector* position;
  CMCallLog* log;
};

// The scenery effect, its state kept for tests.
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

class CMEffectMngStandIn final : public CMEffectMng {
 public:
  ~CMEffectMngStandIn() override;
  CTEffect* CreateEffect(int32_t kind, const VtgVector* position, const void* attachNode) override;
  void StopEffect(CTEffect* effect) override;
  bool IsAlive(const CMEffectHandle& handle) override;
  CMGlowHandle SpawnGlowParticle(const VtgVector* from, const VtgVector* to, float scale) override;
  void SwitchOffGlow(const CMGlowHandle& handle) override;
  void SetFieldMode(int32_t mode, float a, float b) override;
  void SetRecord(int32_t chapter, int32_t progress, int32_t on) override;
  DUV_Irizeraduz* GetSceneryEffect() override { return scenery; }
  void CreateKind291() override;
  void StopSpellEffects() override;
  void Update() override;
  void SetFocusPos(const float* colour) override;
  void CreateMapEffects(int32_t mapNo, int32_t areaId) override;
  void ClearAll() override;
  void DrawModelEffects1(VtgPacket* packet) override;
  void DrawModelEffects2(VtgPacket* packet) override;
  void Draw(VtgContext* context) override;
  int32_t GetAfterImageRequest() override { return afterImageRequest; }
  int32_t afterImageRequest = 0;
  const float* focus = nullptr;

  // What the real manager does on its own: an effect that finished is
  // deleted, a glow whose time ran out is returned to its pool.
  void EndEffect(CTEffect* effect);
  void EndGlow(const CMGlowHandle& handle);
  size_t LiveEffects() const { return effects_.size(); }
  size_t LiveGlows() const { return glows_.size(); }
  CTEffect* EffectAt(size_t i) const { return effects_[i]; }
  CMGlowHandle GlowAt(size_t i) const { return {glows_[i], glows_[i]->serial}; }

  bool creationOff = false;           // CreateEffect and SpawnGlowParticle give null
  DUV_Irizeraduz* scenery = nullptr;  // the test's, not owned
  CMCallLog* log = nullptr;

 private:
  struct Glow {
    uint32_t active;
    uint32_t serial;
  };
  std::vector<CTEffect*> effects_;
  std::vector<Glow*> glows_;
  uint32_t nextSerial_ = 1;
};

// Creates the manager and publishes it (CMEffectMng::Get), and undoes that.
// A manager made new takes the log set here (none by default).
CMEffectMngStandIn* CreateEffectMngStandIn();
void SetEffectMngStandInLog(CMCallLog* log);
void DestroyEffectMngStandIn();
