// The bound save links; null hooks keep the stand-in answers.
#include "rules/CMSaveLinks.h"

namespace {

template <class T>
void Keep(T& hook, T fallback) {
  if (!hook) hook = fallback;
}

CMSaveLinks Fill(CMSaveLinks l) {
  const CMSaveLinks s = SaveLinksStandIn();
  Keep(l.eventSaveVariables, s.eventSaveVariables);
  Keep(l.eventLoadVariables, s.eventLoadVariables);
  Keep(l.eventClearVariables, s.eventClearVariables);
  Keep(l.eventIsBusy, s.eventIsBusy);
  Keep(l.eventScriptWord, s.eventScriptWord);
  Keep(l.playerObjectExists, s.playerObjectExists);
  Keep(l.playerStatusWord, s.playerStatusWord);
  Keep(l.playerIsDead, s.playerIsDead);
  Keep(l.actorState, s.actorState);
  Keep(l.setFighterHitFlags, s.setFighterHitFlags);
  Keep(l.showTelop, s.showTelop);
  // Without the HUD there is no question box.
  Keep(l.choicePageExists, +[] { return false; });
  Keep(l.choicePageUpdate, +[] { return int32_t{0}; });
  Keep(l.choicePageHide, +[] {});
  Keep(l.menuSetFlags, s.menuSetFlags);
  // Without the link no match is running.
  Keep(l.matchClock, +[] { return int32_t{0}; });
  Keep(l.storehouseLevel, s.storehouseLevel);
  Keep(l.storehouseMoney, s.storehouseMoney);
  Keep(l.storehouseCount, s.storehouseCount);
  Keep(l.storehouseClear, s.storehouseClear);
  Keep(l.storehouseUpgrade, s.storehouseUpgrade);
  Keep(l.storehouseSetMoney, s.storehouseSetMoney);
  Keep(l.storehouseAdd, s.storehouseAdd);
  return l;
}

CMSaveLinks& Bound() {
  static CMSaveLinks links = Fill(SaveLinksStandIn());
  return links;
}

}  // namespace

void BindSaveLinks(const CMSaveLinks& links) { Bound() = Fill(links); }
const CMSaveLinks& GetSaveLinks() { return Bound(); }
