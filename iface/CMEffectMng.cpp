// Where the effects subsystem publishes its manager.
#include "iface/CMEffectMng.h"

namespace {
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
