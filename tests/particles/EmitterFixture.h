// The emitters' test scene: the particle manager of the particle fixture, an
// effect manager that records what the emitters ask of it, and a field whose
// map attack strikes when the test says so.
#pragma once

#include <string>
#include <vector>

#include "ParticleFixture.h"
#include "core/Random.h"
#include "iface/CMEffectMng.h"
#include "particles/CTEffectEmitter.h"
#include "tests/common/EffectMngDouble.h"
#include "tests/common/KnownRandom.h"
#include "tools/writers/EmitterWriter.h"

namespace etest {

class TestEffect final : public CTEffect {
 public:
  explicit TestEffect(int32_t k) : kind(k) {}
  ~TestEffect() override { delete m_pEmitter; }
  int32_t kind;
};

class RecordingEffects final : public CMEffectMngDouble {
 public:
  ~RecordingEffects() override {
    for (CTEffect* e : made) delete e;
  }
  CTEffect* CreateEffect(int32_t kind, const VtgVector* at, const void*) override {
    const VtgVector p = at ? *at : VtgVector{};
    calls.push_back("create " + std::to_string(kind) + " " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z));
    made.push_back(new TestEffect(kind));
    if (withEmitters) made.back()->m_pEmitter = new CTEffectEmitter;
    return made.back();
  }
  void StopEffect(CTEffect* e) override { calls.push_back("stop " + std::to_string(static_cast<TestEffect*>(e)->kind)); }
  bool IsAlive(const CMEffectHandle&) override { return true; }
  CMGlowHandle SpawnGlowParticle(const VtgVector*, const VtgVector*, float) override { return {}; }
  void SwitchOffGlow(const CMGlowHandle&) override {}
  int32_t PlayEffectSound(int32_t id, const VtgVector*, float volume) override {
    calls.push_back("sound " + std::to_string(id) + " " + Num(volume));
    return ++handles;
  }
  void StopEffectSound(int32_t handle) override { calls.push_back("stopsound " + std::to_string(handle)); }
  int32_t AttackAsBoss(const VtgVector&, float radius, int32_t hitType) override {
    calls.push_back("boss " + Num(radius) + " " + std::to_string(hitType));
    return bossHits;
  }
  static std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
  }
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<CTEffect*> made;
  int32_t handles = 0;
  int32_t bossHits = 0;
  bool withEmitters = false;  // the effects made get an emitter of their own
};

class StrikeWorld final : public CMParticleWorldDouble {
 public:
  bool HasField() override { return field; }
  bool MapAttackSphere(const VtgVector& sphere, int32_t power, int32_t hitType) override {
    attacks.push_back(RecordingEffects::Num(sphere.w) + " " + std::to_string(power) + " " + std::to_string(hitType));
    return strikes;
  }
  bool field = true, strikes = true;
  std::vector<std::string> attacks;
};

class Emitters : public ptest::Particles {
 protected:
  void SetUp() override {
    Particles::SetUp();
    random_.Put({{0x2545F491u, 0x9E3779B9u, 0x6A09E667u, 0xBB67AE85u}, {5, 6, 7, 8}, 11});
    SetParticleWorld(&strikeWorld);
    SetEffectMng(&effects);
    mng = Make(512);
  }
  void TearDown() override {
    SetEffectMng(nullptr);
    Particles::TearDown();
  }
  // One frame: the emitter, then its particles.
  void Frame(CTEffectEmitter& e) {
    e.Update();
    mng->Update();
  }
  // A point emitter of the code form aimed nowhere, one particle a frame
  // unless the rate is given (interval mode: no random extra), its particles
  // unlimited.
  static CTEffectEmitter* Point(float rate = 1.0f, uint16_t particleLife = 0, uint16_t emitterLife = 0) {
    return new CTEffectEmitter(128 | EMF_INTERVAL, {0, 0, 0, 1}, {0, 0, 0, 0}, rate, emitterLife, particleLife);
  }
  static void Key(CTEffectEmitter& e, uint16_t tag, const writers::EmitterKeyData& data = {}) {
    e.DecodeCommand(tag, data.bytes);
  }

  StrikeWorld strikeWorld;
  RecordingEffects effects;
  CMParticleMngImp* mng = nullptr;

 private:
  testutil::KnownRandom random_;
};

}  // namespace etest
