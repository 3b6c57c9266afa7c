// A facility screen for the event tests: it draws nothing, closes on its
// first update unless a test keeps it open, chooses no town, and records
// what is asked of it in `calls`.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMFacilityScreen.h"

class CMFacilityScreenDouble : public CMFacilityScreen {
 public:
  void Draw(VtgPacket*) override { calls.Add("Draw"); }
  void Open() override { calls.Add("Open"); }
  int32_t Update() override { return 2; }
  int32_t GetChosenEntry() override { return -1; }
  CMCallLog calls;
};
