// Stand-in for the sound unit until it is built: it reads its slot count and
// succeeds; with no sounds there is nothing to update or stop.
#include "sound/wfz/WfzSnd.h"

#include "sound/wfz/WfzLocal.h"

int wfzSndInit(const char* text) {
  wfzSysReadSlotKey(text, "wfz-snd-nslot");
  return 1;
}
void wfzSndTerm() {}
void wfzSndUpdateBegin() {}
void wfzSndUpdateHandlers(float) {}
void wfzSndUpdateStatus() {}
void wfzSndStopAll(int) {}
void wfzSndStopResource(int, int) {}
void wfzSndRefreshLevels() {}
