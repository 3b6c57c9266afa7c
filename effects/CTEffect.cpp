// The effect base and the script effect.
#include <cstring>

#include "effects/CMEffectScript.h"
#include "effects/CTScriptEffect.h"
#include "effects/ScriptEmitter.h"
#include "iface/CTValObj.h"
#include "vtg/VtgMath.h"

void CTEffectBody::Release(CTEffect* e) {
  if (e->parent_ && IsEmitterActive(e->parent_)) RemoveEmitterChild(e->parent_, e);
  if (e->emitter_) {
    DeleteEmitter(e->emitter_);
    e->emitter_ = nullptr;
  }
}

int32_t CTEffectBody::Update(CTEffect* e) {
  CMEffectMng* mng = CMEffectMng::Get();
  if (mng && mng->IsPaused() && !EmitterRunsWhilePaused(e->emitter_)) return 0;
  if (!IsEmitterActive(e->emitter_)) {
    if (e->parent_ && IsEmitterActive(e->parent_)) RemoveEmitterChild(e->parent_, e);
    DeleteEmitter(e->emitter_);
    e->emitter_ = nullptr;
    return 1;
  }
  UpdateEmitter(e->emitter_);
  if (e->kind_ == 2 || e->kind_ == 3) {
    if (CTPlayer* player = GetPlayer()) {
      int32_t step = player->GetActionStep();
      if (step != e->lastStep_) {
        e->lastStep_ = step;
        SetEmitterRate(e->emitter_, GetEmitterRate(e->emitter_) + kAuraRateStep[e->kind_ - 2]);
      }
    }
  }
  return 0;
}

void CTEffectBody::SetPosition(CTEffect* e, const VtgVector* pos) {
  *EmitterPosition(e->emitter_) = *pos;
  for (size_t i = 0, n = EmitterChildCount(e->emitter_); i < n; ++i) {
    CTEffect* child = EmitterChild(e->emitter_, i);
    if (child && child->emitter_) *EmitterPosition(child->emitter_) = *pos;
  }
}

void CTEffectBody::DetachPointsIn(CTEffect* e, const void* begin, size_t size) {
  RedirectEmitterPoints(e->emitter_, begin, size, e->GetHeldPoint());
}

void CTEffectBody::Stop(CTEffect* e) { StopEmitter(e->emitter_, true); }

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
  emitter_ = db ? db->BuildEmitter(kind) : nullptr;
  kind_ = uint16_t(kind);
  if (!emitter_) return;
  const uint32_t flags = EmitterFlags(emitter_);
  VtgVector* at = EmitterPosition(emitter_);
  if (flags & kEmitterFollow) {
    SetEmitterFollow(emitter_, pos);
    if (pos) *at = *pos;
  } else if (flags & kEmitterFollowOffset) {
    SaveEmitterBase(emitter_);
    SetEmitterFollow(emitter_, pos);
  } else {
    if (pos) at->x += pos->x, at->y += pos->y, at->z += pos->z, at->w += pos->w;
    if (flags & kEmitterKeepPointer) SetEmitterFollow(emitter_, pos);
  }
  if (attachNode) SetEmitterAttachNode(emitter_, attachNode);
  SetEmitterRunWhilePaused(emitter_, RunsWhilePaused(kind));
}
