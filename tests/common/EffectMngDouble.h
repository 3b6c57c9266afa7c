// The effect manager's answers the tests of its callers leave alone: no
// effect is made beyond the test's own CreateEffect, nothing is paused or
// heard, and every request is recorded by name in `calls`. A test answers
// the manager's core (effects and glows) itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMEffectMng.h"

// Requests that return nothing leave only their name in `calls`, without arguments, while
// questions and the creating calls get constants and leave no line. The exception is
// CreateEffectAttached, which passes on to the CreateEffect a test supplies. Requests and answers
// are not connected, so a test that needs a pause or a switch to take effect must override both
// sides.
class CMEffectMngDouble : public CMEffectMng {
 public:
  CTEffect* CreateEffectEx(int32_t, const VtgMatrix*, const void*) override { return nullptr; }
  CTEffect* CreateEffectAt(int32_t, const VtgVector&) override { return nullptr; }
  CTEffect* CreateEffectExAt(int32_t, const VtgMatrix&) override { return nullptr; }
  void DetachPointsIn(const void*, size_t) override { calls.Add("DetachPointsIn"); }
  CTEffect* CreateTestEffect(const char*) override { return nullptr; }
  void StopKind(int32_t, uint16_t, uint16_t) override { calls.Add("StopKind"); }
  void Pause() override { calls.Add("Pause"); }
  // Pause() is logged but not remembered: this stays 0 and IsPaused stays false after it.
  int32_t GetPause() override { return 0; }
  void SetEnabled(uint8_t) override { calls.Add("SetEnabled"); }
  // Goes through the test's own CreateEffect, so an attached effect turns up wherever the test
  // keeps its plain ones. The second vector is dropped and null is passed as the third argument,
  // so a test can't tell from there that the effect was to be attached.
  CTEffect* CreateEffectAttached(int32_t kind, const VtgVector* position, const VtgVector*) override {
    return CreateEffect(kind, position, nullptr);
  }
  int32_t AttackAsBoss(const VtgVector&, float, int32_t) override { return 0; }
  // Answers -1 rather than 0, so a caller that keeps the number doesn't hold 0 as if a sound had
  // been given it.
  int32_t PlayEffectSound(int32_t, const VtgVector*, float) override { return -1; }
  void StopEffectSound(int32_t) override { calls.Add("StopEffectSound"); }
  void SetFieldMode(int32_t, float, float) override { calls.Add("SetFieldMode"); }
  void SetRecord(int32_t, int32_t, int32_t) override { calls.Add("SetRecord"); }
  DUV_Irizeraduz* GetSceneryEffect() override { return nullptr; }
  void CreateKind291() override { calls.Add("CreateKind291"); }
  void StopSpellEffects() override { calls.Add("StopSpellEffects"); }
  void Update() override { calls.Add("Update"); }
  void SetFocusPos(const float*) override { calls.Add("SetFocusPos"); }
  void CreateMapEffects(int32_t, int32_t) override { calls.Add("CreateMapEffects"); }
  void ClearAll() override { calls.Add("ClearAll"); }
  void DrawModelEffects1(VtgPacket*) override { calls.Add("DrawModelEffects1"); }
  void DrawModelEffects2(VtgPacket*) override { calls.Add("DrawModelEffects2"); }
  void Draw(VtgContext*) override { calls.Add("Draw"); }
  int32_t GetAfterImageRequest() override { return 0; }
  // Stays true even after SetEnabled(0).
  bool IsEnabled() override { return true; }
  bool IsPaused() override { return false; }
  CMCallLog calls;
};
