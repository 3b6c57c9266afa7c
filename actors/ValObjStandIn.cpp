// STAND-IN (actors): the recording actor and player.
#include "actors/ValObjStandIn.h"


namespace {
CTPlayerStandIn* g_playerStandIn = nullptr;
}  // namespace

CTPlayerStandIn* CreatePlayerStandIn() {
  if (!g_playerStandIn) g_playerStandIn = new CTPlayerStandIn("player");
  SetPlayer(g_playerStandIn);
  return g_playerStandIn;
}

void DestroyPlayerStandIn() {
  SetPlayer(nullptr);
  delete g_playerStandIn;
  g_playerStandIn = nullptr;
}
