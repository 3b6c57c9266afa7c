// The striking particles: the returning blade, the fireball, the explosion
// and the sword wave, with the blade's empty draw.
#pragma once

#include <cstdint>

class CTParticleBase;

void etpa_returnblade(CTParticleBase& p);
void etpa_nodraw(CTParticleBase& p);
void etpa_fireball(CTParticleBase& p);
void etpa_explosion(CTParticleBase& p);
void etpa_swordwave(CTParticleBase& p);

// A fireball that meets nothing ends after this many updates.
inline constexpr uint16_t kFireballLife = 600;
// The explosion's work words, which creators overwrite after creation.
enum ExplosionWord : int32_t { kExplosionAttackKind = 0, kExplosionMode = 1, kExplosionValue = 2 };
// Where the sword wave keeps its ray-query mask in the work area, after its
// draw basis.
inline constexpr int32_t kSwordWaveMaskOffset = 64;
// A fireball ended from outside stops its travelling fire, which must not
// follow the particle's memory once it is reused; the manager calls it as it
// takes a particle back.
void ReleaseFireballEffect(CTParticleBase& p);

// Where a striking particle's creator puts its attack mask; kinds that
// take none ignore it.
void SetParticleAttackMask(CTParticleBase& p, uint32_t mask);
