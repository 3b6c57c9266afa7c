// A particle manager that makes no particles and records what it is asked,
// for tests of the callers' order of calls.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMParticleMng.h"

class RecordingParticleMng final : public CMParticleMng {
 public:
  void SetOwnerTag(const void* tag) override {
    owner = tag;
    Add("Particles.SetOwnerTag");
  }
  void Update() override { Add("Particles.Update"); }
  void SetDrawMode(VtgCamera*) override { Add("Particles.SetDrawMode"); }
  void Draw3DPass1(VtgPacket*) override { Add("Particles.Draw3DPass1"); }
  void Draw3DPass3(VtgPacket*) override { Add("Particles.Draw3DPass3"); }
  void Draw3D(VtgPacket*, int32_t pass) override {
    if (log) log->Add("Particles.Draw3D(%d)", pass);
  }
  void Draw3DPass2(VtgPacket*) override { Add("Particles.Draw3DPass2"); }
  void SetDrawFlag(int32_t flag) override {
    if (log) log->Add("Particles.SetDrawFlag(%d)", flag);
  }
  void Draw3DPass4(VtgPacket*) override { Add("Particles.Draw3DPass4"); }
  void Draw2D(VtgPacket*, int32_t layer) override {
    if (log) log->Add("Particles.Draw2D(%d)", layer);
  }
  void DebugPrint(CMDebugText*) override { Add("Particles.DebugPrint"); }

  int32_t capacity = 0;
  int32_t nameCount = 0;
  const void* owner = nullptr;
  const VtgVector* viewDirection = nullptr;
  const VtgVector* eye = nullptr;
  CMCallLog* log = nullptr;

 private:
  void Add(const char* text) {
    if (log) log->Add("%s", text);
  }
};

// Binds the recording factory; each manager it makes writes to log (none
// when null), as do its creation and deletion.
inline void BindRecordingParticleMng(CMCallLog* log) {
  static CMCallLog* s_log;
  s_log = log;
  BindParticleMng(
      [](const void*, int32_t count, CMPictureList*, const VtgVector* viewDirection, const VtgVector* eye,
         int32_t capacity) -> CMParticleMng* {
        auto* mng = new RecordingParticleMng;
        mng->capacity = capacity, mng->nameCount = count;
        mng->viewDirection = viewDirection, mng->eye = eye;
        mng->log = s_log;
        if (s_log) s_log->Add("Particles.Create(%d,%d)", count, capacity);
        return mng;
      },
      [](CMParticleMng* mng) {
        if (s_log) s_log->Add("Particles.Destroy");
        delete mng;
      });
}
