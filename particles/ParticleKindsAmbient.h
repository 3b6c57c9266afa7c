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

// Rings, ground marks and crowns.
void etpa_tiltedring(CTParticleBase& p);        // 18
void etpa_groundring(CTParticleBase& p);        // 19
void etpa_risingdisc(CTParticleBase& p);        // 20
void etpa_groundripple(CTParticleBase& p);      // 22
void etpa_splashdrop(CTParticleBase& p);        // 23
void etpa_dustcrown(CTParticleBase& p);         // 39
void etpa_dustcrowndraw(CTParticleBase& p);     // 40
void etpa_shockwave(CTParticleBase& p);         // 44
void etpa_spinring(CTParticleBase& p);          // 57
void etpa_shadowplane(CTParticleBase& p);       // 67
void etpa_shadowplanedraw(CTParticleBase& p);   // 68
void etpa_groundflash(CTParticleBase& p);       // 69

// Glows that follow a point.
void etpa_homingspark(CTParticleBase& p);   // 17
void etpa_lightpillar(CTParticleBase& p);   // 27
void etpa_risingstreak(CTParticleBase& p);  // 28
void etpa_wobbleglow(CTParticleBase& p);    // 29
void etpa_flicker(CTParticleBase& p);       // 55
void etpa_animglow(CTParticleBase& p);      // 63

// Glow, ring and disc particles.
void etpa_pulseglow(CTParticleBase& p);        // 73
void etpa_burstring(CTParticleBase& p);        // 80
void etpa_fireglow(CTParticleBase& p);         // 81
void etpa_followglow(CTParticleBase& p);       // 88
void etpa_hitringspin(CTParticleBase& p);      // 91
void etpa_softbloom(CTParticleBase& p);        // 92, 93
void etpa_darkdisc(CTParticleBase& p);         // 103
void etpa_holdglow(CTParticleBase& p);         // 104, 114
void etpa_shadowdisc(CTParticleBase& p);       // 111
void etpa_magiccircle(CTParticleBase& p);      // 112
void etpa_shadowdiscdraw(CTParticleBase& p);   // 113
void etpa_settlingring(CTParticleBase& p);     // 120

// Spark, puff and debris particles.
void etpa_flickerspark(CTParticleBase& p);   // 70
void etpa_dustpuff(CTParticleBase& p);       // 76
void etpa_burningfeather(CTParticleBase& p); // 77
void etpa_heathaze(CTParticleBase& p);       // 84
void etpa_smokewisp(CTParticleBase& p);      // 95
void etpa_fallinggrain(CTParticleBase& p);   // 96
void etpa_greenmote(CTParticleBase& p);      // 107
void etpa_magentapuff(CTParticleBase& p);    // 108
void etpa_speckburst(CTParticleBase& p);     // 122

// The hue angle the homing sparks share, back to 0 so that runs repeat.
void ResetAmbientKindStatics();
