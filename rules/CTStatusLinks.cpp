// The bound status links; null hooks keep the unbound answers.
#include "rules/CTStatusLinks.h"

#include "core/FillHook.h"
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
  FillHook(l.fieldExists, s.fieldExists);
  FillHook(l.versusFlag, s.versusFlag);
  FillHook(l.menuTestFlags, s.menuTestFlags);
  // Without a HUD no target is shown.
  FillHook(l.hudGetMode, +[](int32_t) { return int32_t{0}; });
  FillHook(l.actorExists, s.actorExists);
  FillHook(l.createEffectAtNode, s.createEffectAtNode);
  FillHook(l.publishChain, s.publishChain);
  FillHook(l.actorChainList, s.actorChainList);
  FillHook(l.setActorChain, s.setActorChain);
  FillHook(l.versusProfileExists, s.versusProfileExists);
  FillHook(l.versusProfileChain, s.versusProfileChain);
  FillHook(l.gameMode, s.gameMode);
  FillHook(l.unlockMapPoints, s.unlockMapPoints);
  FillHook(l.storehouseExists, s.storehouseExists);
  FillHook(l.storehouseItem, s.storehouseItem);
  return l;
}

CTStatusLinks& Bound() {
  static CTStatusLinks links = Fill(Unbound());
  return links;
}

}  // namespace

void BindStatusLinks(const CTStatusLinks& links) { Bound() = Fill(links); }
const CTStatusLinks& GetStatusLinks() { return Bound(); }
