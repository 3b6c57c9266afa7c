// STAND-IN (particles): the recording particle manager.
#include "iface/CMParticleMngStandIn.h"

namespace {
CMCallLog* g_log = nullptr;
}  // namespace

void CMParticleMngStandIn::SetOwnerTag(const void* tag) {
  owner = tag;
  if (log) log->Add("Particles.SetOwnerTag");
}

void CMParticleMngStandIn::Update() {
  if (log) log->Add("Particles.Update");
}

void CMParticleMngStandIn::SetDrawMode(VtgCamera*) {
  if (log) log->Add("Particles.SetDrawMode");
}

void CMParticleMngStandIn::Draw3DPass1(VtgPacket*) {
  if (log) log->Add("Particles.Draw3DPass1");
}

void CMParticleMngStandIn::Draw3DPass3(VtgPacket*) {
  if (log) log->Add("Particles.Draw3DPass3");
}

void CMParticleMngStandIn::Draw3D(VtgPacket*, int32_t pass) {
  if (log) log->Add("Particles.Draw3D(%d)", pass);
}

void CMParticleMngStandIn::Draw3DPass2(VtgPacket*) {
  if (log) log->Add("Particles.Draw3DPass2");
}

void CMParticleMngStandIn::SetDrawFlag(int32_t flag) {
  if (log) log->Add("Particles.SetDrawFlag(%d)", flag);
}

void CMParticleMngStandIn::Draw3DPass4(VtgPacket*) {
  if (log) log->Add("Particles.Draw3DPass4");
}

void CMParticleMngStandIn::Draw2D(VtgPacket*, int32_t layer) {
  if (log) log->Add("Particles.Draw2D(%d)", layer);
}

void CMParticleMngStandIn::DebugPrint(CMDebugText*) {
  if (log) log->Add("Particles.DebugPrint");
}

void BindParticleMngStandIn(CMCallLog* log) {
  g_log = log;
  BindParticleMng(
      [](const void*, int32_t count, CMPictureList*, const VtgVector* viewDirection, const VtgVector* eye,
         int32_t capacity) -> CMParticleMng* {
        auto* mng = new CMParticleMngStandIn;
        mng->capacity = capacity, mng->nameCount = count;
        mng->viewDirection = viewDirection, mng->eye = eye;
        mng->log = g_log;
        if (g_log) g_log->Add("Particles.Create(%d,%d)", count, capacity);
        return mng;
      },
      [](CMParticleMng* mng) {
        if (g_log) g_log->Add("Particles.Destroy");
        delete mng;
      });
}
