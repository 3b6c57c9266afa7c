// STAND-IN (menu manager, data menu, save image as the toolkit's menus see
// them): the answers the command menu and the dialog get until the start-up
// binds the real ones (ui/CMMenuWindowLinks.h). Calls are recorded, one entry
// each, in `log`.
#pragma once

#include <cstdint>
#include <vector>

#include "core/CMCallLog.h"
#include "ui/CMMenuWindowLinks.h"

struct MenuWindowStandIn {
  CMCallLog log;
  // A requested group reports itself open for `openChecks` IsOpen calls.
  int32_t openChecks = 2;
  int32_t openLeft = 0;
  uint32_t flags = 0;
  // The data menu exists; its polls answer `outcomes` in order, then
  // `outcome`.
  bool dataMenu = false;
  std::vector<int32_t> outcomes;
  int32_t outcome = 1;
  CMSaveImage* image = nullptr;
};
MenuWindowStandIn& GetMenuWindowStandIn();
// Everything back to the defaults, the log emptied.
void ResetMenuWindowStandIn();
