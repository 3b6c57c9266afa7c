// Stand-in for the sequencer until it is built: it reads its counts and
// succeeds, and has no sequence slot to give, so sequence sounds end at
// their first update.
#include "sound/wfz/WfzSeq.h"

#include "sound/wfz/WfzLocal.h"

namespace {
constexpr char kWfzUnit[] = "WfzSeq.cpp";
}

int wfzSeqInit(const char* text) {
  wfzSysReadSlotKey(text, "wfz-seq-nslot");
  wfzSysReadSlotKey(text, "wfz-seq-nunit");
  return 1;
}
void wfzSeqTerm() {}
void wfzSeqUpdate(float) {}

int32_t wfzSeqAlloc(int32_t) {
  WFZ_WARNING("empty sequence slot\n");
  return -1;
}
void wfzSeqFree(int32_t) {}
void wfzSeqCommand(int32_t seq, const int32_t*) { WFZ_WARNING("wfzSeq%s unknown ID (%d)\n", "Command", seq); }
uint32_t wfzSeqGetStatus(int32_t) { return 0; }
