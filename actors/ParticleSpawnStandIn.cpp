// STAND-IN (particles, sound): no particle system and no 3D sound are bound,
// so nothing is made and nothing plays.
#include "actors/CTParticleSpawn.h"

namespace actors {

bool ParticleSpawnStandIn(const CTParticleRequest&) { return false; }
int32_t Se3DStandIn(int32_t, const VtgVector&) { return 0; }

}  // namespace actors
