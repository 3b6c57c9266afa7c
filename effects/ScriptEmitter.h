// What the effects ask of the particles' emitter, in one place: the script
// effects, the manager and the database reach the emitter only through
// these calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/CMEffectScript.h"

class CTEffect;
class CTEffectEmitter;
struct VtgVector;

// A ready emitter from a bounded record: the header copied, shape, axis,
// direction and halved lifetimes set up, every key handed to the decoder.
CTEffectEmitter* BuildScriptEmitter(const EffectScriptRecord& record);
// The hand-made dust emitter (shape 6, the box, particles living 240 frames).
CTEffectEmitter* BuildDustEmitter(const VtgVector& a, const VtgVector& extent, const VtgVector& b, uint16_t count,
                                  float size, float f);

void DeleteEmitter(CTEffectEmitter* e);
void UpdateEmitter(CTEffectEmitter* e);
// One frame of a running emitter; one that has run out is deleted and
// nulled instead, and false says so.
bool StepEmitter(CTEffectEmitter** e);
// keep: the particles already out live out their lives.
void StopEmitter(CTEffectEmitter* e, bool keep);
void KillEmitterParticles(CTEffectEmitter* e);
bool IsEmitterActive(const CTEffectEmitter* e);
uint32_t EmitterFlags(const CTEffectEmitter* e);
void SetEmitterShape(CTEffectEmitter* e, uint32_t shapeBits);
void SetEmitterBoxExtent(CTEffectEmitter* e, float x, float y, float z);
void SetEmitterLifetime(CTEffectEmitter* e, uint32_t frames);
float GetEmitterRate(const CTEffectEmitter* e);
void SetEmitterRate(CTEffectEmitter* e, float rate);
VtgVector* EmitterPosition(CTEffectEmitter* e);
// The base position := the emitter's own position.
void SaveEmitterBase(CTEffectEmitter* e);
void SetEmitterFollow(CTEffectEmitter* e, const VtgVector* follow);
void SetEmitterAttachNode(CTEffectEmitter* e, const void* node);
void SetEmitterRunWhilePaused(CTEffectEmitter* e, bool on);
bool EmitterRunsWhilePaused(const CTEffectEmitter* e);
void RemoveEmitterChild(CTEffectEmitter* e, CTEffect* child);
// The effects in the emitter's child list.
size_t EmitterChildCount(const CTEffectEmitter* e);
CTEffect* EmitterChild(const CTEffectEmitter* e, size_t i);
// The emitter and its particles that follow a point inside [begin, begin +
// size) follow `to` instead, which is given the value of the first such
// point met. False when nothing followed one.
bool RedirectEmitterPoints(CTEffectEmitter* e, const void* begin, size_t size, VtgVector* to);
uint32_t EmitterParticleCount(const CTEffectEmitter* e);
