// Where the menu subsystem binds the HUD and the frame factory.
#include "iface/CMHud.h"

namespace {
CMHud* g_hud = nullptr;
CMWakuFrameFactory g_wakuFactory = nullptr;
}  // namespace

CMHud* GetHud() { return g_hud; }
void SetHud(CMHud* hud) { g_hud = hud; }
void BindWakuFrame(CMWakuFrameFactory factory) { g_wakuFactory = factory; }
CMWindowFrame* CreateWakuFrame(int32_t priority) { return g_wakuFactory ? g_wakuFactory(priority) : nullptr; }
