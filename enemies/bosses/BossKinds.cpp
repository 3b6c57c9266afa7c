/*
 * Enters the boss kinds in the enemy factory and formats the trace line that boss code can emit.
 */
#include "enemies/bosses/BossKinds.h"

#include "core/Trace.h"
#include "enemies/EnemyFactory.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossBankou.h"
#include "enemies/bosses/CTBossBya.h"
#include "enemies/bosses/CTBossGnb.h"
#include "enemies/bosses/CTBossRyu.h"
#include "enemies/bosses/CTBossSuz.h"

namespace enemies {

void TraceBoss(const char* name, const CTLargeEnemy& e) {
  // Leaves before any formatting when the topic is off, so a call from per-frame code costs
  // little.
  if (!TraceOn(TraceTopic::kEnemies)) return;
  TraceLine(TraceTopic::kEnemies, "boss=%s state=%u pos=%.2f,%.2f,%.2f", name, unsigned(e.state), double(e.position.x),
            double(e.position.y), double(e.position.z));
}

void RegisterBossKinds() {
  RegisterEnemyKind(0x5c, MakeBossGnb);
  RegisterEnemyKind(0x5e, MakeBossBya);
  RegisterEnemyKind(0x5f, MakeBossRyu);
  // Bankou's make function is local to its own source, so it enters its own id.
  RegisterBankou();
  RegisterBossSuz();
}

}  // namespace enemies
