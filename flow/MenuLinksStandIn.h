// STAND-IN (the menus' model and network notice, sprite particles, field,
// save block, statuses, ad-hoc link): the answers the menu processes get in
// tests (flow/CMMenuLinks.h). The start-up binds the owners' hooks; in the
// game only the versus menu's own field and map data holder still come from
// here. The menu manager and its pages have none.
// What tests drive is recorded, one entry per call, in `log`.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "flow/CMMenuLinks.h"
#include "vtg/VtgCamera.h"

struct MenuStandIn {
  CMCallLog log;
  bool particles = false;  // the 2D layer draws (and is recorded) while set
  // Map holder: the first `busyLoads` IsLoadIdle calls answer false.
  int32_t busyLoads = 0;
  int32_t holders = 0;
  void* field = nullptr;
  VtgCameraDesc fieldDesc{};
  VtgMatrix fieldView{};
  // Rules.
  bool saveBlock = false;
  int32_t versusStage = -1;  // byte 38 of the versus profile; -1 no profile
  bool chainSlotsUsable = true;
  int16_t lastSaveSlot = -1;
  int32_t statuses = 0;  // live statuses made here
  // -1 asks the memory-stick slot; 0 or 1 answers so.
  int32_t stick = -1;
};
MenuStandIn& GetMenuStandIn();
// Everything back to the defaults, the log emptied, the memory-stick cache
// dropped.
void ResetMenuStandIn();
