// The projectiles that strike by themselves: the energy ball with its
// sparks, wake rings and screen glow, the arrow that can be struck back, the
// fireshot with its glowing trail, the spit bomb and an actor's explosion.
#pragma once

#include <cstdint>

class CTParticleBase;

void etpa_energyball(CTParticleBase& p);
void etpa_arrowshot(CTParticleBase& p);
void etpa_fireshot(CTParticleBase& p);
void etpa_fireshotdraw(CTParticleBase& p);
void etpa_spitbomb(CTParticleBase& p);
void etpa_energyballdraw(CTParticleBase& p);
void etpa_ballspark(CTParticleBase& p);
void etpa_wakering(CTParticleBase& p);
void etpa_actorexplosion(CTParticleBase& p);

// Arrows and balls that miss everything end after this many updates.
inline constexpr uint16_t kProjectileLife = 600;

// The matrix block and hit record of a flying arrow or ball go with the
// particle however it ends: the manager calls this as it takes a particle
// back, and a killed arrow or ball frees its block and ends its record.
void ReleaseFlyingBlock(CTParticleBase& p);
