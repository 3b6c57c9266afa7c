// STAND-IN (ad-hoc link): no session exists, so the link is terminated,
// unless a test holds it open. The ad-hoc subsystem replaces this file.
#include "adhoc/CMAdhocLink.h"

namespace {
int32_t g_adhocHold = 0;
}  // namespace

void CMAdhocLink::Update() {
  if (g_adhocHold > 0) --g_adhocHold;
}
void CMAdhocLink::PollDialog() {}
void CMAdhocLink::Disconnect() {}
bool CMAdhocLink::IsTerminated() { return g_adhocHold == 0; }
void CMAdhocLink::HoldOpenForTest(int32_t updates) { g_adhocHold = updates; }
