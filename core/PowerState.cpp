// The one set of power-state words.
#include "core/PowerState.h"

PowerState g_powerState;

void PowerState::Reset() {
  lastEvent = 0;
  suspendState = 0;
  suspendHandled = 0;
  fieldActive = 0;
  fieldLoadStage = 0;
  powerSwitch = 0;
  resumed = 0;
  suspendSeen = 0;
  resumeSettling = 0;
  resumeFrames = 0;
}
