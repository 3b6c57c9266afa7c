// STAND-IN (particles): no particle system is bound, so nothing is made.
#include "actors/CTParticleSpawn.h"

namespace actors {

bool ParticleSpawnStandIn(const CTParticleRequest&) { return false; }

}  // namespace actors
