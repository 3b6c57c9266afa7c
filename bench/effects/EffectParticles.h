// The effect benchmarks' particle manager: 64 particles (unless a benchmark
// asks for more) over the open world, the eye 100 before the origin looking
// along +z.
#pragma once

#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"

namespace benchfx {

struct Particles {
  explicit Particles(int32_t count = 64) {
    SetParticleWorld(&world);
    mng = new CMParticleMngImp(nullptr, 0, nullptr, &view, &eye, count);
  }
  ~Particles() {
    delete mng;
    SetParticleWorld(nullptr);
  }
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;
  OpenParticleWorld world;
  VtgVector view{0, 0, 1, 0}, eye{0, 0, -100, 1};
  CMParticleMngImp* mng;
};

}  // namespace benchfx
