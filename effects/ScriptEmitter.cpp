// STAND-IN (particle-emitter): the emitter calls, until the particles'
// emitter is merged in. No emitter is ever built, so the effects that would
// own one show nothing and the other calls are never reached.
#include "effects/ScriptEmitter.h"

CTEffectEmitter* BuildScriptEmitter(const EffectScriptRecord&) { return nullptr; }
CTEffectEmitter* BuildDustEmitter(const VtgVector&, const VtgVector&, const VtgVector&, uint16_t, float, float) {
  return nullptr;
}
void DeleteEmitter(CTEffectEmitter*) {}
void UpdateEmitter(CTEffectEmitter*) {}
void StopEmitter(CTEffectEmitter*, bool) {}
void KillEmitterParticles(CTEffectEmitter*) {}
bool IsEmitterActive(const CTEffectEmitter*) { return false; }
uint32_t EmitterFlags(const CTEffectEmitter*) { return 0; }
void SetEmitterShape(CTEffectEmitter*, uint32_t) {}
void SetEmitterBoxExtent(CTEffectEmitter*, float, float, float) {}
void SetEmitterLifetime(CTEffectEmitter*, uint32_t) {}
float GetEmitterRate(const CTEffectEmitter*) { return 0.0f; }
void SetEmitterRate(CTEffectEmitter*, float) {}
VtgVector* EmitterPosition(CTEffectEmitter*) { return nullptr; }
void SaveEmitterBase(CTEffectEmitter*) {}
void SetEmitterFollow(CTEffectEmitter*, const VtgVector*) {}
void SetEmitterAttachNode(CTEffectEmitter*, const void*) {}
void SetEmitterRunWhilePaused(CTEffectEmitter*, bool) {}
bool EmitterRunsWhilePaused(const CTEffectEmitter*) { return false; }
void RemoveEmitterChild(CTEffectEmitter*, CTEffect*) {}
size_t EmitterChildCount(const CTEffectEmitter*) { return 0; }
CTEffect* EmitterChild(const CTEffectEmitter*, size_t) { return nullptr; }
bool RedirectEmitterPoints(CTEffectEmitter*, const void*, size_t, VtgVector*) { return false; }
uint32_t EmitterParticleCount(const CTEffectEmitter*) { return 0; }
