// The everyday world particles: the screen sprite, foot dust, flashes,
// embers, ground shadows, damage digits, sparks and spark lines.
#pragma once

class CTParticleBase;

void etpa_sprite(CTParticleBase& p);
void etpa_stepdust(CTParticleBase& p);
void etpa_expandflash(CTParticleBase& p);
void etpa_fireember(CTParticleBase& p);
void etpa_groundshadow(CTParticleBase& p);
void etpa_damagedigit(CTParticleBase& p);
void etpa_directedspark(CTParticleBase& p);
void etpa_hueswirl(CTParticleBase& p);
// Kinds 8, 13 and 14.
void etpa_hitflash(CTParticleBase& p);
void etpa_sparkline(CTParticleBase& p);
void etpa_sparklinedraw(CTParticleBase& p);

// The angles the swirls share, back to 0 so that runs repeat.
void ResetEverydayKindStatics();
