// A HUD that draws nothing and records what the field asks of it.
#pragma once

#include "core/CMCallLog.h"
#include "iface/CMHud.h"

class RecordingHud final : public CMHud {
 public:
  ~RecordingHud() override {
    if (log) log->Add("Hud.Destroy");
  }
  bool IsBuilt() override { return built; }
  void SetMode(int32_t target, int32_t mode) override {
    if (log) log->Add("Hud.SetMode(%d,%d)", target, mode);
  }
  void Build() override {
    built = true;
    if (log) log->Add("Hud.Build");
  }
  void Update() override {
    if (log) log->Add("Hud.Update");
  }
  bool built = false;
  CMCallLog* log = nullptr;
};

// Binds the recording HUD as the HUD factory; each HUD it makes writes to
// log (none when null).
inline void BindRecordingHud(CMCallLog* log) {
  static CMCallLog* s_log;
  s_log = log;
  BindHudFactory([]() -> CMHud* {
    auto* hud = new RecordingHud;
    hud->log = s_log;
    if (s_log) s_log->Add("Hud.Create");
    return hud;
  });
}
