// Where the menu subsystem binds the HUD and the frame factory.
#include "iface/CMHud.h"

namespace {
CMHud* g_hud = nullptr;
CMWakuFrameFactory g_wakuFactory = nullptr;
CMHudFactory g_hudFactory = nullptr;
CMHud* g_made = nullptr;  // the one Create made
}  // namespace

void BindHudFactory(CMHudFactory factory) { g_hudFactory = factory; }

CMHud* CMHud::Create() {
  if (!g_hud && g_hudFactory) g_hud = g_made = g_hudFactory();
  return g_hud;
}

void CMHud::Destroy() {
  if (!g_made) return;
  if (g_hud == g_made) g_hud = nullptr;
  delete g_made;
  g_made = nullptr;
}

CMHud* GetHud() { return g_hud; }
void SetHud(CMHud* hud) { g_hud = hud; }
void BindWakuFrame(CMWakuFrameFactory factory) { g_wakuFactory = factory; }
CMWindowFrame* CreateWakuFrame(int32_t priority) { return g_wakuFactory ? g_wakuFactory(priority) : nullptr; }
