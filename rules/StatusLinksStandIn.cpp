// STAND-IN (rules): the answers of the status links while the field, the HUD,
// the menu flags, the actors, the save block and the versus profile are not
// built: nothing of them exists. Each hook goes when its owner binds it.
#include "rules/CTStatusLinks.h"

CTStatusLinks StatusLinksStandIn() {
  CTStatusLinks s;
  s.fieldExists = [] { return false; };
  s.versusFlag = [] { return false; };
  s.menuTestFlags = [](uint32_t) { return false; };
  s.hudGetMode = [](int32_t) { return int32_t{0}; };
  s.actorExists = [](bool) { return false; };
  s.createEffectAtNode = [](bool, int32_t) {};
  s.publishChain = [](const int32_t*, int32_t, bool) {};
  s.setActorChain = [](bool, int32_t, bool) {};
  s.versusProfileExists = [] { return false; };
  s.versusProfileChain = [](bool) { return int32_t{-1}; };
  s.gameMode = [] { return int32_t{0}; };
  s.unlockMapPoints = [](int32_t) {};
  s.storehouseExists = [] { return false; };
  s.storehouseItem = [](int32_t) { return int32_t{0}; };
  return s;
}
