// Where the characters subsystem publishes the current player.
#include "iface/CTValObj.h"

namespace {
CTPlayer* g_player = nullptr;
}  // namespace

CTPlayer* GetPlayer() { return g_player; }
void SetPlayer(CTPlayer* player) { g_player = player; }
