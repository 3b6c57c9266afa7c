// Where the start-up binds the player's status for events.
#include "iface/CMEventStatus.h"

namespace {
CMEventStatusSource g_source = nullptr;
}  // namespace

void BindEventStatus(CMEventStatusSource source) { g_source = source; }
CMEventStatus* GetEventStatus() { return g_source ? g_source() : nullptr; }
