// The particles' field for their tests: no field beyond what a test answers
// itself. The searches and attacks find nothing, the sound slots are always
// free, and every request is recorded by name in `calls`.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "particles/ParticleWorld.h"

class CMParticleWorldDouble : public CMParticleNoField {
 public:
  bool HasField() override { return true; }
  void RequestScreenGrab() override { calls.Add("RequestScreenGrab"); }
  void SetMapAttack(int32_t kind, int32_t id) override { calls.Add("SetMapAttack(%d,%d)", kind, id); }
  void LeaveAfterImage(const VtgVector&, const VtgVector&) override { calls.Add("LeaveAfterImage"); }
  void ShakeCamera(float amplitude, float, float) override { calls.Add("ShakeCamera(%g)", double(amplitude)); }
  CMCallLog calls;
};
