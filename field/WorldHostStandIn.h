// STAND-IN: the world objects' host for tests and tools that run them
// without the start-up's bindings (the game binds field/WorldHostImp.h).
// Over the current field it answers the field's lists, packages, words and
// item-get window and player 1's position, with no collector status; sound
// effects are only recorded. Tests set every answer by hand (useField false).
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "field/WorldHost.h"

namespace field {

class CTWorldHostStandIn final : public CTWorldHost {
 public:
  ObjList* MainList() override;
  ObjList* OverlayList() override;
  CMPackage* ResidentChain() override;
  CMPictureList* PictureChain() override;
  bool IsLeaving() override;
  bool IsVersus() override;
  int32_t MapNo() override;
  VtgVector Eye() override;
  const VtgVector* CollectorPosition(int32_t i) override;
  CTCharStatus* CollectorStatus(int32_t i) override;
  void StartBeastSummon(int32_t i, int32_t element, int32_t quickItem) override;
  void NotifyItemGet(int32_t item, int32_t count) override;
  void PlaySe3D(int32_t id, int32_t pair, const VtgVector& at) override;
  void PlaySe(int32_t id) override;
  void SpawnHitSpark(const VtgVector& at, int32_t last) override;
  // Over the field: the damage rules with the attacking actor's status.
  // By hand: takes `damage` from the status's hit points.
  int32_t TakeDamage(CTCharStatus* target, CTHitObj* attacker) override;
  void SpawnDamageNumber(const VtgVector& at, int32_t damage) override;
  bool BossAttackSphere(const VtgVector& at, float radius, int32_t value) override;
  void RestoreAmbient() override;
  // Over the field: its item block and lure position; by hand: these below.
  void SetItemBlock(uint8_t on) override;
  bool IsItemBlocked() override;
  void SetLurePosition(const VtgVector& at) override;
  CTHitObj* MapAttackAt(const VtgVector& at, int32_t hitKind, int32_t attackKind, int32_t attackId,
                        float radius) override;

  bool useField = true;
  ObjList* list = nullptr;
  ObjList* overlays = nullptr;
  CMPackage* chain = nullptr;
  CMPictureList* pictures = nullptr;
  int32_t damage = 10;
  bool bossAlive = false;
  uint8_t itemBlock = 0;
  VtgVector lure{};
  bool leaving = false;
  bool versus = false;
  int32_t mapNo = 0;
  VtgVector eye{0.0f, 0.0f, 0.0f, 1.0f};
  const VtgVector* positions[2] = {};
  CTCharStatus* statuses[2] = {};
  CMCallLog* log = nullptr;  // "se(77,0)", "itemget(3,1)", "beast(0,2,5)",
                             // "se2d(26)", "spark(1)", "damage(10)"
};

// The stand-in the field binds when nothing else was.
CTWorldHostStandIn& GetWorldHostStandIn();

}  // namespace field
