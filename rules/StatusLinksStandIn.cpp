// STAND-IN (rules): the status links' answers for tests and tools that run
// the rules without the start-up's bindings: no field, menu or actor exists.
// The save block, versus profile, play mode and map point hooks answer from
// the rules' own records, in the game too.
#include "rules/CMSaveBlock.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTStatusLinks.h"

CTStatusLinks StatusLinksStandIn() {
  CTStatusLinks s;
  s.fieldExists = [] { return false; };
  s.versusFlag = [] { return false; };
  s.menuTestFlags = [](uint32_t) { return false; };
  s.actorExists = [](bool) { return false; };
  s.createEffectAtNode = [](bool, int32_t) {};
  s.publishChain = [](const int32_t*, int32_t, bool) {};
  s.actorChainList = [](bool) -> const int32_t* { return nullptr; };
  s.setActorChain = [](bool, int32_t, bool) {};
  // The save block and the versus profile are the rules' own.
  s.versusProfileExists = [] { return GetVersusProfile() != nullptr; };
  s.versusProfileChain = [](bool player) {
    const uint8_t* p = GetVersusProfile();
    return p ? int32_t{p[player ? versusprofile::kChain : versusprofile::kOpponentChain]} : int32_t{-1};
  };
  s.gameMode = [] { return GetGameMode(); };
  s.unlockMapPoints = [](int32_t area) { UnlockMapPointsForArea(area); };
  s.storehouseExists = [] { return false; };
  s.storehouseItem = [](int32_t) { return int32_t{0}; };
  return s;
}
