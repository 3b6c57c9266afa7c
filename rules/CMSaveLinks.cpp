// The bound save links; null hooks keep the unbound answers.
#include "rules/CMSaveLinks.h"

#include <cstring>

#include "core/CMBitStream.h"

namespace {

// Keeps the one table of function pointers through which the save code reaches events, the player,
// the HUD and the storehouse, and the event variables used while no owner is bound. BindSaveLinks
// swaps the whole table after Fill has put a default into each null hook, so a hook got from
// GetSaveLinks can be called without a test. The default event hooks save, load and clear the
// array kept here.
uint8_t g_eventVariables[kSavedEventBytes] = {};

// Before the start-up binds the owners none of them exists, except the
// event variables, which the rules keep so that a save and a load carry them.
CMSaveLinks Unbound() {
  // The choice page hooks and matchClock stay null here and get their defaults in Fill.
  CMSaveLinks s;
  s.eventSaveVariables = SaveKeptEventVariables;
  s.eventLoadVariables = LoadKeptEventVariables;
  s.eventClearVariables = ClearKeptEventVariables;
  s.eventIsBusy = [] { return int32_t{0}; };
  s.eventScriptWord = [] { return int32_t{0}; };
  s.playerObjectExists = [] { return false; };
  s.playerStatusWord = [] { return uint32_t{0}; };
  s.playerIsDead = [] { return false; };
  s.actorState = [](bool) { return int32_t{0}; };
  s.setFighterHitFlags = [](uint32_t) {};
  s.showTelop = [](int32_t, int32_t) {};
  s.menuSetFlags = [](uint32_t) {};
  s.storehouseLevel = [] { return int32_t{0}; };
  s.storehouseMoney = [] { return int32_t{0}; };
  s.storehouseCount = [](int32_t) { return int32_t{0}; };
  s.storehouseClear = [] {};
  s.storehouseUpgrade = [] {};
  s.storehouseSetMoney = [](int32_t) {};
  s.storehouseAdd = [](int32_t, int32_t) {};
  return s;
}

// T is deduced from both arguments, so the fallback must have exactly the hook's pointer type.
template <class T>
void Keep(T& hook, T fallback) {
  if (!hook) hook = fallback;
}

CMSaveLinks Fill(CMSaveLinks l) {
  const CMSaveLinks s = Unbound();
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
  // The unary plus turns the lambda into a plain function pointer; without it the two deductions
  // of T would differ and the call would not compile.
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
  // Built on first use, so the defaults answer even before anything is bound.
  static CMSaveLinks links = Fill(Unbound());
  return links;
}

}  // namespace

// A hook left null goes back to its default, not to the one bound before.
void BindSaveLinks(const CMSaveLinks& links) { Bound() = Fill(links); }
const CMSaveLinks& GetSaveLinks() { return Bound(); }

uint8_t* KeptEventVariables() { return g_eventVariables; }
void SaveKeptEventVariables(CMBitWriter* w) { w->WriteBytes(g_eventVariables, kSavedEventBytes); }
void LoadKeptEventVariables(uint32_t version, CMBitReader* r) {
  r->ReadBytes(g_eventVariables, 376);
  // The first 376 bytes are in every version; the other 512 follow from version 7 and land behind
  // them, in the order the save writes.
  if (version >= 7) r->ReadBytes(g_eventVariables + 376, 512);
}
void ClearKeptEventVariables() { std::memset(g_eventVariables, 0, sizeof g_eventVariables); }
