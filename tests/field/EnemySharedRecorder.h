// The enemies' shared record as the field drives it, recording what it is
// asked, for the field's step tests.
#pragma once

#include "core/CMCallLog.h"
#include "iface/CMEnemyShared.h"

class CMEnemySharedRecorder final : public CMEnemyShared {
 public:
  void Reset(CTPlayer* p) override {
    player = p, stepWord = 0, liveCount = 0;
    if (log) log->Add("Enemies.Reset(%s)", p ? "player" : "null");
  }
  void ResetColourCache() override {
    if (log) log->Add("Enemies.ResetColourCache");
  }
  void ClearSharedMotion() override {
    if (log) log->Add("Enemies.ClearSharedMotion");
  }
  void ReleaseSharedMotion() override {
    if (log) log->Add("Enemies.ReleaseSharedMotion");
  }
  void Step() override { ++stepWord; }
  int32_t GetLiveCount() override { return liveCount; }
  CTPlayer* player = nullptr;
  uint32_t stepWord = 0;
  int32_t liveCount = 0;
  CMCallLog* log = nullptr;  // Step is not recorded: it runs every step
};
