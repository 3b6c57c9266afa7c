// STAND-IN (save data): the event flags in a plain table, until the save
// block lands; then this file goes.
#include <bitset>

#include "iface/EventFlags.h"

namespace {
std::bitset<512> gFlags;
}

bool TestEventFlag(int32_t flag) { return flag >= 0 && flag < 512 && gFlags.test(size_t(flag)); }

void SetEventFlag(int32_t flag, bool on) {
  if (flag >= 0 && flag < 512) gFlags.set(size_t(flag), on);
}
