// Map objects that break when struck (pots, tables, walls) into fragments
// and drops, the five gate seals that open only to their element and crack,
// and the gate that breaks when its hit points run out.
#pragma once

#include <cstdint>

#include "field/CTFragment.h"
#include "field/CTObj.h"

class CMPictureList;

namespace field {

class CTBreakObj final : public CTObj {
 public:
  static constexpr int32_t kMaxFragments = 40;
  static constexpr int32_t kFirstSeal = 697, kLastSeal = 701, kGate = 702;

  // fragmentNames and placements: fragmentCount entries each; without names
  // or count the object never reacts to blows. The ignored byte is kept.
  CTBreakObj(VtgModelFile* model, CMPictureList* pictures, void* field, const char* hitModelName,
             const char* const* fragmentNames, int32_t fragmentCount, const FragmentPlacement* placements,
             uint8_t ignored, float scale);
  ~CTBreakObj() override;

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket* packet) override;

  // The hit callback: deferred to the next step during a versus match.
  static void OnHit(CTHitObj* attacker, void* object);
  // The player's element activation aimed at a seal.
  static void OnElement(CTBreakObj* object, int32_t element);
  void Break(CTHitObj* attacker);
  // direction null: the undirected break of a seal, on the real ground.
  void Shatter(const VtgVector* direction, float floorY);
  bool IsSeal() const { return kind >= kFirstSeal && kind <= kLastSeal; }
  // Seals 698..701 show once the previous seal's flag is set.
  bool IsShown() const;

  CTRef<CTHitObj> pendingHitter;
  uint8_t pending = 0;  // a blow is waiting, whether or not its attacker still exists
  CTRef<CTHitObj> hit;
  CTRef<CTHitObj> sealHit;
  VtgModelFile* fragmentModels[kMaxFragments] = {};
  int32_t fragmentCount = 0;
  const FragmentPlacement* placements = nullptr;
  VtgMatrix* sealMatrix = nullptr;  // game heap, owned
  uint8_t onGround = 0;
  float groundY = 0.0f;
  uint8_t firstStep = 1;
  int32_t kind = 0;
  uint8_t rearmTimer = 0;
  uint8_t breakTimer = 0;
  uint8_t respawning = 0;
  uint16_t respawnTimer = 0;
  uint8_t missingModel = 0;
  uint8_t ignoredByte = 0;
  uint32_t traceId = 0;

 private:
  void FirstStep();
  void Fall();
  void PulseMarks();
  void RespawnStep();
  void HideForRespawn();
  void Draw(VtgPacket* packet);
};

// The crack sequence over an opened seal.
class CTSealCrack final : public CTObj {
 public:
  explicit CTSealCrack(VtgModelFile* model);
  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket*) override {}

  uint32_t finished = 0;
  uint8_t sealIndex = 0;
  uint8_t frame = 0;
  float planeAlpha = 1.0f;
  uint32_t traceId = 0;
};

// At most one breaking sound in any five steps: the field counts it down.
uint8_t& BreakSoundCooldown();

}  // namespace field
