#include "actors/ActorPropsStandIn.h"

namespace actors {

namespace {
CTActorPropsStandIn g_standIn;
CTActorProps* g_props = &g_standIn;
}  // namespace

CTActorProps* GetActorProps() { return g_props; }
void SetActorProps(CTActorProps* p) { g_props = p ? p : &g_standIn; }

}  // namespace actors
