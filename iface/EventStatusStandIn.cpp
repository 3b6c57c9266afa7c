// STAND-IN (rules): the player's status for events while nothing is bound
// (tools and tests that run events without the rules).
#include "iface/EventStatusStandIn.h"

namespace {
CMEventStatusStandIn g_standIn;
}  // namespace

CMEventStatusStandIn* GetEventStatusStandIn() { return &g_standIn; }

void CMEventStatusStandIn::NotifyEquipChanged() {
  if (log) log->Add("status.NotifyEquipChanged()");
}
void CMEventStatusStandIn::HealFully() {
  if (log) log->Add("status.HealFully()");
}
// A byte outside 0..4 answers 0, the same as an element not yet learned, and the query leaves no
// log line.
int32_t CMEventStatusStandIn::GetElementLevel(int32_t byte) { return byte >= 0 && byte < 5 ? elementLevel[byte] : 0; }
void CMEventStatusStandIn::LearnElement(int32_t byte) {
  if (log) log->Add("status.LearnElement(%d)", byte);
  // Only a level of 0 rises to 1, so learning an element already at 3 leaves it at 3.
  if (byte >= 0 && byte < 5 && elementLevel[byte] == 0) elementLevel[byte] = 1;
}
int32_t CMEventStatusStandIn::GiveReward(int32_t number, int32_t count) {
  if (log) log->Add("status.GiveReward(%d,%d)", number, count);
  return rewardResult;
}
int32_t CMEventStatusStandIn::GetChainLength(int32_t global) {
  if (log) log->Add("status.GetChainLength(%d)", global);
  return global >= 0 && global < 64 ? chainLength[global] : 0;
}
// -1 marks an entry outside 0..29, which keeps it apart from the 0 of an empty entry.
int32_t CMEventStatusStandIn::GetPouchItem(int32_t entry) { return entry >= 0 && entry < 30 ? pouch[entry] : -1; }
void CMEventStatusStandIn::ConfiscateTechnique() {
  if (log) log->Add("status.ConfiscateTechnique()");
  // With toConfiscate at 0 the call is logged, but a technique already held back stays.
  if (toConfiscate) confiscated = toConfiscate;
}
void CMEventStatusStandIn::ReturnConfiscatedTechnique() {
  if (log) log->Add("status.ReturnConfiscatedTechnique()");
  confiscated = 0;
}
