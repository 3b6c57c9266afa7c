// The effect base and the script effect.
#include <cstring>

#include "effects/CMEffectScript.h"
#include "effects/CTScriptEffect.h"
#include "effects/ScriptEmitter.h"
#include "iface/CTValObj.h"
#include "vtg/VtgMath.h"

// The parent's child list is touched only while the parent is still active. Clearing the pointer
// after the delete keeps a second call from deleting the emitter twice.
void CTEffectBody::Release(CTEffect* e) {
  if (e->m_pParentEmitter && IsEmitterActive(e->m_pParentEmitter)) RemoveEmitterChild(e->m_pParentEmitter, e);
  if (e->m_pEmitter) {
    DeleteEmitter(e->m_pEmitter);
    e->m_pEmitter = nullptr;
  }
}

// Returns 1 once the emitter has run out, with the emitter already deleted and its pointer null;
// otherwise 0.
int32_t CTEffectBody::Update(CTEffect* e) {
  // Tested before the end check, so an effect held by the pause is not ended either.
  if (EffectMngPaused() && !EmitterRunsWhilePaused(e->m_pEmitter)) return 0;
  if (!IsEmitterActive(e->m_pEmitter)) {
    if (e->m_pParentEmitter && IsEmitterActive(e->m_pParentEmitter)) RemoveEmitterChild(e->m_pParentEmitter, e);
    DeleteEmitter(e->m_pEmitter);
    e->m_pEmitter = nullptr;
    return 1;
  }
  UpdateEmitter(e->m_pEmitter);
  if (e->kind_ == 2 || e->kind_ == 3) {
    if (CTPlayer* player = GetPlayer()) {
      int32_t step = player->GetActionStep();
      // The rate rises once per change of step, in either direction: for kind 2, steps 1, 2, 1 add
      // 0.05 twice, and nothing here lowers it again.
      if (step != e->lastStep_) {
        e->lastStep_ = step;
        SetEmitterRate(e->m_pEmitter, GetEmitterRate(e->m_pEmitter) + kAuraRateStep[e->kind_ - 2]);
      }
    }
  }
  return 0;
}

void CTEffectBody::SetPosition(CTEffect* e, const VtgVector* pos) {
  *EmitterPosition(e->m_pEmitter) = *pos;
  // Direct children get the same position, not an offset from it; their own children are not
  // visited.
  for (size_t i = 0, n = EmitterChildCount(e->m_pEmitter); i < n; ++i) {
    CTEffect* child = EmitterChild(e->m_pEmitter, i);
    if (child && child->m_pEmitter) *EmitterPosition(child->m_pEmitter) = *pos;
  }
}

void CTEffectBody::DetachPointsIn(CTEffect* e, const void* begin, size_t size) {
  RedirectEmitterPoints(e->m_pEmitter, begin, size, e->GetHeldPoint());
}

void CTEffectBody::Stop(CTEffect* e) { StopEmitter(e->m_pEmitter, true); }

void BindEffectBodyOfEffects() {
  CTEffectBodyHooks hooks;
  hooks.release = CTEffectBody::Release;
  hooks.update = CTEffectBody::Update;
  hooks.setPosition = CTEffectBody::SetPosition;
  hooks.detachPointsIn = CTEffectBody::DetachPointsIn;
  hooks.stop = CTEffectBody::Stop;
  BindEffectBody(hooks);
}

CTScriptEffect::CTScriptEffect(int32_t kind, const VtgVector* pos, const void* attachNode) {
  BindEffectBodyOfEffects();
  CMEffectScript* db = CMEffectScript::Get();
  m_pEmitter = db ? db->BuildEmitter(kind) : nullptr;
  // Set before the early return, so an effect without an emitter still knows its kind.
  kind_ = uint16_t(kind);
  if (!m_pEmitter) return;
  const uint32_t flags = EmitterFlags(m_pEmitter);
  VtgVector* at = EmitterPosition(m_pEmitter);
  // Follow wins when a record sets both follow flags.
  if (flags & kEmitterFollow) {
    SetEmitterFollow(m_pEmitter, pos);
    if (pos) *at = *pos;
  } else if (flags & kEmitterFollowOffset) {
    SaveEmitterBase(m_pEmitter);
    SetEmitterFollow(m_pEmitter, pos);
  } else {
    // The record's position acts as an offset, added once: x 10 with pos x 5 starts at 15.
    if (pos) at->x += pos->x, at->y += pos->y, at->z += pos->z, at->w += pos->w;
    if (flags & kEmitterKeepPointer) SetEmitterFollow(m_pEmitter, pos);
  }
  if (attachNode) SetEmitterAttachNode(m_pEmitter, attachNode);
  SetEmitterRunWhilePaused(m_pEmitter, RunsWhilePaused(kind));
}
