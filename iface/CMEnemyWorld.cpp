/*
 * Holds a borrowed pointer to the bound world, never deleting it.
 */
#include "iface/CMEnemyWorld.h"

namespace {
CMEnemyWorld* g_world = nullptr;
}

void BindEnemyWorld(CMEnemyWorld* world) { g_world = world; }
CMEnemyWorld* GetEnemyWorld() { return g_world; }
