/*
 * Keeps the bound world and swaps in the no-field object when given null.
 */
#include "particles/ParticleWorld.h"

namespace {

CMParticleNoField g_noField;
CMParticleWorld* g_world = &g_noField;

}  // namespace

void SetParticleWorld(CMParticleWorld* world) { g_world = world ? world : &g_noField; }
CMParticleWorld* GetParticleWorld() { return g_world; }
