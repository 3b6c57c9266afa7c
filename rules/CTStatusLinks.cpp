// The bound status links; null hooks keep the stand-in answers.
#include "rules/CTStatusLinks.h"

namespace {

CTStatusLinks Fill(CTStatusLinks l) {
  const CTStatusLinks s = StatusLinksStandIn();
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
  static CTStatusLinks links = Fill(StatusLinksStandIn());
  return links;
}

}  // namespace

void BindStatusLinks(const CTStatusLinks& links) { Bound() = Fill(links); }
const CTStatusLinks& GetStatusLinks() { return Bound(); }
