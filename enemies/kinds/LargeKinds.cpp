/*
 * Fills the enemy factory's table for the large kinds, where a maker that serves two kind numbers
 * is entered once under each.
 */
#include "enemies/kinds/LargeKinds.h"

#include "enemies/EnemyFactory.h"
#include "enemies/kinds/CTEnemyBul.h"
#include "enemies/kinds/CTEnemyKyo.h"
#include "enemies/kinds/CTEnemySas.h"

namespace enemies {

void RegisterLargeKinds() {
  RegisterEnemyKind(0x59, MakeEnemySas);
  RegisterEnemyKind(0x5a, MakeEnemySas);
  RegisterEnemyKind(0x4b, MakeEnemyBul);
  RegisterEnemyKind(0x55, MakeEnemyKyo);
  RegisterEnemyKind(0x56, MakeEnemyKyo);
}

}  // namespace enemies
