// The bosses' factory rows and their trace line.
#pragma once

namespace enemies {

class CTLargeEnemy;

void RegisterBossKinds();
// One "enemies" trace line a frame: "boss=NAME state=S pos=X,Y,Z".
void TraceBoss(const char* name, const CTLargeEnemy& e);

}  // namespace enemies
