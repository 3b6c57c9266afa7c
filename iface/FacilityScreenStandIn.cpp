// STAND-IN (facilities): until the facility screens land, every facility is a
// screen that draws nothing and closes on its first update, so a script that
// opens one goes on; then this file goes and the factory is bound.
#include "iface/CMFacilityScreen.h"

namespace {

class CMFacilityScreenStandIn final : public CMFacilityScreen {
 public:
  void Draw(VtgPacket* packet) override { (void)packet; }
};

CMFacilityFactory g_factory = nullptr;

}  // namespace

void BindFacilityFactory(CMFacilityFactory factory) { g_factory = factory; }

CMFacilityScreen* NewFacilityScreen(int32_t type, int32_t region, const CMShop3Options* options) {
  if (type < 0 || type > 6) return nullptr;
  if (g_factory) return g_factory(type, region, options);
  return new CMFacilityScreenStandIn;
}
