// What the character status asks of higher subsystems (the field, the HUD and
// menu flags, the actors, the storehouse) and of rules parts still to come
// (the save block, the versus profile). The start-up binds the answers; until
// it does, and for every hook left null, the unbound answers hold: no field,
// no versus match, no menu flags, no actor objects, no storehouse, and the
// rules' own save block, versus profile, play mode and map points.
#pragma once

#include <cstdint>

struct CTStatusLinks {
  // The field instance exists.
  bool (*fieldExists)() = nullptr;
  // The map data holder reports its versus flag.
  bool (*versusFlag)() = nullptr;
  // Any bit of the mask is set in the menu flag word.
  bool (*menuTestFlags)(uint32_t mask) = nullptr;
  // The HUD display mode of target 0..2.
  int32_t (*hudGetMode)(int32_t target) = nullptr;
  // The acting character object (the player object when player, else the
  // versus second fighter's) exists.
  bool (*actorExists)(bool player) = nullptr;
  // That object starts an effect kind at its node.
  void (*createEffectAtNode)(bool player, int32_t kind) = nullptr;
  // The player object receives the published chain: ten ids (-1 none) and
  // the chain length, and whether it ends in a finishing move.
  void (*publishChain)(const int32_t* ids, int32_t length, bool finishing) = nullptr;
  // The acting object's chain list: ten technique ids, each minus 1; null
  // when it has none.
  const int32_t* (*actorChainList)(bool player) = nullptr;
  // The acting object learns a slot's chain length and finishing flag.
  void (*setActorChain)(bool player, int32_t length, bool finishing) = nullptr;
  // A versus profile exists; the global chain it names for a side.
  bool (*versusProfileExists)() = nullptr;
  int32_t (*versusProfileChain)(bool player) = nullptr;
  // The play-mode word of the save block (10 = versus match).
  int32_t (*gameMode)() = nullptr;
  // Resets the map points of an area (-1 every area).
  void (*unlockMapPoints)(int32_t area) = nullptr;
  // The storehouse exists; the item id of its entry i (0..49).
  bool (*storehouseExists)() = nullptr;
  int32_t (*storehouseItem)(int32_t i) = nullptr;
};

// Binds the links; null hooks keep the unbound answer (an empty set of links
// puts every unbound answer back).
void BindStatusLinks(const CTStatusLinks& links);
// The bound links with every hook filled in.
const CTStatusLinks& GetStatusLinks();
