// The player's field for the player's tests: nothing is there to find, the
// activation mode is a plain word, and every request is recorded as text.
#pragma once

#include <cstdint>

#include "actors/CTPlayerField.h"
#include "actors/CTValObj.h"
#include "core/CMCallLog.h"

class RecordingPlayerField : public actors::CTPlayerField {
 public:
  void* FindNearby(void*, uint32_t, float, VtgVector*) override { return nullptr; }
  void* FindNearbyInCone(void*, uint32_t, float, float) override { return nullptr; }
  bool FindInCone(void*, const VtgVector&, uint32_t, VtgVector*) override { return false; }
  bool GroundBelow(uint32_t, const VtgVector&, float*) override { return false; }
  const VtgVector* NearestTargetHead(const VtgVector&, float) override { return nullptr; }
  float ListenerYaw() override { return actors::GetCameraHeading(); }  // the bound camera's
  int32_t MapNumber() override { return mapNo; }
  bool SceneFlagSet() override { return sceneFlag; }
  void StartTalk(uint32_t partnerId) override { log->Add("talk(%u)", partnerId); }
  int32_t GetActivationMode() override { return mode; }
  void SetActivationMode(int32_t m) override { mode = m, log->Add("mode(%d)", m); }
  void SetActivationFade(float a, float b) override { log->Add("fade(%g,%g)", double(a), double(b)); }
  void RestoreLights() override { log->Add("restore"); }
  void ScaleLights(float f) override { log->Add("scale(%g)", double(f)); }

  int32_t mapNo = -1, mode = 0;
  bool sceneFlag = false;
  CMCallLog calls;
  CMCallLog* log = &calls;  // a test may share its own log
};
