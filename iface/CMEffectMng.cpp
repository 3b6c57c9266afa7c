// Where the effects subsystem publishes its manager.
#include "iface/CMEffectMng.h"

namespace {
CTEffectBodyHooks g_body;
CMEffectMng* g_effectMng = nullptr;
CMEffectMngCreate g_create = nullptr;
CMEffectMngDestroy g_destroy = nullptr;
}  // namespace

CMEffectMng* CMEffectMng::Get() { return g_effectMng; }
bool CMEffectMng::Exists() { return g_effectMng != nullptr; }
void SetEffectMng(CMEffectMng* mng) { g_effectMng = mng; }

void BindEffectMng(CMEffectMngCreate create, CMEffectMngDestroy destroy) {
  g_create = create;
  g_destroy = destroy;
}

CMEffectMng* CMEffectMng::Create(CMPackage* effectPackage, CMPictureList* pictures) {
  return g_create ? g_create(effectPackage, pictures) : nullptr;
}

void CMEffectMng::Destroy() {
  if (g_destroy) g_destroy();
}

void BindEffectBody(const CTEffectBodyHooks& hooks) { g_body = hooks; }

// Without an emitter or parent the base needs nothing of the effects
// subsystem; an effect that has one was given it by code that bound the body.
CTEffect::~CTEffect() {
  if ((m_pEmitter || m_pParentEmitter) && g_body.release) g_body.release(this);
}

int32_t CTEffect::Update() { return m_pEmitter && g_body.update ? g_body.update(this) : 0; }

void CTEffect::SetPosition(const VtgVector* pos) {
  if (m_pEmitter && g_body.setPosition) g_body.setPosition(this, pos);
}

void CTEffect::DetachPointsIn(const void* begin, size_t size) {
  if (m_pEmitter && g_body.detachPointsIn) g_body.detachPointsIn(this, begin, size);
}

void CTEffect::Stop() {
  if (m_pEmitter && g_body.stop)
    g_body.stop(this);
  else
    finished_ = 1;
}
