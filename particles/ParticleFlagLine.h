// The lines of hanging prayer flags the field strings between map nodes:
// the update keeps the line's waves and its fade with distance, the draw
// lays a sagging, swaying strip between its two ends.
#pragma once

#include "vtg/VtgMath.h"

class CTParticleBase;

// Kind 11: the line from m_vOffset to the position.
void etpa_flagline(CTParticleBase& p);
// Kind 12, its draw.
void etpa_flaglinedraw(CTParticleBase& p);

// The strip kind 12 draws: 16 pairs of points, the upper one on the rope,
// the lower one 5 units below it.
void BuildFlagLineStrip(const CTParticleBase& p, VtgVector out[32]);
