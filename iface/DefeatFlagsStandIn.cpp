// STAND-IN (enemies): the defeat flags in a plain table, until the enemy
// subsystem lands; then this file goes.
#include <bitset>

#include "iface/DefeatFlags.h"

namespace {
std::bitset<1024> gFlags;
}

bool TestDefeatFlag(int32_t flag) { return flag >= 0 && flag < 1024 && gFlags.test(size_t(flag)); }

void SetDefeatFlag(int32_t flag, bool on) {
  if (flag >= 0 && flag < 1024) gFlags.set(size_t(flag), on);
}
