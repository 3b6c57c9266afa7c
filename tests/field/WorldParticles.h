// The real particle manager under the world objects' tests. Every kind but
// the default does nothing, so each particle stays as its maker left it and
// a test reads what the object wrote.
#pragma once

#include <string>
#include <vector>

#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleBehaviours.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"

namespace world {

class WorldParticles {
 public:
  // Eight pools of poolSize particles.
  void Start(int32_t poolSize = 64) {
    for (int32_t k = 0; k < kParticleKinds; ++k)
      if (k != 118) saved_[k] = SwapParticleBehaviour(uint8_t(k), [](CTParticleBase&) {});
    BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
    SetParticleWorld(&field_);
    CMParticleMng::Create(nullptr, 0, nullptr, &viewDirection_, &eye_, poolSize);
  }
  void Stop() {
    CMParticleMng::Destroy();
    BindParticleMng(nullptr, nullptr);
    SetParticleWorld(nullptr);
    for (int32_t k = 0; k < kParticleKinds; ++k)
      if (k != 118) SwapParticleBehaviour(uint8_t(k), saved_[k]);
  }

  // The manager's step: the killed particles go back to their pools.
  void Update() {
    if (CMParticleMng* m = CMParticleMng::Get()) m->Update();
  }

  // The 3D list in order; killed ones stay until the next update.
  std::vector<CTParticle*> All() const {
    std::vector<CTParticle*> out;
    if (CMParticleMngImp* m = CMParticleMngImp::Instance()) {
      ParticleList* l = m->GetList3D();
      for (ParticleNode* n = l->Begin(); n != l->End(); n = n->next)
        out.push_back(static_cast<CTParticle*>(n->particle));
    }
    return out;
  }
  std::vector<CTParticle*> OfKind(uint8_t kind) const {
    std::vector<CTParticle*> out;
    for (CTParticle* p : All())
      if (p->m_nKind == kind) out.push_back(p);
    return out;
  }
  // "kind,texture set" of each in list order: "13,60 15,18".
  std::string Kinds() const {
    std::string out;
    for (CTParticle* p : All()) {
      if (!out.empty()) out += ' ';
      out += std::to_string(p->m_nKind) + ',' + std::to_string(p->m_nTexSet);
    }
    return out;
  }
  // Takes every free particle, so the next spawn gets none.
  void Exhaust() {
    if (CMParticleMngImp* m = CMParticleMngImp::Instance())
      while (m->CreateBlank()) {
      }
  }

 private:
  OpenParticleWorld field_;
  ParticleBehaviour saved_[kParticleKinds]{};
  VtgVector viewDirection_{0, 0, 1, 0};
  VtgVector eye_{0, 0, -100, 1};
};

}  // namespace world
