// The ribbons and trails: the two-rail ribbon, the spiral and spark comets,
// the drip strand and its drops, the hand trail and the pair ribbon.
#pragma once

class CTParticleBase;

void etpa_tworail(CTParticleBase& p);
void etpa_tworaildraw(CTParticleBase& p);
void etpa_spiralcomet(CTParticleBase& p);
void etpa_spiralcometdraw(CTParticleBase& p);
void etpa_sparkcomet(CTParticleBase& p);
void etpa_sparkcometdraw(CTParticleBase& p);
void etpa_dripstrand(CTParticleBase& p);
void etpa_dripstranddraw(CTParticleBase& p);
void etpa_drop(CTParticleBase& p);
void etpa_handtrail(CTParticleBase& p);
void etpa_handtraildraw(CTParticleBase& p);
void etpa_pairribbondraw(CTParticleBase& p);

// The comets' shared angles back to 0, so that runs repeat.
void ResetRibbonKindStatics();
