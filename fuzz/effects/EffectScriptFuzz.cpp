// Effect script images: the index and the records through the loader, an
// emitter built for every listed kind and a few absent ones, each run for 30
// frames over a particle manager.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/CMEffectScriptImp.h"
#include "effects/EffectLog.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/ParticleLog.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgSystem.h"

namespace {

void Quiet(const char*) {}

CMParticleMngImp* Particles() {
  static CMParticleMngImp* mng = [] {
    auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "fuzz context"));
    VtgGe__ResetState();
    VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
    CMTextureMng::Create(ctx);
    SetParticleLogSink(Quiet);
    SetEffectLogSink(Quiet);
    BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
    static VtgVector dir{0, 0, 1, 0}, eye{0, 0, -100, 1};
    CMParticleMng::Create(nullptr, 0, nullptr, &dir, &eye, 256);
    return CMParticleMngImp::Instance();
  }();
  return mng;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMParticleMngImp* particles = Particles();
  // An exact copy: a read past the image is a read past the allocation.
  std::vector<uint8_t> image(data, data + size);
  CMEffectScriptImp db(image.data(), image.size());
  std::vector<int32_t> kinds = {-1, 409, 65535};
  for (uint32_t i = 0; i < db.GetCount(); ++i) {
    EffectScriptRecord r;
    bool fits = false;
    db.ReadEntry(i, &r, &fits);
    kinds.push_back(r.kind);
  }
  for (int32_t kind : kinds) {
    CTEffectEmitter* e = db.BuildEmitter(kind);
    if (!e) continue;
    for (int frame = 0; frame < 30; ++frame) {
      e->Update();
      particles->Update();
    }
    delete e;
    particles->Update();
  }
  (void)db.GetNode(0);
  return 0;
}
