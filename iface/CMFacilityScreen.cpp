#include "iface/CMFacilityScreen.h"

namespace {

// Unbound, a facility closes on its first update so that a script goes on.
class CMFacilityScreenClosed final : public CMFacilityScreen {
 public:
  void Draw(VtgPacket*) override {}
  void Open() override {}
  int32_t Update() override { return 2; }
  int32_t GetChosenEntry() override { return -1; }
};

CMFacilityFactory g_factory = nullptr;

}  // namespace

void BindFacilityFactory(CMFacilityFactory factory) { g_factory = factory; }

CMFacilityScreen* NewFacilityScreen(int32_t type, int32_t region, const CMShop3Options* options) {
  if (type < 0 || type > 6) return nullptr;
  if (g_factory) return g_factory(type, region, options);
  return new CMFacilityScreenClosed;
}
