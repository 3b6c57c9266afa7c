// The behaviour table: one entry per kind 0..122, run as the update kind
// (initialisation with phase 0, then once per frame) and as the draw kind.
// Kinds whose behaviours are not built yet end their particle and say so
// once.
#pragma once

#include <cstdint>

class CTParticleBase;

using ParticleBehaviour = void (*)(CTParticleBase& particle);

void RunParticleBehaviour(uint8_t kind, CTParticleBase& particle);
// Test seam: puts fn in the kind's slot and answers what was there.
ParticleBehaviour SwapParticleBehaviour(uint8_t kind, ParticleBehaviour fn);
// True when the kind has a behaviour of its own.
bool IsParticleKindBuilt(uint8_t kind);
// The "not built" messages are said once per kind until this.
void ResetParticleKindMessages();
