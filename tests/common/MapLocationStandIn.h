// STAND-IN (field): the map the field is on and its town index, kept in plain
// fields a test sets.
#pragma once

#include <cstdint>

#include "iface/COFieldProc.h"

class CMMapLocationStandIn final : public CMMapLocation {
 public:
  int32_t GetMapNumber() override { return mapNumber; }
  int16_t GetTownIndex() override { return townIndex; }
  void SetTownIndex(int16_t index) override { townIndex = index; }
  int32_t mapNumber = 0;
  int16_t townIndex = 0;
};
