// Stand-in for the sequencer until it is built: it reads its counts and succeeds.
#include "sound/wfz/WfzSeq.h"

#include "sound/wfz/WfzLocal.h"

int wfzSeqInit(const char* text) {
  wfzSysReadSlotKey(text, "wfz-seq-nslot", 32);
  wfzSysReadSlotKey(text, "wfz-seq-nunit", 32);
  return 1;
}
void wfzSeqTerm() {}
void wfzSeqUpdate(float) {}
