// The bound status links; null hooks keep the unbound answers.
#include "rules/CTStatusLinks.h"

#include "rules/CMSaveBlock.h"
#include "rules/CMVersusRecords.h"

namespace {

// Before the start-up binds them: no field, menu or actor exists. The save
// block, versus profile, play mode and map point hooks answer from the
// rules' own records, in the game too.
CTStatusLinks Unbound() {
  CTStatusLinks s;
  s.fieldExists = [] { return false; };
  s.versusFlag = [] { return false; };
  s.menuTestFlags = [](uint32_t) { return false; };
  s.actorExists = [](bool) { return false; };
  s.createEffectAtNode = [](bool, int32_t) {};
  s.publishChain = [](const int32_t*, int32_t, bool) {};
  s.actorChainList = [](bool) -> const int32_t* { return nullptr; };
  s.setActorChain = [](bool, int32_t, bool) {};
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

CTStatusLinks Fill(CTStatusLinks l) {
  const CTStatusLinks s = Unbound();
  if (!l.fieldExists) l.fieldExists = s.fieldExists;
  if (!l.versusFlag) l.versusFlag = s.versusFlag;
  if (!l.menuTestFlags) l.menuTestFlags = s.menuTestFlags;
  // Without a HUD no target is shown.
  if (!l.hudGetMode) l.hudGetMode = [](int32_t) { return int32_t{0}; };
  if (!l.actorExists) l.actorExists = s.actorExists;
  if (!l.createEffectAtNode) l.createEffectAtNode = s.createEffectAtNode;
  if (!l.publishChain) l.publishChain = s.publishChain;
  if (!l.actorChainList) l.actorChainList = s.actorChainList;
  if (!l.setActorChain) l.setActorChain = s.setActorChain;
  if (!l.versusProfileExists) l.versusProfileExists = s.versusProfileExists;
  if (!l.versusProfileChain) l.versusProfileChain = s.versusProfileChain;
  if (!l.gameMode) l.gameMode = s.gameMode;
  if (!l.unlockMapPoints) l.unlockMapPoints = s.unlockMapPoints;
  if (!l.storehouseExists) l.storehouseExists = s.storehouseExists;
  if (!l.storehouseItem) l.storehouseItem = s.storehouseItem;
  return l;
}

CTStatusLinks& Bound() {
  static CTStatusLinks links = Fill(Unbound());
  return links;
}

}  // namespace

void BindStatusLinks(const CTStatusLinks& links) { Bound() = Fill(links); }
const CTStatusLinks& GetStatusLinks() { return Bound(); }
