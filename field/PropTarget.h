// What a stuck sword asks of the actor or boss it is stuck in: its matrices,
// its yaw and the flags of its actor record. The actors answer it once they
// land; the sword keeps the target by reference, so a target that goes ends
// the sword as a run-out timer does.
#pragma once

#include <cstdint>

#include "field/CTRef.h"
#include "vtg/VtgMath.h"

namespace field {

class CTPropTarget {
 public:
  virtual ~CTPropTarget() = default;
  virtual const VtgMatrix* GetWorldMatrix() = 0;
  // The node's world matrix of the target's pose; bone -1: its spine node.
  // Null when the target has no such node.
  virtual const VtgMatrix* GetNodeMatrix(int32_t bone) = 0;
  virtual float GetYaw() = 0;
  virtual uint32_t GetRecordFlags() = 0;
  virtual void ClearRecordFlag(uint32_t flag) = 0;

  RefLinks links;
};

inline constexpr uint32_t kRecordSwordStuck = 0x01000000u;  // also the event sword's flag

}  // namespace field
