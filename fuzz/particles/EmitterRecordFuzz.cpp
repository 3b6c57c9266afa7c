// An emitter record (header, key count, keys) from arbitrary bytes, decoded
// into an emitter over a recording effect manager and a small particle
// manager, then run for 60 frames with its program, stopped with force
// halfway.
#include <cstdint>

#include "tests/common/ParticleWorldDouble.h"
#include "tests/common/RecordingEffects.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/EmitterRecord.h"
#include "particles/ParticleLog.h"
#include "particles/ParticleWorld.h"

namespace {

// A field that lets every particle run and whose map attack strikes now and
// then, so the strikes' latches are taken both ways.
class FuzzWorld final : public CMParticleWorldDouble {
 public:
  bool MapAttackSphere(const VtgVector&, int32_t, int32_t) override { return (++strikes & 3) == 0; }
  uint32_t strikes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTEmitterRecord record;
  if (!ReadEmitterRecord(data, size, 0, &record, nullptr)) return 0;
  static VtgVector view{0, 0, 1, 0}, eye{0, 0, -100, 1};
  FuzzWorld world;
  SetParticleWorld(&world);
  SetParticleLogSink([](const char*) {});
  CreateRecordingEffects();
  auto* mng = new CMParticleMngImp(nullptr, 0, nullptr, &view, &eye, 32);
  {
    VtgVector anchor{1, 2, 3, 1};
    CTEffectEmitter emitter(record.header, record.keys);
    if (record.header.flags & 0x8000000) emitter.SetFollowTarget(&anchor);
    for (int frame = 0; frame < 60; ++frame) {
      if (frame == 30) emitter.Stop(1);
      anchor.x += 0.5f;
      emitter.Update();
      mng->Update();
    }
  }
  delete mng;
  DestroyRecordingEffects();
  SetParticleLogSink(nullptr);
  SetParticleWorld(nullptr);
  return 0;
}
