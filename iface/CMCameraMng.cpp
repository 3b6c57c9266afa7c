// Where the field publishes its camera manager.
#include "iface/CMCameraMng.h"

namespace {
CMCameraMng* g_cameraMng = nullptr;
}  // namespace

CMCameraMng* CMCameraMng::Get() { return g_cameraMng; }
void SetCameraMng(CMCameraMng* mng) { g_cameraMng = mng; }
