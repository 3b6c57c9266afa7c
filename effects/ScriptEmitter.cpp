// The emitter calls over the particles' emitter.
#include "effects/ScriptEmitter.h"

#include <cstring>
#include <vector>

#include "core/Random.h"
#include "particles/CTEffectEmitter.h"

// The caller owns the result. The cursor may give no more than record.keyCount keys, since the
// array is sized from that count.
CTEffectEmitter* BuildScriptEmitter(const EffectScriptRecord& record) {
  const CTEmitterHeader header = ReadEmitterHeader(record.header);
  std::vector<CTEmitterKey> keys(record.keyCount);
  EffectKeyCursor cursor(record);
  uint16_t tag = 0;
  const uint8_t* data = nullptr;
  // A data-less key carries the block of the key before it, as the decoder
  // expects; it reads none of it.
  for (size_t i = 0; cursor.Next(&tag, &data); ++i) {
    keys[i].tag = tag;
    if (data)
      std::memcpy(keys[i].data, data, kEffectScriptKeyData);
    else if (i > 0)
      std::memcpy(keys[i].data, keys[i - 1].data, kEffectScriptKeyData);
  }
  return new CTEffectEmitter(header, keys);
}

CTEffectEmitter* BuildDustEmitter(const VtgVector& a, const VtgVector& extent, const VtgVector& b, uint16_t count,
                                  float size, float f) {
  // Shape 6 (the box); the particles live 240 frames.
  auto* e = new CTEffectEmitter(0x300, a, b, float(count), uint16_t(f), 240);
  // The last argument is a random part on top of 0.833 times size: for size 6 the fixed part is
  // about 5.
  e->SetParticleParams(0, -0.002f, 1.0f, GetRandomFloat(size) + 0.833f * size);
  e->m_cHeader.flags = (e->m_cHeader.flags & ~0x60u) | 0x8001u;
  e->m_cHeader.extent[0] = extent.x, e->m_cHeader.extent[1] = extent.x, e->m_cHeader.extent[2] = extent.z;
  // The colour fills the first 16 bytes of the 32-byte key block; the rest stays zero for the
  // decoder.
  uint8_t colour[32] = {};
  const float rgba[4] = {0.7f, 0.6f, 0.5f, 0.0f};
  std::memcpy(colour, rgba, sizeof rgba);
  e->DecodeCommand(67, colour);
  e->DecodeCommand(84, nullptr);
  e->MakeSpreadDirection();
  return e;
}

void DeleteEmitter(CTEffectEmitter* e) { delete e; }
void UpdateEmitter(CTEffectEmitter* e) { e->Update(); }
// The activity test comes before the update. An emitter that runs out during UpdateEmitter
// therefore still returns true, and is deleted and nulled on the next call. The pointer must not
// be null on entry, so a caller has to stop stepping once it gets false.
bool StepEmitter(CTEffectEmitter** e) {
  if (!IsEmitterActive(*e)) {
    DeleteEmitter(*e);
    *e = nullptr;
    return false;
  }
  UpdateEmitter(*e);
  return true;
}
// The flag is turned round on the way: keep true calls Stop(0), keep false calls Stop(1).
void StopEmitter(CTEffectEmitter* e, bool keep) { e->Stop(keep ? 0 : 1); }
void KillEmitterParticles(CTEffectEmitter* e) { e->KillAll(); }
bool IsEmitterActive(const CTEffectEmitter* e) { return e->m_bActive != 0; }
uint32_t EmitterFlags(const CTEffectEmitter* e) { return e->m_cHeader.flags; }
// The shape is written to the header flags and also given to SetShape, so EmitterFlags agrees with
// it. Bits outside EMF_SHAPE_MASK are dropped from the argument and left untouched in the header.
void SetEmitterShape(CTEffectEmitter* e, uint32_t shapeBits) {
  e->m_cHeader.flags = (e->m_cHeader.flags & ~uint32_t(EMF_SHAPE_MASK)) | (shapeBits & EMF_SHAPE_MASK);
  e->SetShape(uint16_t(shapeBits & EMF_SHAPE_MASK));
}
void SetEmitterBoxExtent(CTEffectEmitter* e, float x, float y, float z) {
  e->m_cHeader.extent[0] = x, e->m_cHeader.extent[1] = y, e->m_cHeader.extent[2] = z;
}
void SetEmitterLifetime(CTEffectEmitter* e, uint32_t frames) { e->m_cHeader.emitterLifetime = frames; }
float GetEmitterRate(const CTEffectEmitter* e) { return e->m_cHeader.rate; }
void SetEmitterRate(CTEffectEmitter* e, float rate) {
  // Stored in the header as well as passed on, because GetEmitterRate reads the header.
  e->m_cHeader.rate = rate;
  e->SetRate(rate);
}
// Points into the emitter itself: writing through it moves the emitter, and it is dead once the
// emitter is deleted.
VtgVector* EmitterPosition(CTEffectEmitter* e) { return &e->m_cHeader.position; }
void SaveEmitterBase(CTEffectEmitter* e) { e->m_vFollowOffset = e->m_cHeader.position; }
void SetEmitterFollow(CTEffectEmitter* e, const VtgVector* follow) { e->SetFollowTarget(follow); }
void SetEmitterAttachNode(CTEffectEmitter* e, const void* node) {
  // The untyped node is taken as a VtgVector, so callers must pass the address of one.
  e->SetAttachNode(static_cast<const VtgVector*>(node));
}
void SetEmitterRunWhilePaused(CTEffectEmitter* e, bool on) { e->m_bKeepRunning = on ? 1 : 0; }
bool EmitterRunsWhilePaused(const CTEffectEmitter* e) { return e->m_bKeepRunning != 0; }
void RemoveEmitterChild(CTEffectEmitter* e, CTEffect* child) { e->RemoveChild(child); }
size_t EmitterChildCount(const CTEffectEmitter* e) { return e->ChildCount(); }
CTEffect* EmitterChild(const CTEffectEmitter* e, size_t i) { return e->ChildAt(i); }
bool RedirectEmitterPoints(CTEffectEmitter* e, const void* begin, size_t size, VtgVector* to) {
  // The emitter keeps its own copies; `to` is the effect's, left as it is.
  (void)to;
  const VtgVector* before = e->m_pFollow;
  // The range is half open: a point at begin + size is outside it. The result comes from comparing
  // the emitter's own follow pointer before and after.
  e->DetachPointsIn(begin, static_cast<const uint8_t*>(begin) + size);
  return e->m_pFollow != before;
}
uint32_t EmitterParticleCount(const CTEffectEmitter* e) { return uint32_t(e->ParticleCount()); }
