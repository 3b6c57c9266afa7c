// The actor base and the player as the event scene objects drive them. The
// characters subsystem implements them and sets the player pointer.
#pragma once

#include <cstdint>

#include "iface/CTStatusView.h"
#include "iface/CTObj.h"

enum : uint32_t {
  kActorRemoveRequest = 0x1,
  kActorCollision = 0x40000,
  kActorSwordProp = 0x1000000,
};

enum : int32_t {
  kMotionModeLoop = 7,
  kMotionModeOnce = 8,
};

class CTValObj : public CTObj {
 public:
  // Fields the scene objects read or write.
  virtual float GetFacing() = 0;
  virtual void SetTargetFacing(float angle) = 0;
  virtual int32_t GetState() = 0;  // 2 and 13: moving
  // Its status says dead (no status, or a program-wide hold, says alive).
  virtual bool IsDead() = 0;
  virtual void SetHidden(uint8_t hidden) = 0;
  virtual uint32_t* GetParamFlags() = 0;
  // The parameter position: a point other actors can look at.
  virtual VtgVector* GetParamPosition() = 0;
  virtual CTStatusView* GetStatus() = 0;  // null without a status object
  virtual void SetVariant(uint8_t variant) = 0;
  virtual void SetAction6Param(float value) = 0;
  virtual void SetAltMotionWord(int32_t value) = 0;
  virtual void SetFollowWord(int32_t value) = 0;
  virtual void SetKeepMotion(uint8_t keep) = 0;
  virtual void SetOneShot(uint8_t oneShot) = 0;
  // The talking animation: on opens and closes the mouth at random, off lets
  // it run on to the closed cell.
  virtual void SetTalking(bool on) = 0;
  virtual void SetMouthShape(int32_t shape) = 0;
  // The held sword objects' flag bytes; null while none is held.
  virtual uint8_t* GetSwordFlag() = 0;
  virtual uint8_t* GetSecondSwordFlag() = 0;

  virtual bool IsPlayingEventMotion() = 0;
  // mode 7 loops, 8 plays once; a negative speed takes the default.
  virtual void PlayIndexedMotion(int32_t mode, int32_t index, float speed) = 0;
  virtual void PlayMotionByName(const char* name, int32_t mode, float speed) = 0;
  virtual void SetMotionEndFlags(uint32_t* flagWord) = 0;
  virtual void SetAction(int32_t action, int32_t parameter) = 0;
  virtual void SetIdle() = 0;
  virtual void ForceIdle() = 0;
  // The destination (and the path's points) are kept by address.
  virtual void StartMoveTo(const VtgVector* destination, bool run) = 0;
  virtual void StartPath(const VtgVector* points, uint32_t count, bool loop, bool run) = 0;
  // Kept by address; null clears it.
  virtual void SetTarget(const VtgVector* point) = 0;
  virtual void SetFaceFrame(int32_t frame) = 0;
  virtual void SetMouthFrame(int32_t frame) = 0;  // also ends the talking animation
  virtual void SetEyeFrame(int32_t frame) = 0;
  virtual void SetPartVariantA(int8_t variant) = 0;
  virtual void SetPartVariantB(int8_t variant) = 0;
  virtual void EquipSword(int32_t sword) = 0;  // negative removes it
  virtual void EquipSecondSword(int32_t sword) = 0;
  virtual void SpawnSwordProp() = 0;
  virtual void ClearSwordPropFlag() = 0;
  virtual void ThrowItem() = 0;
  virtual void RequestRemove() = 0;
  // Bit 0x10 of the parameter object's third flag word; the new word. The
  // actor base keeps that word; actors without it answer 0.
  virtual uint32_t SetStatusFlag10(bool on) = 0;
};

class CTPlayer : public CTValObj {
 public:
  virtual void SetEventByte(uint8_t value) = 0;
  // The step counter of the current action (the auras grow with it).
  virtual int8_t GetActionStep() = 0;
  // The player's hit reaction to an effect: its magic attack on what lies
  // within about radius of the point.
  virtual void ReactToEffect(const VtgVector* at, float radius, int32_t power) = 0;
};

// The field's player; null while no field with a player runs.
CTPlayer* GetPlayer();
void SetPlayer(CTPlayer* player);
