// STAND-IN (enemies): the recording shared record, and where the enemy
// subsystem binds its own.
#include "iface/CMEnemySharedStandIn.h"

namespace {
CMEnemyShared* g_bound = nullptr;
}  // namespace

void CMEnemySharedStandIn::Reset(CTPlayer* p) {
  // The log pointer is left alone, so recording goes on across a reset.
  player = p, stepWord = 0, liveCount = 0;
  if (log) log->Add("Enemies.Reset(%s)", p ? "player" : "null");
}

void CMEnemySharedStandIn::ResetColourCache() {
  if (log) log->Add("Enemies.ResetColourCache");
}

void CMEnemySharedStandIn::ClearSharedMotion() {
  if (log) log->Add("Enemies.ClearSharedMotion");
}

void CMEnemySharedStandIn::ReleaseSharedMotion() {
  if (log) log->Add("Enemies.ReleaseSharedMotion");
}

void CMEnemySharedStandIn::Step() { ++stepWord; }

CMEnemySharedStandIn* GetEnemySharedStandIn() {
  // Built on the first call and shared by every caller afterwards, so a log set on it once serves
  // them all.
  static CMEnemySharedStandIn record;
  return &record;
}

// Binding null brings this record back with the values it last held, since binding resets nothing.
CMEnemyShared* GetEnemyShared() { return g_bound ? g_bound : GetEnemySharedStandIn(); }
void BindEnemyShared(CMEnemyShared* shared) { g_bound = shared; }
