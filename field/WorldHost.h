// What the world objects (pickups, breakables, fragments, discs and props)
// ask of the field and of the subsystems around it: the lists and packages
// they are made into, the two characters that collect rewards, 3D sound
// effects and the item-get notice. Their particles come from the particle
// manager itself. The field's own (field/WorldHostImp.h) answers unless a
// test binds another.
#pragma once

#include <cstdint>

#include "field/ObjList.h"
#include "vtg/VtgMath.h"

class CMPackage;
class CMPictureList;
class CTCharStatus;
class CTHitObj;

namespace field {

class CTWorldHost {
 public:
  virtual ~CTWorldHost() = default;
  // The field's main object list and its resident package chain; null while
  // no field is there.
  virtual ObjList* MainList() = 0;
  virtual ObjList* OverlayList() = 0;
  virtual CMPackage* ResidentChain() = 0;
  virtual CMPictureList* PictureChain() = 0;
  // A non-zero leave word: the field is being left.
  virtual bool IsLeaving() = 0;
  virtual bool IsVersus() = 0;
  virtual int32_t MapNo() = 0;
  virtual VtgVector Eye() = 0;
  // Collector 0 is the player, 1 the partner or the second fighter. Null
  // position: no such character; null status: it cannot collect.
  virtual const VtgVector* CollectorPosition(int32_t i) = 0;
  virtual CTCharStatus* CollectorStatus(int32_t i) = 0;
  // The collector's element-beast activation (the player's beast summon)
  // with its quick-slot item.
  virtual void StartBeastSummon(int32_t i, int32_t element, int32_t quickItem) = 0;
  virtual void NotifyItemGet(int32_t item, int32_t count) = 0;
  virtual void PlaySe3D(int32_t id, int32_t pair, const VtgVector& at) = 0;
  virtual void PlaySe(int32_t id) = 0;
  // A hit spark through the player at the struck point.
  virtual void SpawnHitSpark(const VtgVector& at, int32_t last) = 0;
  // The damage of a blow from the attacking record's owner to the target
  // status, taken from its hit points; 0 without an attacker.
  virtual int32_t TakeDamage(CTCharStatus* target, CTHitObj* attacker) = 0;
  virtual void SpawnDamageNumber(const VtgVector& at, int32_t damage) = 0;
  // A sphere attack of the living boss that threw the stone pillars, the
  // value its hit type; false while no such boss lives.
  virtual bool BossAttackSphere(const VtgVector& at, float radius, int32_t value) = 0;
  // The field's second ambient and background colours back to the first.
  virtual void RestoreAmbient() = 0;
  // The lure: the field's item block byte and the lure position.
  virtual void SetItemBlock(uint8_t on) = 0;
  // While set the player throws no other lure.
  virtual bool IsItemBlocked() = 0;
  virtual void SetLurePosition(const VtgVector& at) = 0;
  // The field's map attack at a point (hit kind, attack kind and id); the
  // first record touched, or null.
  virtual CTHitObj* MapAttackAt(const VtgVector& at, int32_t hitKind, int32_t attackKind, int32_t attackId,
                                float radius) = 0;
};

// The living pillar boss's sphere attack (BossAttackSphere's answer over the
// enemies' state); false while no such boss lives.
bool PillarBossAttackSphere(const VtgVector& at, float radius, int32_t value);

// The bound host; the field's own when none was bound.
CTWorldHost* GetWorldHost();
// Null goes back to the field's own.
void SetWorldHost(CTWorldHost* host);

}  // namespace field

namespace field {

// The objects trace: a number for each world object made, and its line of a
// logic step ("id=3 kind=pickup pos=1.00,-2.00,3.00 state=1").
uint32_t NextWorldObjectId();
void TraceWorldObject(uint32_t id, const char* kind, const VtgVector& position, int32_t state);

}  // namespace field
