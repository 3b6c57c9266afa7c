// STAND-IN (sound): no 3D sound is bound, so nothing plays.
#include "actors/CTParticleSpawn.h"

namespace actors {

int32_t Se3DStandIn(int32_t, const VtgVector&) { return 0; }

}  // namespace actors
