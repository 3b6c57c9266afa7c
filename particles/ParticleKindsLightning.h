// The lightning arcs (to a followed point, or along a path), their strip
// draw, and the whirlwind column with the band it is drawn as.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CTParticleBase;

void etpa_lightning(CTParticleBase& p);
void etpa_lightningdraw(CTParticleBase& p);
void etpa_pathlightning(CTParticleBase& p);
void etpa_whirlwind(CTParticleBase& p);
void etpa_whirlwinddraw(CTParticleBase& p);

// The arc dies with its holder: the holder's flag word by address (low 8
// bits) and its life count, so a holder taken back and handed out again in
// one frame still ends it.
void WatchArcHolder(CTParticleBase& arc, CTParticleBase& holder);

inline constexpr int32_t kWhirlwindVertices = 252;
// The spiral band: 63 quads of 4 vertices; only the colours' alphas are set.
// Writes kWhirlwindVertices entries of each array.
void BuildWhirlwindBand(uint32_t t, VtgVector* positions, VtgColor* colours, VtgVector* coordinates, float alpha);
