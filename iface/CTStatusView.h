// A character's status as the event scene objects read and reset it: the
// few calls they make on the status object (rules/CTCharStatus.h), which the
// rules subsystem answers through this view.
#pragma once

#include <cstdint>

class CTStatusView {
 public:
  virtual ~CTStatusView() = default;
  // The character type; the top bit marks a player status.
  virtual uint32_t GetType() = 0;
  virtual uint8_t GetLevel() = 0;
  // Lets the character die (clears bit 0x2000 of its flag word).
  virtual void ClearDeathless() = 0;
  virtual void Init(uint32_t type, int32_t variant) = 0;
};
