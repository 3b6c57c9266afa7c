// What a benchmark builds once and keeps for the program's life: its world,
// made at the first run so that only the runs are timed, and the hit
// registry the world's records join.
#pragma once

#include "field/CTHitObj.h"

namespace benchworld {

// Never freed: the world's records stay registered with the game's services
// until the program ends.
template <class World>
World& Kept() {
  static World* w = new World;
  return *w;
}

// A hit list headed by its registry record, as the field's own is.
struct HitRegistry {
  HitObjList list;
  CTHitObj* self = new CTHitObj;
  HitRegistry() { CTHitObj::InitRegistry(self, &list); }
};

}  // namespace benchworld
