// The world objects' host for the field's tests (the game binds
// field/WorldHostImp.h). Over the current field it answers the field's lists,
// packages, words and item-get window and player 1's position, with no
// collector status; sound effects are only recorded. Tests set every answer
// by hand (useField false).
#pragma once

#include <cstdint>

#include "actors/CTValObj.h"
#include "core/CMCallLog.h"
#include "field/COFieldProcImp.h"
#include "field/CTHitObj.h"
#include "field/WorldHost.h"
#include "iface/CTValObj.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindowItemGet.h"

namespace field {

// Answers the world objects' questions from one of two sources, chosen by useField at each call.
// When it is true the current field is asked, and with no field the answers fall back to null,
// false, 0 or the stored eye. When it is false the public members below are returned as the test
// set them. Sounds, sparks, summons and damage numbers become lines in `log` in either mode,
// provided a log is attached.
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
  // Indexed by collector, 0 or 1, and held by address, so the test must keep the vectors alive.
  const VtgVector* positions[2] = {};
  CTCharStatus* statuses[2] = {};
  CMCallLog* log = nullptr;  // "se(77,0)", "itemget(3,1)", "beast(0,2,5)",
                             // "se2d(26)", "spark(1)", "damage(10)"
};

}  // namespace field

namespace field {



inline ObjList* CTWorldHostStandIn::MainList() {
  if (!useField) return list;
  // Looked up on each call and not cached, so a test may create or destroy the field between
  // calls.
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->GetObjectList() : nullptr;
}

inline ObjList* CTWorldHostStandIn::OverlayList() {
  if (!useField) return overlays;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->GetOverlayList() : nullptr;
}

inline CMPictureList* CTWorldHostStandIn::PictureChain() {
  if (!useField) return pictures;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->pictureChain : nullptr;
}

inline CMPackage* CTWorldHostStandIn::ResidentChain() {
  if (!useField) return chain;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->GetPackageChain() : nullptr;
}

inline bool CTWorldHostStandIn::IsLeaving() {
  if (!useField) return leaving;
  COFieldProcImp* f = GetFieldInstance();
  return f && f->leaving;
}

inline bool CTWorldHostStandIn::IsVersus() {
  if (!useField) return versus;
  COFieldProcImp* f = GetFieldInstance();
  return f && (f->flags & COFieldProcImp::kFlagVersus);
}

inline int32_t CTWorldHostStandIn::MapNo() {
  if (!useField) return mapNo;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->GetMapNo() : 0;
}

inline VtgVector CTWorldHostStandIn::Eye() {
  if (!useField) return eye;
  COFieldProcImp* f = GetFieldInstance();
  // A vector has no null to return, so with no field the hand-set `eye` stands in, (0,0,0,1) by
  // default.
  return f ? f->eye : eye;
}

inline const VtgVector* CTWorldHostStandIn::CollectorPosition(int32_t i) {
  // Checked first because `i` indexes a two-element array below. Over the field, 0 gives the
  // player's position, or null without a player, and 1 gives null.
  if (i < 0 || i > 1) return nullptr;
  if (!useField) return positions[i];
  CTPlayer* player = i == 0 ? GetPlayer() : nullptr;
  return player ? player->GetPosition() : nullptr;
}

inline CTCharStatus* CTWorldHostStandIn::CollectorStatus(int32_t i) {
  if (i < 0 || i > 1 || useField) return nullptr;  // the player's status comes with the player
  return statuses[i];
}

inline void CTWorldHostStandIn::StartBeastSummon(int32_t i, int32_t element, int32_t quickItem) {
  if (log) log->Add("beast(%d,%d,%d)", i, element, quickItem);
}

inline void CTWorldHostStandIn::NotifyItemGet(int32_t item, int32_t count) {
  // Recorded before the mode is looked at, so the log shows the item even when there is no field
  // or no item window to add it to.
  if (log) log->Add("itemget(%d,%d)", item, count);
  if (!useField) return;
  if (COFieldProcImp* f = GetFieldInstance(); f && f->itemWindow) f->itemWindow->Add(uint32_t(item), uint32_t(count));
}

inline void CTWorldHostStandIn::PlaySe3D(int32_t id, int32_t pair, const VtgVector&) {
  if (log) log->Add("se(%d,%d)", id, pair);
}

inline void CTWorldHostStandIn::PlaySe(int32_t id) {
  if (log) log->Add("se2d(%d)", id);
}

inline void CTWorldHostStandIn::SpawnHitSpark(const VtgVector&, int32_t last) {
  if (log) log->Add("spark(%d)", last);
}

inline int32_t CTWorldHostStandIn::TakeDamage(CTCharStatus* target, CTHitObj* attacker) {
  // Returns before either mode runs, so no hit points change and no line is logged.
  if (!target || !attacker) return 0;
  if (useField) {
    // The damage rules of the attacker's status, when the attacker is a live actor.
    actors::CTValObj* actor = actors::CTValObj::AsActor(attacker->ownerObject);
    // An attacker whose owner is not a live actor still reaches the target's rules, with a null
    // status. Unlike the path by hand, this one adds no line to `log` here.
    return target->TakeDamage(actor ? actor->status : nullptr);
  }
  // There is no floor at zero: with `damage` 10, 4 hit points become -6 and 10 is returned.
  target->hp -= float(damage);
  if (log) log->Add("damage(%d)", damage);
  return damage;
}

inline void CTWorldHostStandIn::SpawnDamageNumber(const VtgVector&, int32_t value) {
  if (log) log->Add("number(%d)", value);
}

inline bool CTWorldHostStandIn::BossAttackSphere(const VtgVector& at, float radius, int32_t value) {
  if (useField) return PillarBossAttackSphere(at, radius, value);
  // By hand `bossAlive` alone decides the hit; position and radius are not tested, and a miss
  // leaves no log line.
  if (!bossAlive) return false;
  if (log) log->Add("boss(%g,%d)", double(radius), value);
  return true;
}

// Writes one place only. Over the field with no field present the value is dropped, and the
// hand-set itemBlock stays as it was.
inline void CTWorldHostStandIn::SetItemBlock(uint8_t on) {
  if (!useField) {
    itemBlock = on;
  } else if (COFieldProcImp* f = GetFieldInstance()) {
    f->itemBlock = on;
  }
}

inline bool CTWorldHostStandIn::IsItemBlocked() {
  if (!useField) return itemBlock != 0;
  COFieldProcImp* f = GetFieldInstance();
  return f && f->itemBlock != 0;
}

inline void CTWorldHostStandIn::SetLurePosition(const VtgVector& at) {
  if (!useField) {
    lure = at;
  } else if (COFieldProcImp* f = GetFieldInstance()) {
    f->lurePosition = at;
  }
}

inline void CTWorldHostStandIn::RestoreAmbient() {
  if (log) log->Add("ambient()");
  if (!useField) return;
  // Copies the base values into the targets, for the ambient and the background alike; with no
  // field only the log line remains.
  if (COFieldProcImp* f = GetFieldInstance())
    f->ambientTarget = f->ambientBase, f->backgroundTarget = f->backgroundBase;
}

inline CTHitObj* CTWorldHostStandIn::MapAttackAt(const VtgVector& at, int32_t hitKind, int32_t, int32_t, float radius) {
  // The field's own record strikes for the map; the map part's status comes with the field's services.
  CTHitObj* self = CTHitObj::FieldRecord();
  // useField is not consulted here: the attack needs the field's record in both modes, and without
  // one the answer is null.
  if (!self) return nullptr;
  CTHitAttack attack{};
  attack.start = at;
  // The sphere's radius travels in the vector's w; members not set here stay zero from the braces
  // above.
  attack.vector.w = radius;
  // A kind of -1 is replaced by 12 and others pass unchanged, so 3 stays 3. The two unnamed
  // arguments have no effect on the attack.
  attack.kind = uint32_t(hitKind == -1 ? 12 : hitKind);
  attack.extraByte = 2;
  return CTHitObj::AttackSphere(self, 0x00100CFB, &attack, nullptr, nullptr, 0);
}

}  // namespace field
