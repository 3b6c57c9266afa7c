// Where the rules subsystem binds its event flags.
#include "iface/CMEventFlags.h"

namespace {
CMEventFlags* g_flags = nullptr;
}  // namespace

void BindEventFlags(CMEventFlags* flags) { g_flags = flags; }
// The range is tested before the call, so a bound holder sees only 0..511; 512 answers false.
bool IsEventFlagSet(int32_t n) { return n >= 0 && n < 512 && g_flags && g_flags->Test(n); }
void SetEventFlagTo(int32_t n, bool on) {
  if (n >= 0 && n < 512 && g_flags) g_flags->Set(n, on);
}
void EventMarkMapPointKnown(int32_t point) {
  // Points count from 1: 0 and 33 are dropped, and the number is passed on unshifted.
  if (point >= 1 && point <= 32 && g_flags) g_flags->MarkMapPointKnown(point);
}
void EventSetMapPointValue(int32_t point, int32_t value) {
  if (point >= 1 && point <= 32 && g_flags) g_flags->SetMapPointValue(point, value);
}
