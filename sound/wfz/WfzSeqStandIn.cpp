// Stand-in for the sequencer until it is built: it reads its counts and succeeds.
#include "sound/wfz/WfzSeq.h"

#include "sound/wfz/WfzLocal.h"

int wfzSeqInit(const char* text) {
  wfzSysReadSlotKey(text, "wfz-seq-nslot");
  wfzSysReadSlotKey(text, "wfz-seq-nunit");
  return 1;
}
void wfzSeqTerm() {}
void wfzSeqUpdate(float) {}
