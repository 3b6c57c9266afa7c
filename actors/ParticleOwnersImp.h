// The actors as the owners of striking particles (particles/ParticleOwners.h):
// an owner is an actor while it lives, and only a player catches a blade.
#pragma once

#include "particles/ParticleOwners.h"

namespace actors {

ParticleOwners* GetActorParticleOwners();

}  // namespace actors
