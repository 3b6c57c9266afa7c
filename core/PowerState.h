// The program-wide power-state words that the power callback writes and the
// frame loop, field, sound, menus, save code and ad-hoc link read.
//
// Other parts of the game know the same words by other names:
//   suspendState   = powerState, PowerSuspendState, PowerEventFlags.suspendState
//   suspendSeen    = suspendingFlag, the power-event byte
//   resumed        = resumedFlag, resumeDone, mainMapReloaded
//   fieldLoadStage = loadingStage
// All are atomic: the sound and network threads read them beside the game thread.
#pragma once

#include <atomic>
#include <cstdint>

struct PowerState {
  std::atomic<uint32_t> lastEvent{0};       // event word of the last power callback
  std::atomic<int32_t> suspendState{0};     // 0 running, 1 suspended without a field, 2 with one
  std::atomic<uint8_t> suspendHandled{0};   // a suspend was handled; its resume is due
  std::atomic<int32_t> fieldActive{0};      // a field update ran in this logic step
  std::atomic<int32_t> fieldLoadStage{0};   // the field's map-load stage, moved on a suspend
  std::atomic<int32_t> powerSwitch{0};      // the power switch was used; cleared by a resume
  std::atomic<uint8_t> resumed{0};          // a resume reloaded the main map package
  std::atomic<uint8_t> suspendSeen{0};      // any suspend, standby or power-switch event
  std::atomic<uint8_t> resumeSettling{0};   // counting the 120 frames after a resume
  std::atomic<uint8_t> resumeFrames{0};     // frames since the resume-complete event

  void Reset();  // all zero, as at start (tests)
};

extern PowerState g_powerState;
