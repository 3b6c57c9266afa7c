/*
 * Answers the world objects either from plain member values or from the running field, as useField
 * chooses, and writes many of the calls as text to a log when one is attached. With useField off,
 * the lists, flags and characters are whatever was put into the members. With it on, they are
 * fetched from the current field at each call, and a missing field mostly yields null, false or
 * zero. Some requests, such as sounds and hit sparks, are only logged in either mode.
 */
#include "field/WorldHostStandIn.h"

#include "actors/CTValObj.h"
#include "field/COFieldProcImp.h"
#include "field/CTHitObj.h"
#include "iface/CTValObj.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindowItemGet.h"

namespace field {

// The one instance lives on between users, so members set by one stay set for the next.
CTWorldHostStandIn& GetWorldHostStandIn() {
  static CTWorldHostStandIn standIn;
  return standIn;
}

ObjList* CTWorldHostStandIn::MainList() {
  if (!useField) return list;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->GetObjectList() : nullptr;
}

ObjList* CTWorldHostStandIn::OverlayList() {
  if (!useField) return overlays;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->GetOverlayList() : nullptr;
}

CMPictureList* CTWorldHostStandIn::PictureChain() {
  if (!useField) return pictures;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->pictureChain : nullptr;
}

CMPackage* CTWorldHostStandIn::ResidentChain() {
  if (!useField) return chain;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->GetPackageChain() : nullptr;
}

bool CTWorldHostStandIn::IsLeaving() {
  if (!useField) return leaving;
  COFieldProcImp* f = GetFieldInstance();
  return f && f->leaving;
}

bool CTWorldHostStandIn::IsVersus() {
  if (!useField) return versus;
  COFieldProcImp* f = GetFieldInstance();
  return f && (f->flags & COFieldProcImp::kFlagVersus);
}

int32_t CTWorldHostStandIn::MapNo() {
  if (!useField) return mapNo;
  COFieldProcImp* f = GetFieldInstance();
  return f ? f->GetMapNo() : 0;
}

VtgVector CTWorldHostStandIn::Eye() {
  if (!useField) return eye;
  COFieldProcImp* f = GetFieldInstance();
  // With no field the member value answers even in field mode.
  return f ? f->eye : eye;
}

const VtgVector* CTWorldHostStandIn::CollectorPosition(int32_t i) {
  // The index must be checked before it reaches the two-element arrays.
  if (i < 0 || i > 1) return nullptr;
  if (!useField) return positions[i];
  // In field mode only collector 0 can be found; collector 1 gets null, which the host interface
  // defines as no such character.
  CTPlayer* player = i == 0 ? GetPlayer() : nullptr;
  return player ? player->GetPosition() : nullptr;
}

CTCharStatus* CTWorldHostStandIn::CollectorStatus(int32_t i) {
  if (i < 0 || i > 1 || useField) return nullptr;  // the player's status comes with the player
  return statuses[i];
}

void CTWorldHostStandIn::StartBeastSummon(int32_t i, int32_t element, int32_t quickItem) {
  // The summon is only recorded; no character is changed.
  if (log) log->Add("beast(%d,%d,%d)", i, element, quickItem);
}

void CTWorldHostStandIn::NotifyItemGet(int32_t item, int32_t count) {
  // Logged in both modes, before the field's window is looked for.
  if (log) log->Add("itemget(%d,%d)", item, count);
  if (!useField) return;
  if (COFieldProcImp* f = GetFieldInstance(); f && f->itemWindow) f->itemWindow->Add(uint32_t(item), uint32_t(count));
}

// The position is left out of the text, so the same sound logs the same line wherever it plays.
void CTWorldHostStandIn::PlaySe3D(int32_t id, int32_t pair, const VtgVector&) {
  if (log) log->Add("se(%d,%d)", id, pair);
}

void CTWorldHostStandIn::PlaySe(int32_t id) {
  if (log) log->Add("se2d(%d)", id);
}

void CTWorldHostStandIn::SpawnHitSpark(const VtgVector&, int32_t last) {
  if (log) log->Add("spark(%d)", last);
}

int32_t CTWorldHostStandIn::TakeDamage(CTCharStatus* target, CTHitObj* attacker) {
  if (!target || !attacker) return 0;
  if (useField) {
    // The damage rules of the attacker's status, when the attacker is a live actor.
    actors::CTValObj* actor = actors::CTValObj::AsActor(attacker->ownerObject);
    // An attacker that is no actor passes a null status. This path returns the rules' result and
    // logs nothing.
    return target->TakeDamage(actor ? actor->status : nullptr);
  }
  // Outside field mode the blow is the fixed damage member, whatever the attacker: hp 30 with
  // damage 5 leaves 25.
  target->hp -= float(damage);
  if (log) log->Add("damage(%d)", damage);
  return damage;
}

void CTWorldHostStandIn::SpawnDamageNumber(const VtgVector&, int32_t value) {
  if (log) log->Add("number(%d)", value);
}

bool CTWorldHostStandIn::BossAttackSphere(const VtgVector& at, float radius, int32_t value) {
  // Field mode asks the real boss and logs nothing; otherwise bossAlive alone decides the answer.
  if (useField) return PillarBossAttackSphere(at, radius, value);
  if (!bossAlive) return false;
  if (log) log->Add("boss(%g,%d)", double(radius), value);
  return true;
}

void CTWorldHostStandIn::SetItemBlock(uint8_t on) {
  if (!useField) {
    itemBlock = on;
  } else if (COFieldProcImp* f = GetFieldInstance()) {
    // In field mode without a field the write is dropped, and IsItemBlocked then reports false.
    f->itemBlock = on;
  }
}

bool CTWorldHostStandIn::IsItemBlocked() {
  if (!useField) return itemBlock != 0;
  COFieldProcImp* f = GetFieldInstance();
  return f && f->itemBlock != 0;
}

void CTWorldHostStandIn::SetLurePosition(const VtgVector& at) {
  if (!useField) {
    lure = at;
  } else if (COFieldProcImp* f = GetFieldInstance()) {
    f->lurePosition = at;
  }
}

void CTWorldHostStandIn::RestoreAmbient() {
  // Logged before the mode is tested, so the line appears in both modes.
  if (log) log->Add("ambient()");
  if (!useField) return;
  if (COFieldProcImp* f = GetFieldInstance())
    f->ambientTarget = f->ambientBase, f->backgroundTarget = f->backgroundBase;
}

CTHitObj* CTWorldHostStandIn::MapAttackAt(const VtgVector& at, int32_t hitKind, int32_t, int32_t, float radius) {
  // The field's own record strikes for the map; the map part's status comes with the field's services.
  CTHitObj* self = CTHitObj::FieldRecord();
  // Does not depend on useField: the attack needs only the field's hit record and finds nothing
  // without one.
  if (!self) return nullptr;
  CTHitAttack attack{};
  attack.start = at;
  // The radius travels in w; x, y and z stay zero from the initialiser, so the sphere has no
  // sweep.
  attack.vector.w = radius;
  // A hit kind of -1 becomes 12, while others pass unchanged, so 3 stays 3.
  attack.kind = uint32_t(hitKind == -1 ? 12 : hitKind);
  attack.extraByte = 2;
  return CTHitObj::AttackSphere(self, 0x00100CFB, &attack, nullptr, nullptr, 0);
}

}  // namespace field
