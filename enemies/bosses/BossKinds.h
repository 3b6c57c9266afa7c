// The bosses' factory rows and what their makers share.
#pragma once

namespace enemies {

class CTLargeEnemy;
struct EnemyMakeArgs;

// The placement, scale, sensing and defeat flag a spawn record gives.
void SetUpBoss(CTLargeEnemy& e, const EnemyMakeArgs& a);
void RegisterBossKinds();

}  // namespace enemies
