// The field as the events, effects, enemies and sound see it, beyond what
// each test answers itself: no wall, light, filter, pack or model is made or
// found, and every request is recorded by name in `calls`.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/COFieldProc.h"
#include "tests/common/SilentField.h"

// Turns each request overridden here into one entry in a shared log and does nothing else, so code
// under test can drive the field without any state changing. Answers to questions aren't given
// here: they come from the FieldOfNothingOf base or from a test's own subclass. Entries stand in
// call order, which lets a test check the sequence as well as the presence of a request.
// COQuietFieldDouble puts FieldAtRestOf on top and keeps the same log.
class COFieldProcDouble : public FieldOfNothingOf<COFieldProc> {
 public:
  // Only the name is logged, here and below. A test that cares about the arguments has to override
  // the method itself, and must add the entry again if it still wants it in the log.
  void SetSecondProjectionScale(float) override { calls.Add("SetSecondProjectionScale"); }
  void SetMainProjectionScale(float) override { calls.Add("SetMainProjectionScale"); }
  void SelectLightA(int32_t) override { calls.Add("SelectLightA"); }
  void SetLightColorA(int32_t, const VtgVector&) override { calls.Add("SetLightColorA"); }
  void SetLightColor2A(int32_t, const VtgVector&) override { calls.Add("SetLightColor2A"); }
  void SetActiveLightColorA(const VtgVector&) override { calls.Add("SetActiveLightColorA"); }
  void SelectLightB(int32_t) override { calls.Add("SelectLightB"); }
  void SetLightColorB(int32_t, const VtgVector&) override { calls.Add("SetLightColorB"); }
  void SetLightColor2B(int32_t, const VtgVector&) override { calls.Add("SetLightColor2B"); }
  void SetActiveLightColorB(const VtgVector&) override { calls.Add("SetActiveLightColorB"); }
  void SetResult(int32_t) override { calls.Add("SetResult"); }
  void SetScreenFilterTarget(float, float) override { calls.Add("SetScreenFilterTarget"); }
  void MarkScreenEffectDrawn() override { calls.Add("MarkScreenEffectDrawn"); }
  void SetAmbientTarget(const VtgVector&) override { calls.Add("SetAmbientTarget"); }
  void SetScreenFilterLevel(float) override { calls.Add("SetScreenFilterLevel"); }
  void SetScreenShake(float, float, float) override { calls.Add("SetScreenShake"); }
  // No pack gets loaded, so code that waits for one needs its answer from the test.
  void LoadCharacterPack(int32_t) override { calls.Add("LoadCharacterPack"); }
  void SetLightOverride(uint8_t) override { calls.Add("SetLightOverride"); }
  void ScaleWorkingLight(float) override { calls.Add("ScaleWorkingLight"); }
  // The packet is left as it was; nothing is written into it.
  void BindModelLight(VtgPacket*, uint8_t, float, float) override { calls.Add("BindModelLight"); }
  void ClearRequestWord() override { calls.Add("ClearRequestWord"); }
  void SetAmbientLevel(float) override { calls.Add("SetAmbientLevel"); }
  void SetScreenFilterKind(int32_t) override { calls.Add("SetScreenFilterKind"); }
  void SetScreenFilterParameter(float) override { calls.Add("SetScreenFilterParameter"); }
  void SetScreenFilterSortKey(float) override { calls.Add("SetScreenFilterSortKey"); }
  void ForceScreenFilterPass() override { calls.Add("ForceScreenFilterPass"); }
  void SetScreenCentreY(float) override { calls.Add("SetScreenCentreY"); }
  void SetMapPartAlpha(int32_t, float) override { calls.Add("SetMapPartAlpha"); }
  void SetMapPartShade(int32_t, uint8_t, float) override { calls.Add("SetMapPartShade"); }
  void SwitchFogOff(const VtgVector&) override { calls.Add("SwitchFogOff"); }
  void SetCollisionRelease(void*, int32_t) override { calls.Add("SetCollisionRelease"); }
  // The object is neither touched nor released, so it stays with whoever made it.
  void EndPlacedModel(CTObj*) override { calls.Add("EndPlacedModel"); }
  CMCallLog calls;
};

// A field at rest that records what is asked of it.
class COQuietFieldDouble : public FieldAtRestOf<COFieldProcDouble> {};
