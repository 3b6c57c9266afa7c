// The draw kinds that turn a particle's trail into a ribbon or a glowing
// streak, the default draw every reset particle starts with, and the heat
// haze over the captured frame.
#pragma once

#include "vtg/VtgMath.h"

class CTParticleBase;

// Kind 119: a soft two-sided ribbon along the trail; nothing without one.
void etpa_defaultdraw(CTParticleBase& p);
// Its 32 vertex colours: even entries on the trail, odd ones on the edge.
void DefaultDrawColours(const CTParticleBase& p, VtgColor out[32]);
// Kinds 72, 83 and 101: camera-facing ribbons through the first 7, 16 and
// 4 trail points, half as wide as scale x.
void etpa_trailribbon7draw(CTParticleBase& p);
void etpa_trailribbon16draw(CTParticleBase& p);
void etpa_trailribbon4draw(CTParticleBase& p);
// Kind 90: the textured ribbon through the rope's first 21 points, with the
// texture coordinates its update kind keeps in the particle's buffer.
void etpa_hangingdropdraw(CTParticleBase& p);
// Kind 74: a two-layer lens-shaped glow along the velocity.
void etpa_pulseglowdraw(CTParticleBase& p);
// Kind 85: the captured frame warped about the screen point its update
// kind stored.
void etpa_heathazedraw(CTParticleBase& p);

// The side of a ribbon at a point: d x e made unit and scaled. A ribbon seen
// end-on (zero cross product) keeps the previous side.
VtgVector RibbonSide(const VtgVector& d, const VtgVector& e, float halfWidth, const VtgVector& previous);

// The glow's shared colour tables back to their first state, so that runs
// repeat.
void ResetDefaultDrawStatics();
