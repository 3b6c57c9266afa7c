// STAND-IN (menus): a HUD that draws nothing and records what it is asked,
// until the HUD lands; then this header and CMHudStandIn.cpp go.
#pragma once

#include "core/CMCallLog.h"
#include "iface/CMHud.h"

class CMHudStandIn final : public CMHud {
 public:
  ~CMHudStandIn() override;
  bool IsBuilt() override { return built; }
  void SetMode(int32_t target, int32_t mode) override;
  void Build() override;
  void Update() override;
  bool built = false;
  CMCallLog* log = nullptr;
};

// Binds the stand-in as the HUD factory; each HUD it makes writes to log
// (none when null).
void BindHudStandIn(CMCallLog* log);
