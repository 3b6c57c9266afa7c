// Flat model effects placed by actors: slash waves and their children, the
// charge auras, the element symbols of a summon, the thrown sword in flight
// and its rings, and the discs bosses attach to points. The kind chosen by
// the maker selects the behaviour; every kind but 15 fades out by itself.
#pragma once

#include <cstdint>

#include "field/CTObj.h"
#include "field/DiscOwner.h"
#include "field/WorldHost.h"
#include "particles/CTParticle.h"

namespace field {

class CTMoonDisc final : public CTObj {
 public:
  static constexpr int32_t kKinds = 17;

  explicit CTMoonDisc(VtgModelFile* model);

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket*) override {}

  // The picture slots of the five element textures, looked up when a field starts.
  static void PreloadPhases();
  static int32_t PhaseSlot(int32_t element);  // -1 when the picture is absent
  static const char* ElementTexture(int32_t element);
  static uint32_t ElementPreset(int32_t element) { return element == 2 ? 16u : 17u; }

  void SetOwner(CTDiscOwner* o) { discOwner = o; }

  VtgVector drift{0.0f, 0.0f, 0.0f, -8.0f};
  const VtgVector* target = nullptr;  // kinds 2..9, 14, 16: the followed point (read while the owner lives)
  ObjList* childList = nullptr;       // kinds 10, 11: where the wave children go (null: the overlays)
  int32_t kind = 0;
  int32_t element = 0;
  uint16_t slot = 0;
  uint8_t unlit = 0;
  VtgMatrix baseMatrix{};
  float lifetime = 20.0f;
  ParticleRef trail;
  CTRef<CTDiscOwner> discOwner;
  uint32_t traceId = 0;

 private:
  int32_t Ring();
  int32_t ThrownSword();
  int32_t Aura();
  int32_t SecondAura();
  // An aura's alpha pulses on a sine; once fading, it dies out (1 when gone).
  int32_t PulseAura(bool fading, float phaseStep, float gain);
  int32_t Symbol();
  int32_t SlashWave();
  int32_t WaveChild(float dragFactor, float grow);
  int32_t BossDisc();
  int32_t PlayerMarker();
  int32_t BossSpinner();
  // The followed point while the owner lives, else where the disc is.
  VtgVector Followed() const;
  bool OwnerLeft(int32_t state);
  void BaseScaledAt(const VtgVector& at);
  CTMoonDisc* MakeChild(int32_t childKind, const char* modelName, ObjList* into);
};

}  // namespace field
