// STAND-IN (scenery-effects): the scenery classes still to come stand in the
// effect list with their number and do nothing.
#include "effects/EffectClasses.h"
#include "effects/SceneryEffectStandIn.h"
#include "effects/scenery/SceneryEffects.h"
#include "iface/CMEffectMng.h"

namespace {

class CTSceneryStandIn final : public CTEffect {
 public:
  CTSceneryStandIn(const char* name, int32_t number) { LogEffectClassStandIn(name, number); }
  int32_t Update() override { return 0; }
};

}  // namespace

CTEffect* NewSceneryStatue(int32_t) { return new DUV_IrizeraduzStandIn; }
