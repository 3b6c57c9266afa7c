// STAND-IN (menus): the recording HUD.
#include "iface/CMHudStandIn.h"

namespace {
CMCallLog* g_log = nullptr;
}  // namespace

CMHudStandIn::~CMHudStandIn() {
  if (log) log->Add("Hud.Destroy");
}

void CMHudStandIn::SetMode(int32_t target, int32_t mode) {
  if (log) log->Add("Hud.SetMode(%d,%d)", target, mode);
}

void CMHudStandIn::Build() {
  built = true;
  if (log) log->Add("Hud.Build");
}

void CMHudStandIn::Update() {
  if (log) log->Add("Hud.Update");
}

void BindHudStandIn(CMCallLog* log) {
  g_log = log;
  // The factory type is a plain function pointer, so the lambda cannot capture log and reads g_log
  // when a HUD is made. A later bind leaves existing HUDs on their old log.
  BindHudFactory([]() -> CMHud* {
    auto* hud = new CMHudStandIn;
    hud->log = g_log;
    if (g_log) g_log->Add("Hud.Create");
    return hud;
  });
}
