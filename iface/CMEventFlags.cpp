// Where the rules subsystem binds its event flags.
#include "iface/CMEventFlags.h"

namespace {
CMEventFlags* g_flags = nullptr;
}  // namespace

void BindEventFlags(CMEventFlags* flags) { g_flags = flags; }
bool IsEventFlagSet(int32_t n) { return n >= 0 && n < 512 && g_flags && g_flags->Test(n); }
