#include "actors/CTDiscWorld.h"

namespace actors {

namespace {
CTDiscWorld g_unbound;
CTDiscWorld* g_world = &g_unbound;
}  // namespace

CTDiscWorld& GetDiscWorld() { return *g_world; }
void SetDiscWorld(CTDiscWorld* w) { g_world = w ? w : &g_unbound; }

}  // namespace actors
