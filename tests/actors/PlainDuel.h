// The statuses of a blow kept plain: an attacker of strength 60 and element 5
// in form 0, a victim of no defence, neither wearing an accessory.
#pragma once

#include "rules/CTCharStatus.h"

inline void PlainDuel(CTCharStatus& attacker, CTCharStatus& victim, float victimHp) {
  attacker.stats[1] = {60, 0}, attacker.accessory[0] = attacker.accessory[1] = 0, attacker.element = 5;
  attacker.weapon &= 15;  // form 0
  victim.stats[2] = {0, 0}, victim.accessory[0] = victim.accessory[1] = 0, victim.hp = victimHp;
}
