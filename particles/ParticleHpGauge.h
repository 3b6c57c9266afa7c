// The health bar that floats over an actor: the update follows the actor
// on the screen and keeps the numbers shown, the draw lays flat rectangles
// inside a golden frame.
#pragma once

#include <cstdint>

class CTParticleBase;

// Kind 97. The actor's status is the particle's m_pOwner.
void etpa_hpgauge(CTParticleBase& p);
// Kind 98, its draw.
void etpa_hpgaugedraw(CTParticleBase& p);

// Where the update left the gauge on the screen: centre pixel and depth.
struct HpGaugeAt {
  int32_t x, y;
  float depth;
};
HpGaugeAt GetHpGaugeAt(const CTParticleBase& p);
