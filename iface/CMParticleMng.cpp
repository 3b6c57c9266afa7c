// Where the particle subsystem binds its manager.
#include "iface/CMParticleMng.h"

namespace {
CMParticleMng* g_particleMng = nullptr;
CMParticleMngCreate g_create = nullptr;
CMParticleMngDestroy g_destroy = nullptr;
}  // namespace

void BindParticleMng(CMParticleMngCreate create, CMParticleMngDestroy destroy) {
  g_create = create;
  g_destroy = destroy;
}

CMParticleMng* CMParticleMng::Get() { return g_particleMng; }

CMParticleMng* CMParticleMng::Create(const void* names, int32_t count, CMPictureList* pictures,
                                     const VtgVector* viewDirection, const VtgVector* eye, int32_t capacity) {
  if (g_particleMng || !g_create) return g_particleMng;  // one at a time
  g_particleMng = g_create(names, count, pictures, viewDirection, eye, capacity);
  return g_particleMng;
}

void CMParticleMng::Destroy() {
  CMParticleMng* mng = g_particleMng;
  g_particleMng = nullptr;
  if (mng && g_destroy) g_destroy(mng);
}
