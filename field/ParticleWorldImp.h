// The field as the particles ask it (particles/ParticleWorld.h).
#pragma once

#include "particles/ParticleWorld.h"

namespace field {

CMParticleWorld* GetFieldParticleWorld();

}  // namespace field
