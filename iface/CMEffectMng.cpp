// Where the effects subsystem publishes its manager.
#include "iface/CMEffectMng.h"

namespace {
CMEffectMng* g_effectMng = nullptr;
}  // namespace

CMEffectMng* CMEffectMng::Get() { return g_effectMng; }
bool CMEffectMng::Exists() { return g_effectMng != nullptr; }
void SetEffectMng(CMEffectMng* mng) { g_effectMng = mng; }
