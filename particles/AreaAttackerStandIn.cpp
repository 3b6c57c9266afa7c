// STAND-IN (enemies): the unbound attacker.
#include "particles/AreaAttackerStandIn.h"

namespace {
AreaAttacker* g_attacker = nullptr;
}  // namespace

AreaAttackerStandIn& GetAreaAttackerStandIn() {
  static AreaAttackerStandIn standIn;
  return standIn;
}

void SetAreaAttacker(AreaAttacker* attacker) { g_attacker = attacker; }
// The pointer is tested on each call, so binding or unbinding takes effect from the next call on.
AreaAttacker* GetAreaAttacker() { return g_attacker ? g_attacker : &GetAreaAttackerStandIn(); }
