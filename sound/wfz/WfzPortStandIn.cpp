// Stand-in for the voice ports until they are built: they read their counts
// and succeed.
#include "sound/wfz/WfzPort.h"

#include "sound/wfz/WfzLocal.h"

int wfzPortInit(const char* text) {
  wfzSysReadSlotKey(text, "wfz-port-nslot");
  wfzSysReadSlotKey(text, "wfz-port-nunit");
  wfzSysReadSlotKey(text, "wfz-port-nfade");
  return 1;
}
void wfzPortTerm() {}
void wfzPortUpdate(float) {}
void wfzPortSetOutputMode(int) {}
