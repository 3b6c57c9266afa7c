// STAND-IN (ad-hoc link): no session exists, so the link is terminated,
// unless a test holds it open. The ad-hoc subsystem replaces this file.
#include "adhoc/CMAdhocLink.h"

namespace {
int32_t g_adhocHold = 0;
bool g_active = false;
bool g_connected = false;  // never, unless a test connects it
bool g_fresh = false;
}  // namespace

void CMAdhocLink::Update() {
  if (g_adhocHold > 0) --g_adhocHold;
}
void CMAdhocLink::PollDialog() {}
void CMAdhocLink::Disconnect() {
  g_connected = false;
  g_fresh = false;
}
bool CMAdhocLink::IsTerminated() { return g_adhocHold == 0; }
void CMAdhocLink::HoldOpenForTest(int32_t updates) { g_adhocHold = updates; }
void CMAdhocLink::Start() {
  g_active = true;
  g_fresh = false;
}
bool CMAdhocLink::IsConnected() { return g_active && g_connected; }
bool CMAdhocLink::IsFresh() { return IsConnected() && g_fresh; }
void CMAdhocLink::ConnectForTest(bool connected) {
  g_connected = connected;
  if (!connected) g_fresh = false;
}
void CMAdhocLink::DeliverRecordForTest() { g_fresh = g_connected; }
