// Stand-in for the voice ports until they are built: they read their counts
// and succeed.
#include "sound/wfz/WfzPort.h"

#include "sound/wfz/WfzLocal.h"

int wfzPortInit(const char* text) {
  wfzSysReadSlotKey(text, "wfz-port-nslot", 32);
  wfzSysReadSlotKey(text, "wfz-port-nunit", 64);
  wfzSysReadSlotKey(text, "wfz-port-nfade", 64);
  return 1;
}
void wfzPortTerm() {}
void wfzPortUpdate(float) {}
void wfzPortSetOutputMode(int) {}
