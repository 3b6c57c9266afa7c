// The bosses' factory rows and what their makers share.
#pragma once

namespace enemies {

class CTLargeEnemy;
struct EnemyMakeArgs;

// The placement, scale, sensing and defeat flag a spawn record gives.
void SetUpBoss(CTLargeEnemy& e, const EnemyMakeArgs& a);
void RegisterBossKinds();
// One "enemies" trace line a frame: "boss=NAME state=S pos=X,Y,Z".
void TraceBoss(const char* name, const CTLargeEnemy& e);

}  // namespace enemies
