// The loose ambient kinds: sparks, puffs, smoke and leaves; rings, ripples,
// crowns and ground flashes; glows that follow a point; glow, ring and disc
// particles; flicker sparks, dust, the burning feather, grains, motes and the
// heat haze.
#pragma once

class CTParticleBase;

// Sparks, puffs, smoke and leaves.
void etpa_emberpuff(CTParticleBase& p);     // 21
void etpa_spinglow(CTParticleBase& p);      // 24
void etpa_glowburst(CTParticleBase& p);     // 25
void etpa_hitpuff(CTParticleBase& p);       // 26
void etpa_smokepuff(CTParticleBase& p);     // 36
void etpa_risingember(CTParticleBase& p);   // 42
void etpa_greysmoke(CTParticleBase& p);     // 52
void etpa_windcloud(CTParticleBase& p);     // 53
void etpa_greyingsmoke(CTParticleBase& p);  // 56
void etpa_blownember(CTParticleBase& p);    // 58
void etpa_smoketrail(CTParticleBase& p);    // 62
void etpa_leaf(CTParticleBase& p);          // 66

// The hue angle the homing sparks share, back to 0 so that runs repeat.
void ResetAmbientKindStatics();
