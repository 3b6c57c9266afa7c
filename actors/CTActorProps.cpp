#include "actors/CTActorProps.h"

namespace actors {

namespace {

// No field: no props are made and no field is there to change.
class UnboundProps final : public CTActorProps {
 public:
  bool ThrowItem(CTValObj&, const char*, const VtgVector&, float) override { return false; }
  bool ShowEventSword(CTValObj&, const char*, float, float) override { return false; }
  bool StartActivation(CTValObj&, const char*, int32_t, float, float) override { return false; }
  void SetFieldMode(int32_t) override {}
  void ScaleLightColours(float) override {}
};

UnboundProps g_unbound;
CTActorProps* g_props = &g_unbound;

}  // namespace

CTActorProps* GetActorProps() { return g_props; }
void SetActorProps(CTActorProps* p) { g_props = p ? p : &g_unbound; }

}  // namespace actors
