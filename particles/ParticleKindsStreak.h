// Lines of light: the streaks that leave ribbon trails, the orbiting and
// held lightning arcs, the flickering beam, the arc shot, and the drop that
// hangs on a rope, falls and may land as an enemy.
#pragma once

#include <cstdint>

class CTParticleBase;

void etpa_sparkstreak(CTParticleBase& p);
void etpa_fallingstreak(CTParticleBase& p);
void etpa_homingspiral(CTParticleBase& p);
void etpa_orbitarcs(CTParticleBase& p);
void etpa_hangingdrop(CTParticleBase& p);
void etpa_chargespiral(CTParticleBase& p);
void etpa_arcshot(CTParticleBase& p);
void etpa_gatherstreak(CTParticleBase& p);
void etpa_circlestreak(CTParticleBase& p);
void etpa_flickerbeam(CTParticleBase& p);
void etpa_flickerbeamdraw(CTParticleBase& p);
void etpa_archolder(CTParticleBase& p);

// The enemy a large enough hanging drop lands as.
inline constexpr int32_t kHangingDropEnemy = 0x4D;
