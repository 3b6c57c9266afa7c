// The player as the event scene objects and the field's services see it
// (iface/CTValObj.h): every call goes to the player's actor.
#pragma once

#include <cstdint>

#include "actors/CTValObj.h"
#include "iface/CTValObj.h"

namespace actors {

// Lets code that knows only the global CTPlayer interface drive the player's actor. Apart from a
// few members, each override passes its arguments straight to the actor held by reference and
// returns the answer unchanged, so checks, clamping and state belong there and not here. The event
// byte is the exception that stays in the port, and GetActionStep and ReactToEffect are declared
// without an inline body. The leading colons on the base matter, because namespace actors has a
// CTPlayer of its own.
class CTPlayerPort final : public ::CTPlayer {
 public:
  // Binds the reference and calls nothing on the actor, so the port can be built while its owner
  // is still being constructed. The actor must outlive the port.
  explicit CTPlayerPort(CTValObj& a) : actor(a) {}
  // A copy would drive the same actor but carry its own eventByte, and the two bytes could then
  // drift apart.
  CTPlayerPort(const CTPlayerPort&) = delete;
  CTPlayerPort& operator=(const CTPlayerPort&) = delete;
  // The actor's own pointer is handed out, so a caller that writes through it bypasses the port.
  VtgVector* GetPosition() override { return actor.GetPosition(); }
  void SetAlpha(float alpha) override { actor.SetAlpha(alpha); }
  void SetScale(float x, float y, float z) override { actor.SetScale(x, y, z); }
  void SetRefreshMark(uint8_t mark) override { actor.SetRefreshMark(mark); }
  VtgMatrix* GetWorldMatrix() override { return actor.GetWorldMatrix(); }
  CTMotionPlayer* GetMotionPlayer() override { return actor.GetMotionPlayer(); }
  void ShowNode(const char* name) override { actor.ShowNode(name); }
  void HideNode(const char* name) override { actor.HideNode(name); }
  float GetFacing() override { return actor.GetFacing(); }
  void SetTargetFacing(float angle) override { actor.SetTargetFacing(angle); }
  int32_t GetState() override { return actor.GetState(); }
  bool IsDead() override { return actor.IsDead(); }
  void SetHidden(uint8_t hidden) override { actor.SetHidden(hidden); }
  uint32_t* GetParamFlags() override { return actor.GetParamFlags(); }
  VtgVector* GetParamPosition() override { return actor.GetParamPosition(); }
  CTStatusView* GetStatus() override { return actor.GetStatus(); }
  void SetVariant(uint8_t variant) override { actor.SetVariant(variant); }
  void SetAction6Param(float value) override { actor.SetAction6Param(value); }
  void SetAltMotionWord(int32_t value) override { actor.SetAltMotionWord(value); }
  void SetFollowWord(int32_t value) override { actor.SetFollowWord(value); }
  void SetKeepMotion(uint8_t keep) override { actor.SetKeepMotion(keep); }
  void SetOneShot(uint8_t oneShot) override { actor.SetOneShot(oneShot); }
  void SetTalking(bool on) override { actor.SetTalking(on); }
  void SetMouthShape(int32_t shape) override { actor.SetMouthShape(shape); }
  // The flag comes back as a pointer rather than a value, so callers can write it as well as read
  // it.
  uint8_t* GetSwordFlag() override { return actor.GetSwordFlag(); }
  uint8_t* GetSecondSwordFlag() override { return actor.GetSecondSwordFlag(); }
  bool IsPlayingEventMotion() override { return actor.IsPlayingEventMotion(); }
  void PlayIndexedMotion(int32_t mode, int32_t index, float speed) override {
    actor.PlayIndexedMotion(mode, index, speed);
  }
  void PlayMotionByName(const char* name, int32_t mode, float speed) override {
    actor.PlayMotionByName(name, mode, speed);
  }
  void SetMotionEndFlags(uint32_t* flagWord) override { actor.SetMotionEndFlags(flagWord); }
  void SetAction(int32_t action, int32_t parameter) override { actor.SetAction(action, parameter); }
  void SetIdle() override { actor.SetIdle(); }
  void ForceIdle() override { actor.ForceIdle(); }
  void StartMoveTo(const VtgVector* destination, bool run) override { actor.StartMoveTo(destination, run); }
  // The point array is passed on as a bare pointer and count; the port neither copies it nor
  // checks that count matches.
  void StartPath(const VtgVector* points, uint32_t count, bool loop, bool run) override {
    actor.StartPath(points, count, loop, run);
  }
  void SetTarget(const VtgVector* point) override { actor.SetTarget(point); }
  void SetFaceFrame(int32_t frame) override { actor.SetFaceFrame(frame); }
  void SetMouthFrame(int32_t frame) override { actor.SetMouthFrame(frame); }
  void SetEyeFrame(int32_t frame) override { actor.SetEyeFrame(frame); }
  void SetPartVariantA(int8_t variant) override { actor.SetPartVariantA(variant); }
  void SetPartVariantB(int8_t variant) override { actor.SetPartVariantB(variant); }
  void EquipSword(int32_t sword) override { actor.EquipSword(sword); }
  void EquipSecondSword(int32_t sword) override { actor.EquipSecondSword(sword); }
  void SpawnSwordProp() override { actor.SpawnSwordProp(); }
  void ClearSwordPropFlag() override { actor.ClearSwordPropFlag(); }
  void ThrowItem() override { actor.ThrowItem(); }
  void RequestRemove() override { actor.RequestRemove(); }
  // Stored in the port itself, so the actor is not told of the change; a reader has to look at
  // eventByte here.
  void SetEventByte(uint8_t v) override { eventByte = v; }
  // The player's own: the port is a member of CTPlayer.
  int8_t GetActionStep() override;
  void ReactToEffect(const VtgVector* at, float radius, int32_t power) override;

  uint32_t SetStatusFlag10(bool on) override { return actor.SetStatusFlag10(on); }

  // A reference cannot be reseated, so one port serves one actor for its whole life.
  CTValObj& actor;
  // Starts at 0 and changes only when SetEventByte or a holder of the port writes it.
  uint8_t eventByte = 0;
};

}  // namespace actors
